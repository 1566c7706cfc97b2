#include "common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{

std::atomic<TWriteFault> InjectedFault { TWriteFault::None };

bool Injected(TWriteFault step)
{
    return InjectedFault.load(std::memory_order_relaxed) == step;
}

TSaveResult Failed(const QString& path, const QString& why, int systemError)
{
    return { false, QDir::toNativeSeparators(path) + QStringLiteral(": ") + why, systemError };
}

bool SyncToDisk(QFileDevice& file)
{
    const int fd = file.handle();
    if (fd < 0)
        return false;
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    return fsync(fd) == 0;
#endif
}

} // namespace

void SetWriteFaultForTesting(TWriteFault fault)
{
    InjectedFault.store(fault, std::memory_order_relaxed);
}

TSaveResult WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile never falls back to writing the target in place unless asked
    // to, so a folder without write access fails here and touches nothing.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int error = errno;
        return Failed(path, file.errorString(), error);
    }
    // A small write only fills Qt's buffer: a full disk shows at the flush,
    // and commit() in Qt 6.4 ignores a failed flush and renames an empty or
    // short file over the target. So every error must be caught before it.
    // errno is taken before cancelWriting() removes the temporary file and may change it.
    auto abandon = [&](const QString& why, int systemError) {
        file.cancelWriting();
        return Failed(path, why, systemError);
    };
    // What an injected fault reports: the usual message of a full disk.
    const QString diskFull = QStringLiteral("No space left on device");
    if (Injected(TWriteFault::Write))
        return abandon(diskFull, ENOSPC);
    if (file.write(bytes) != bytes.size()) {
        const int error = errno;
        return abandon(file.errorString(), error);
    }
    if (Injected(TWriteFault::Flush))
        return abandon(diskFull, ENOSPC);
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const int error = errno;
        return abandon(file.errorString(), error);
    }
    // Some file systems (network ones, thin-provisioned disks) report a lack
    // of space only when the data reaches the disk.
    if (Injected(TWriteFault::Sync))
        return abandon(diskFull, ENOSPC);
    if (!SyncToDisk(file)) {
        const int error = errno;
        return abandon(
            QStringLiteral("cannot write the data to the disk: ") + QString::fromLocal8Bit(strerror(error)), error);
    }
    // A file that came out short ran out of room on the way.
    const qint64 written = Injected(TWriteFault::ShortFile) ? bytes.size() / 2 : file.size();
    if (written != bytes.size())
        return abandon(QStringLiteral("only %1 of %2 bytes were written").arg(written).arg(bytes.size()), ENOSPC);
    if (Injected(TWriteFault::Commit))
        return abandon(QStringLiteral("Cannot rename the temporary file"), EIO);
    errno = 0;
    if (!file.commit()) {
        const int error = errno;
        return Failed(path, file.errorString(), error);
    }
    return {};
}

std::optional<QList<QByteArray>> ReadStateLines(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QList<QByteArray>();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<QByteArray> lines;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

TSaveResult WriteStateLines(const QString& path, const QList<QByteArray>& lines)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return { false, QStringLiteral("Cannot create the folder of %1").arg(path) };
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return WriteFileAtomically(path, bytes);
}
