#pragma once
// Writes a whole state file so that readers see either the old content or
// the new one, never a mixture: the bytes go to a temporary file in the same
// folder, which then replaces the target by a rename. Every step is checked
// (write, flush, sync to disk, the written size) before the rename, so a full
// disk or a failing device leaves the old file in place and says why; the
// temporary file is removed on any failure.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct TSaveResult {
    bool Ok = true;
    QString Error; // what went wrong, empty on success
    int SystemError = 0; // errno of the step that failed, 0 when none was kept

    explicit operator bool() const { return Ok; }
};

TSaveResult WriteFileAtomically(const QString& path, const QByteArray& bytes);

// A state file of one entry a line: its non-empty lines without line ends
// (none for a file that is not there), or nothing when it exists but cannot
// be read, so a caller never overwrites what it could not read.
std::optional<QList<QByteArray>> ReadStateLines(const QString& path);
// Writes lines, each ended by CR LF, atomically; makes the folder when missing.
TSaveResult WriteStateLines(const QString& path, const QList<QByteArray>& lines);

// A step of WriteFileAtomically that tests make fail as a full or broken
// disk would, without needing one. Only the given step fails, on every write,
// until set back to None.
enum class TWriteFault { None, Write, Flush, Sync, ShortFile, Commit };
void SetWriteFaultForTesting(TWriteFault fault);
