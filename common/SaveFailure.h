#pragma once
// Why a state file could not be saved, in the words the user reads. The
// stores report failures as English detail meant for logs (and a lock file
// that cannot be made says nothing of the cause), so the reason is taken from
// the system error where one was kept, and otherwise from the state of the
// disk and folder the file lives in.

#include <QString>

enum class TSaveFailureKind { DiskFull, NoPermission, ReadOnlyDisk, FolderMissing, NameTaken, DiskError, Other };

// The kind of a system error number (errno); Other for one we do not name.
TSaveFailureKind SaveFailureKindOfError(int systemError);
// The kind for a failed save of path: from systemError when it names one,
// otherwise from the disk and folder as they are now.
TSaveFailureKind DiagnoseSaveFailure(const QString& path, int systemError = 0);
// "磁盘空间不足", "没有写入权限", ...
QString SaveFailureReason(TSaveFailureKind kind);
