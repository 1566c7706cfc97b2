#include "common/StaleFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

namespace
{

qint64 AgeMs(const QFileInfo& info)
{
    return info.fileTime(QFileDevice::FileModificationTime).msecsTo(QDateTime::currentDateTimeUtc());
}

// QSaveFile's temporary files ("Options.ini.a1B2c3") and AppPaths' write probes.
bool IsOurTemporaryName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(?:Options\\.ini|Files\\.his|Folders\\.his|Mark\\.dat)\\.|write-probe-)[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

void RemoveStaleLock(const QString& lockFile)
{
    if (IsAbandonedEmptyLock(lockFile)) {
        QFile::remove(lockFile);
        return;
    }
    // QLockFile knows its own format: it takes over a lock whose process is
    // gone or that is older than the stale time, and leaves a live one alone.
    QLockFile lock(lockFile);
    lock.setStaleLockTime(StaleStateFileTime);
    if (lock.tryLock(0))
        lock.unlock();
}

void CleanFolder(const QString& folder)
{
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        if (name == QStringLiteral("Mark.dat.lock"))
            RemoveStaleLock(info.filePath());
        else if (IsOurTemporaryName(name) && AgeMs(info) >= StaleStateFileTime.count())
            QFile::remove(info.filePath());
    }
}

} // namespace

bool IsAbandonedEmptyLock(const QString& lockFile)
{
    const QFileInfo info(lockFile);
    return info.isFile() && info.size() == 0 && AgeMs(info) >= EmptyLockStaleTime.count();
}

void CleanStaleStateFiles(const QString& stateDir)
{
    if (stateDir.isEmpty())
        return;
    CleanFolder(stateDir);
    CleanFolder(QDir(stateDir).filePath(QStringLiteral("Data")));
}
