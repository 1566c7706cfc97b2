#include "common/StateFileLock.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>

namespace
{

QString LockFileOf(const QString& stateFile)
{
    // The lock lives beside the file, whose folder may not be made yet.
    QDir().mkpath(QFileInfo(stateFile).absolutePath());
    return stateFile + QStringLiteral(".lock");
}

} // namespace

TStateFileLock::TStateFileLock(const QString& stateFile)
    : FLock(LockFileOf(stateFile))
{
    // A writer holds it for a read and a write of a small file.
    FLock.setStaleLockTime(std::chrono::seconds(10));
    FHeld = FLock.tryLock(std::chrono::seconds(2));
}

TStateFileLock::~TStateFileLock()
{
    if (FHeld)
        FLock.unlock();
}
