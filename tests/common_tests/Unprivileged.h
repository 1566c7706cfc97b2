#pragma once
// Folder permissions do not bind root, and CI runs as root: these run a test
// step as an ordinary user, in a child process that drops to "nobody".

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

// body's answer, computed as the current user when that is not root,
// otherwise in a forked child running as nobody.
inline QString AsUnprivilegedUser(const std::function<QString()>& body)
{
    if (::geteuid() != 0)
        return body();
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("<no pipe>");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QByteArray answer = "<cannot drop privileges>";
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
            answer = body().toUtf8();
        [[maybe_unused]] const ssize_t written = ::write(channel[1], answer.constData(), answer.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(answer);
}

// Everyone may read and enter the folder, nobody may write in it (the owner included).
inline void MakeReadOnly(const QString& folder)
{
    QFile::setPermissions(folder,
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

inline void MakeWritable(const QString& folder)
{
    const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QFile::setPermissions(folder, all);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), all);
}
