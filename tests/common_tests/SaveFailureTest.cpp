/*
 * Tests the mapping from a failed save to a TSaveFailureKind and to its Chinese reason text.
 * DiagnoseSaveFailure takes a path and, when known, an errno; without an errno it inspects the
 * folder as it stands. Coverage runs from an errno table and the text of every kind, through
 * folder states checked as an unprivileged user, to a real full and read-only tmpfs where mounting
 * one is allowed. Faults injected into WriteFileAtomically must also keep an errno that maps to a
 * kind.
 */
#include "common/SaveFailure.h"

#include "Unprivileged.h"
#include "common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

#include <gtest/gtest.h>

namespace
{

// Pairs an errno with the reason text it must produce; Name also names the generated test.
struct TErrnoCase {
    const char* Name;
    int SystemError;
    const char16_t* Reason;
};

void PrintTo(const TErrnoCase& c, std::ostream* out)
{
    *out << c.Name;
}

class SaveFailureOfErrno : public testing::TestWithParam<TErrnoCase>
{
};

// A tiny tmpfs where this user may mount one (root); unmounted when the test ends.
class TSmallDisk
{
public:
    // Mounts a 64 KiB tmpfs over a fresh temporary folder; if mounting fails, FMounted stays false
    // and the folder stays ordinary, which the test uses to skip.
    TSmallDisk()
    {
        FPoint = QFile::encodeName(FDir.path());
        FMounted = mount("quill-test", FPoint.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~TSmallDisk()
    {
        // MNT_DETACH lets the unmount succeed even while something is busy there, and it runs
        // before FDir is destroyed and deletes the folder.
        if (FMounted)
            umount2(FPoint.constData(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }
    QString Path(const char* name) const { return FDir.filePath(QLatin1String(name)); }
    // Remounts the same tmpfs read-only; false when the remount is refused.
    bool MakeReadOnly() { return mount(nullptr, FPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    // Writes 4 KiB blocks unbuffered until a write falls short, leaving no room; if the open fails
    // the disk is left as it was.
    void Fill()
    {
        QFile filler(Path("filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) { }
    }

private:
    QTemporaryDir FDir;
    QByteArray FPoint;
    bool FMounted = false;
};

} // namespace

TEST_P(SaveFailureOfErrno, ReasonIsChinese)
{
    // Only the errno differs between rows; the path is the same in each.
    EXPECT_EQ(SaveFailureReason(DiagnoseSaveFailure(QStringLiteral("/nonexistent-q/a.ini"), GetParam().SystemError)),
        QString::fromUtf16(GetParam().Reason));
}

INSTANTIATE_TEST_SUITE_P(SaveFailure, SaveFailureOfErrno,
    testing::Values(TErrnoCase { "NoSpace", ENOSPC, u"磁盘空间不足" }, TErrnoCase { "Quota", EDQUOT, u"磁盘空间不足" },
        TErrnoCase { "Access", EACCES, u"没有写入权限" }, TErrnoCase { "Permission", EPERM, u"没有写入权限" },
        TErrnoCase { "ReadOnlyDisk", EROFS, u"没有写入权限（磁盘为只读）" }, TErrnoCase { "Io", EIO, u"磁盘读写出错" }),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SaveFailure, NoReasonIsUnknownOrEnglish)
{
    // Walks every enum value from 0 to Other, which relies on Other being the last and the values
    // being contiguous. Each text must be non-empty, must not contain 未知, and must hold no ASCII
    // letter.
    for (int kind = 0; kind <= int(TSaveFailureKind::Other); ++kind) {
        const QString reason = SaveFailureReason(TSaveFailureKind(kind));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_FALSE(reason.contains(QStringLiteral("未知"))) << reason.toStdString();
        for (QChar c : reason)
            EXPECT_FALSE(c.isLetter() && c.unicode() < 0x80) << reason.toStdString();
    }
}

// Without an errno (a lock file that could not be made, a store that kept
// only words) the folder as it is tells the reason.
TEST(SaveFailure, FolderTellsTheReasonWhenNoErrorWasKept)
{
    QTemporaryDir dir;
    QFile data(dir.filePath(QStringLiteral("Data")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Files.his")));
    // A regular file where the folder should be gives FolderMissing; a folder where the file
    // should be gives NameTaken.
    EXPECT_EQ(DiagnoseSaveFailure(dir.filePath(QStringLiteral("Data/Mark.dat"))), TSaveFailureKind::FolderMissing);
    EXPECT_EQ(DiagnoseSaveFailure(dir.filePath(QStringLiteral("Files.his"))), TSaveFailureKind::NameTaken);

    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Root ignores folder permissions, so the diagnosis runs as an unprivileged user and returns
    // the kind as a number. The folder is made writable again before the check so QTemporaryDir
    // can delete it.
    MakeReadOnly(locked);
    const QString asUser = AsUnprivilegedUser(
        [&] { return QString::number(int(DiagnoseSaveFailure(locked + QStringLiteral("/Options.ini")))); });
    MakeWritable(locked);
    EXPECT_EQ(asUser, QString::number(int(TSaveFailureKind::NoPermission)));
}

TEST(SaveFailure, FullAndReadOnlyDisksAreNamed)
{
    TSmallDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << strerror(errno);
    const QString marks = disk.Path("Mark.dat");
    // An 8 KiB file goes in first, then the disk is filled, so the 20 KiB rewrite must fail with
    // ENOSPC. Both the errno and the folder inspection must then give DiskFull.
    ASSERT_TRUE(WriteFileAtomically(marks, QByteArray(8 * 1024, 'm')));
    disk.Fill();
    const TSaveResult full = WriteFileAtomically(marks, QByteArray(20 * 1024, 'n'));
    ASSERT_FALSE(full);
    EXPECT_EQ(full.SystemError, ENOSPC) << full.Error.toStdString();
    EXPECT_EQ(DiagnoseSaveFailure(marks, full.SystemError), TSaveFailureKind::DiskFull);
    EXPECT_EQ(DiagnoseSaveFailure(marks), TSaveFailureKind::DiskFull);

    // Removing the filler frees space, so the next failure can only come from the read-only
    // remount.
    QFile::remove(disk.Path("filler"));
    ASSERT_TRUE(disk.MakeReadOnly());
    const TSaveResult readOnly = WriteFileAtomically(marks, "new");
    ASSERT_FALSE(readOnly);
    EXPECT_EQ(DiagnoseSaveFailure(marks, readOnly.SystemError), TSaveFailureKind::ReadOnlyDisk)
        << readOnly.SystemError << " " << readOnly.Error.toStdString();
    EXPECT_EQ(DiagnoseSaveFailure(marks), TSaveFailureKind::ReadOnlyDisk);
}

TEST(SaveFailure, InjectedFaultsKeepTheirError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Options.ini"));
    // Each injected fault must leave an errno that maps to DiskFull. The fault is reset right
    // after each write so no later write sees it.
    for (TWriteFault fault : { TWriteFault::Write, TWriteFault::Flush, TWriteFault::Sync, TWriteFault::ShortFile }) {
        SetWriteFaultForTesting(fault);
        const TSaveResult result = WriteFileAtomically(path, "x");
        SetWriteFaultForTesting(TWriteFault::None);
        EXPECT_EQ(SaveFailureKindOfError(result.SystemError), TSaveFailureKind::DiskFull) << int(fault);
    }
}
