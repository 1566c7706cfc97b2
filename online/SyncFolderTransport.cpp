/*
 * Serves the sync transport from a folder on this machine: List reports the device files with a
 * tag made of modification time and size, Get reads one under a size cap, Put replaces one
 * atomically, and MakeFolder creates the whole path. Each call adds to a running byte count that
 * BytesMoved reports.
 */
#include "online/SyncFolderTransport.h"

#include "common/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TSyncFolderTransport::TSyncFolderTransport(QString folder)
    : FFolder(std::move(folder))
{
}

TSyncListing TSyncFolderTransport::List()
{
    TSyncListing listing;
    const QDir dir(FFolder);
    if (!dir.exists()) {
        listing.FolderMissing = true;
        return listing;
    }
    const QFileInfoList entries
        = dir.entryInfoList({ QStringLiteral("*") + QLatin1String(SyncDeviceFileSuffix) }, QDir::Files);
    for (const QFileInfo& info : entries) {
        // Example: a file modified at 5000 ms since the epoch with 512 bytes gets the tag
        // "5000|512".
        const QString tag
            = QString::number(info.lastModified().toMSecsSinceEpoch()) + u'|' + QString::number(info.size());
        listing.Files.push_back({ info.fileName(), tag, info.size() });
        // A listing reads no content, so each entry is counted as its name plus 32 bytes.
        FBytes += info.fileName().size() + 32;
    }
    return listing;
}

TSyncFetch TSyncFolderTransport::Get(const QString& name, qint64 maxBytes)
{
    QFile file(QDir(FFolder).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return { {}, { TSyncErrorKind::Unreachable, file.fileName() + QStringLiteral(": ") + file.errorString() } };
    if (file.size() > maxBytes)
        return { {}, { TSyncErrorKind::TooLarge, file.fileName() } };
    // Reading one byte past the cap catches a file that is larger than the size seen just before.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return { {}, { TSyncErrorKind::TooLarge, file.fileName() } };
    FBytes += bytes.size();
    return { bytes, {} };
}

TSyncError TSyncFolderTransport::Put(const QString& name, const QByteArray& bytes)
{
    const TSaveResult saved = WriteFileAtomically(QDir(FFolder).filePath(name), bytes);
    if (!saved)
        return { TSyncErrorKind::Other, saved.Error };
    FBytes += bytes.size();
    return {};
}

TSyncError TSyncFolderTransport::MakeFolder()
{
    if (!QDir().mkpath(FFolder))
        return { TSyncErrorKind::Forbidden, FFolder };
    return {};
}
