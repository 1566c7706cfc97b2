#pragma once
// Leftovers of copies of the program that were killed: temporary files of an
// atomic write that never reached its rename, write probes, and lock files
// whose owner is gone. Only names this program makes are touched, and only
// once they are old enough that no running copy can still be using them.

#include <QString>

#include <chrono>

// A state write or a lock is held for milliseconds; a temporary file or lock
// older than this belongs to a copy that died (or to another machine).
constexpr std::chrono::milliseconds StaleStateFileTime { 10000 };
// A lock file is created empty and gets its owner's process id a moment
// later; one still empty after this long belongs to a copy killed in between.
constexpr std::chrono::milliseconds EmptyLockStaleTime { 1000 };

// True for an existing, empty lock file at least EmptyLockStaleTime old.
bool IsAbandonedEmptyLock(const QString& lockFile);

// Removes from stateDir and its "Data" folder our temporary files and write
// probes older than StaleStateFileTime, and the bookmark lock when it is stale: empty
// and abandoned, older than StaleStateFileTime, or owned by a process that no
// longer runs. Call at start, before the first state file is read.
void CleanStaleStateFiles(const QString& stateDir);
