/*
 * Tests WriteFileAtomically, which either replaces a file's whole content or leaves the old file
 * in place and reports why. Each case checks three things: the Ok flag and Error text of
 * TSaveResult, the bytes now in the target, and that the folder holds no stray entry such as a
 * temporary file. Faults injected through SetWriteFaultForTesting stand for failures at each stage
 * of a write. The fault is process-wide state, so it is reset right after the call and again in
 * TearDown. A final test repeats the full-disk case on a small tmpfs when mounting is allowed.
 */
#include "common/AtomicFile.h"

#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <gtest/gtest.h>

namespace
{

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList Entries(const QString& folder)
{
    // Hidden and system entries are listed too, so a dot-prefixed temporary file left behind would
    // show up.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class AtomicFile : public testing::Test
{
protected:
    QTemporaryDir FDir;
    // FDir is declared first, and members are initialised in declaration order, so the folder
    // exists before FPath is built from it.
    QString FPath = FDir.filePath("Files.his");
};

} // namespace

TEST_F(AtomicFile, WritesNewFileAndLeavesNoTemporaryFile)
{
    const TSaveResult result = WriteFileAtomically(FPath, "a\r\nb\r\n");
    EXPECT_TRUE(result.Ok);
    EXPECT_TRUE(result.Error.isEmpty());
    EXPECT_EQ(ReadAll(FPath), "a\r\nb\r\n");
    EXPECT_EQ(Entries(FDir.path()), QStringList { "Files.his" });
}

TEST_F(AtomicFile, ReplacesExistingFileWhole)
{
    // Shrinking from 1000 bytes to 5, then to none, checks that the old content is fully replaced
    // rather than overwritten in place. An empty write still leaves the file existing.
    ASSERT_TRUE(WriteFileAtomically(FPath, QByteArray(1000, 'x')).Ok);
    ASSERT_TRUE(WriteFileAtomically(FPath, "short").Ok);
    EXPECT_EQ(ReadAll(FPath), "short");
    ASSERT_TRUE(WriteFileAtomically(FPath, "").Ok);
    EXPECT_TRUE(QFileInfo::exists(FPath));
    EXPECT_EQ(ReadAll(FPath), "");
    EXPECT_EQ(Entries(FDir.path()), QStringList { "Files.his" });
}

TEST_F(AtomicFile, MissingFolderIsAnErrorAndCreatesNothing)
{
    // The parent Data folder is not created, and the failure must leave the temporary folder
    // empty.
    const TSaveResult result = WriteFileAtomically(FDir.filePath("Data/Mark.dat"), "x");
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_TRUE(Entries(FDir.path()).isEmpty());
}

TEST_F(AtomicFile, FolderInPlaceOfTargetIsAnErrorAndStaysAsItWas)
{
    // A folder standing at the target path must be neither replaced nor removed.
    ASSERT_TRUE(QDir(FDir.path()).mkdir("Options.ini"));
    const TSaveResult result = WriteFileAtomically(FDir.filePath("Options.ini"), "x");
    EXPECT_FALSE(result.Ok);
    EXPECT_TRUE(QFileInfo(FDir.filePath("Options.ini")).isDir());
    EXPECT_EQ(Entries(FDir.path()), QStringList { "Options.ini" });
}

// Folder permissions do not bind root, so the write runs as an ordinary user.
TEST_F(AtomicFile, ReadOnlyFolderIsAnErrorAndOriginalStaysUnchanged)
{
    ASSERT_TRUE(WriteFileAtomically(FPath, "original").Ok);
    MakeReadOnly(FDir.path());
    const QString error = AsUnprivilegedUser([&] {
        const TSaveResult result = WriteFileAtomically(FPath, "replacement");
        // On success the lambda returns a text beginning with '<'. The startsWith check below
        // therefore also catches a write that wrongly succeeded.
        return result.Ok ? QStringLiteral("<written>") : result.Error;
    });
    MakeWritable(FDir.path());
    EXPECT_FALSE(error.isEmpty()) << "a failure that does not say why";
    EXPECT_FALSE(error.startsWith(u'<')) << error.toStdString();
    EXPECT_EQ(ReadAll(FPath), "original");
    EXPECT_EQ(Entries(FDir.path()), QStringList { "Files.his" });
}

namespace
{

struct TFaultCase {
    const char* Name;
    TWriteFault Fault;
    QByteArray Bytes;

    // Lets gtest print the case name instead of raw bytes when it reports a parameter.
    friend void PrintTo(const TFaultCase& c, std::ostream* os) { *os << c.Name; }
};

class FailedWriteKeepsOldFile : public testing::TestWithParam<TFaultCase>
{
protected:
    // Resets the fault even when an assertion ends the test early, so a failing case cannot leave
    // the next test writing under an injected fault.
    void TearDown() override { SetWriteFaultForTesting(TWriteFault::None); }
    QTemporaryDir FDir;
};

} // namespace

// A full disk used to empty Data/Mark.dat and "Options.ini" while reporting
// success: the failure showed only at commit, which went ahead regardless.
TEST_P(FailedWriteKeepsOldFile, FullDiskLeavesOldFileAndSaysWhy)
{
    const QString path = FDir.filePath("Options.ini");
    ASSERT_TRUE(WriteFileAtomically(path, "[Options]\r\nFontSize=12\r\n").Ok);

    SetWriteFaultForTesting(GetParam().Fault);
    const TSaveResult result = WriteFileAtomically(path, GetParam().Bytes);
    // Cleared at once, so nothing after this call runs with the fault still in place.
    SetWriteFaultForTesting(TWriteFault::None);

    EXPECT_FALSE(result.Ok);
    // The error must name the file it failed to save, not only the cause.
    EXPECT_TRUE(result.Error.contains("Options.ini")) << result.Error.toStdString();
    EXPECT_EQ(ReadAll(path), "[Options]\r\nFontSize=12\r\n");
    EXPECT_EQ(Entries(FDir.path()), QStringList { "Options.ini" });
}

// Each fault stage is paired with content to write. The Flush fault is also tried with empty
// content, where there are no bytes to write at all.
INSTANTIATE_TEST_SUITE_P(AtomicFile, FailedWriteKeepsOldFile,
    testing::Values(TFaultCase { "Write", TWriteFault::Write, QByteArray(100000, 'w') },
        TFaultCase { "Flush", TWriteFault::Flush, "small" }, TFaultCase { "Sync", TWriteFault::Sync, "small" },
        TFaultCase { "ShortFile", TWriteFault::ShortFile, "small" },
        TFaultCase { "Commit", TWriteFault::Commit, "small" },
        TFaultCase { "FlushOfEmptyFile", TWriteFault::Flush, "" }),
    [](const auto& info) { return std::string(info.param.Name); });

// The same on a real full disk: a tiny tmpfs, where this user may mount one.
TEST(AtomicFileOnFullDisk, FullDiskLeavesOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    // Mounting needs privilege. Without it the test is skipped, with strerror giving the reason.
    // The 64k size keeps the filesystem quick to fill.
    if (mount("quill-test", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << strerror(errno);
    // Detaches the mount whenever the test ends, including after a failed ASSERT or a skip further
    // down.
    struct TUnmount {
        QByteArray Point;
        ~TUnmount() { umount2(Point.constData(), MNT_DETACH); }
    } unmount { mountPoint };

    const QString marks = dir.filePath("Mark.dat");
    // The 8 KiB original is written before the filler takes the remaining space.
    const QByteArray old(8 * 1024, 'm');
    ASSERT_TRUE(WriteFileAtomically(marks, old).Ok);
    {
        // Fill the disk to its last few bytes.
        QFile filler(dir.filePath("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // Unbuffered 4096-byte writes continue until the first short or failed write, so less than
        // one block is left free.
        while (filler.write(block) == block.size()) { }
    }
    // Both a 100-byte and a 20 KiB replacement are expected to fail with a reason and to leave the
    // original bytes intact.
    for (const QByteArray& bytes : { QByteArray(100, 'n'), QByteArray(20 * 1024, 'n') }) {
        const TSaveResult result = WriteFileAtomically(marks, bytes);
        EXPECT_FALSE(result.Ok) << bytes.size();
        EXPECT_FALSE(result.Error.isEmpty());
        EXPECT_EQ(ReadAll(marks), old);
    }
    // The filler is removed first, so the folder should then hold only Mark.dat, with no temporary
    // file left behind.
    QFile::remove(dir.filePath("filler"));
    EXPECT_EQ(Entries(dir.path()), QStringList { "Mark.dat" });
}
