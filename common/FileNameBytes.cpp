/*
 * Turns byte paths that Qt cannot read, because the names in them are not UTF-8, into paths it can
 * open: a symbolic link to the file, whose name is the readable GBK reading of the file's name.
 * Each link sits in its own folder, named by the MD5 hex of the raw path. OpenablePathOfLossyName
 * finds the raw bytes again by reading the folder's entries.
 */
#include "common/FileNameBytes.h"

#include "common/Gbk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <dirent.h>
#include <unistd.h>

namespace
{

QByteArray FileNamePart(const QByteArray& rawPath)
{
    const qsizetype slash = rawPath.lastIndexOf('/');
    return slash < 0 ? rawPath : rawPath.mid(slash + 1);
}

// True when link already points at target.
bool LinksTo(const QByteArray& link, const QByteArray& target)
{
    // readlink writes no terminator, so only the first length bytes are compared; on failure it
    // returns -1, which gives false.
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(link.constData(), buffer.data(), size_t(buffer.size()));
    return length >= 0 && buffer.left(length) == target;
}

} // namespace

bool IsValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The text is thrown away; only hasError matters, and it is set by any ill-formed sequence.
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString ReadableFileName(QByteArrayView bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    // A lead byte left without its trail at the end of the name becomes U+FFFD.
    return FromGbk(bytes);
}

QString OpenablePath(const QByteArray& rawPath, const QString& linkFolder)
{
    if (IsValidUtf8(rawPath))
        return QString::fromUtf8(rawPath);
    // One folder per file, so two files of one readable name never meet.
    const QByteArray digest = QCryptographicHash::hash(rawPath, QCryptographicHash::Md5).toHex();
    const QString folder = QDir(linkFolder).filePath(QString::fromLatin1(digest));
    if (!QDir().mkpath(folder))
        return {};
    QString name = ReadableFileName(FileNamePart(rawPath));
    // An empty name, "." or ".." would name the folder itself or its parent, so the link is called
    // "book" instead.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("book");
    const QString linkPath = QDir(folder).filePath(name);
    const QByteArray link = QFile::encodeName(linkPath);
    // A link that already points at this target is kept. Any other entry at that path is removed
    // first, because symlink fails when the name exists.
    if (LinksTo(link, rawPath))
        return linkPath;
    ::unlink(link.constData());
    if (::symlink(rawPath.constData(), link.constData()) != 0)
        return {};
    return linkPath;
}

QString OpenablePathOfLossyName(const QString& path, const QString& linkFolder)
{
    if (!path.contains(QChar::ReplacementCharacter) || QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return path;
    QByteArray match;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // decodeName reads each entry the way Qt read the path, so the entry behind the lossy name
        // compares equal. For example, the bytes D6 D0 read as UTF-8 give two U+FFFD.
        if (QFile::decodeName(name) == info.fileName()) {
            match = name;
            ++matches;
        }
    }
    ::closedir(dir);
    // Different invalid bytes all become U+FFFD, so several entries may match; with none, or with
    // more than one, the path comes back unchanged.
    if (matches != 1)
        return path;
    const QString opened = OpenablePath(folder + '/' + match, linkFolder);
    return opened.isEmpty() ? path : opened;
}

QString NameLinkFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/quillmere/names");
}
