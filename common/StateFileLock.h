#pragma once
// Held around a read, change and write of a state file, so two writers (the
// reader and a sync round, or two copies of the reader) never drop each
// other's lines. A lock not had within a couple of seconds is given up on and
// the write goes ahead: losing this write would be worse than the race.

#include <QLockFile>
#include <QString>

class TStateFileLock
{
public:
    explicit TStateFileLock(const QString& stateFile);
    ~TStateFileLock();
    TStateFileLock(const TStateFileLock&) = delete;
    TStateFileLock& operator=(const TStateFileLock&) = delete;

    bool Held() const { return FHeld; }

private:
    QLockFile FLock;
    bool FHeld = false;
};
