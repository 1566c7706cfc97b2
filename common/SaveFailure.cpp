/*
 * Turns a failed save into a reason the user can read. An errno that names a cause decides the
 * kind directly. Only when it names none does DiagnoseSaveFailure look at the nearest folder that
 * exists and its disk, checking in turn for a read-only disk, missing write permission, nearly no
 * space, a missing folder and a non-file at the path. SaveFailureReason gives the Chinese sentence
 * for a kind, with a general one for Other.
 */
#include "common/SaveFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

namespace
{

// A disk this close to full fails any save of a state file that grows.
constexpr qint64 NearlyFullBytes = 64 * 1024;

// The folder of path, or its nearest ancestor that exists.
QString ExistingFolder(const QString& path)
{
    QDir folder = QFileInfo(path).absoluteDir();
    // Each step moves to the parent folder, and the root check ends the loop even when nothing on
    // the path exists. For example, /a/b/c.ini with /a missing tries /a/b, then /a, then /.
    while (!folder.exists() && !folder.isRoot())
        folder.setPath(QFileInfo(folder.absolutePath()).absolutePath());
    return folder.absolutePath();
}

} // namespace

TSaveFailureKind SaveFailureKindOfError(int systemError)
{
    switch (systemError) {
    // EFBIG (file too large) counts as a full disk. EDQUOT is guarded because not every platform
    // defines it.
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return TSaveFailureKind::DiskFull;
    case EACCES:
    case EPERM:
        return TSaveFailureKind::NoPermission;
    case EROFS:
        return TSaveFailureKind::ReadOnlyDisk;
    case ENOENT:
    case ENOTDIR:
        return TSaveFailureKind::FolderMissing;
    case EIO:
        return TSaveFailureKind::DiskError;
    default:
        return TSaveFailureKind::Other;
    }
}

TSaveFailureKind DiagnoseSaveFailure(const QString& path, int systemError)
{
    const TSaveFailureKind named = SaveFailureKindOfError(systemError);
    if (named != TSaveFailureKind::Other)
        return named;
    // The checks below run on a folder that exists, so QStorageInfo and writability still answer
    // when the target's own folder is gone. A read-only disk is tested before permission because
    // it also makes the folder unwritable.
    const QString folder = ExistingFolder(path);
    const QStorageInfo disk(folder);
    if (disk.isValid() && disk.isReadOnly())
        return TSaveFailureKind::ReadOnlyDisk;
    const QFileInfo target(path);
    if (!QFileInfo(folder).isWritable() || (target.exists() && !target.isWritable()))
        return TSaveFailureKind::NoPermission;
    if (disk.isValid() && disk.bytesAvailable() < NearlyFullBytes)
        return TSaveFailureKind::DiskFull;
    if (!target.absoluteDir().exists())
        return TSaveFailureKind::FolderMissing;
    // For example, a folder standing at the file's path.
    if (target.exists() && !target.isFile())
        return TSaveFailureKind::NameTaken;
    return TSaveFailureKind::Other;
}

QString SaveFailureReason(TSaveFailureKind kind)
{
    switch (kind) {
    case TSaveFailureKind::DiskFull:
        return QStringLiteral("磁盘空间不足");
    case TSaveFailureKind::NoPermission:
        return QStringLiteral("没有写入权限");
    case TSaveFailureKind::ReadOnlyDisk:
        return QStringLiteral("没有写入权限（磁盘为只读）");
    case TSaveFailureKind::FolderMissing:
        return QStringLiteral("所在的文件夹不存在");
    case TSaveFailureKind::NameTaken:
        return QStringLiteral("已有同名的文件夹");
    case TSaveFailureKind::DiskError:
        return QStringLiteral("磁盘读写出错");
    case TSaveFailureKind::Other:
        break;
    }
    // Other, and any value outside the cases, gets the general sentence.
    return QStringLiteral("无法写入文件");
}
