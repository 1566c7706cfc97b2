#include "common/StaleFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct TLeftover {
    const char* Path; // inside the state folder
    QByteArray Content;
    int AgeSeconds;
    bool Removed;
};

void Leave(const QString& path, const QByteArray& content, int ageSeconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.flush(); // a later flush would make the file new again
    file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
}

// The lock exactly as a copy killed while holding it leaves it.
void LeaveLockOfDeadCopy(const QString& path)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(path);
        _exit(lock.tryLock(0) ? 0 : 1); // no destructor: the lock stays
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

// 65 temporary files piled up after 107 killed runs: nothing removed them.
TEST(StaleFiles, LeftoversOfKilledRunsAreRemovedAndNothingElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Data"));
    const TLeftover leftovers[] = {
        { "Options.ini.a1B2c3", "[VIEWER]", 60, true },
        { "Files.his.Zz9Yy8", "", 11, true },
        { "Folders.his.abcdef", "x", 3600, true },
        { "Data/Mark.dat.QwErTy", "K=0/1", 60, true },
        { "write-probe-HuyYrl", "", 60, true },
        { "Data/Mark.dat.lock", "", 5, true }, // killed while taking the lock
        { "Data/Mark.dat.lock.keep", "", 60, false }, // not a name of ours
        { "Options.ini.a1B2c3d", "x", 60, false }, // not QSaveFile's pattern
        { "Options.ini.new123", "x", 1, false }, // may be a running copy's write
        { "Data/Other.dat.a1B2c3", "x", 60, false }, // not ours
        { "Options.ini", "[VIEWER]", 60, false },
        { "Data/Mark.dat", "K=0/1", 60, false },
        { "book.txt.a1B2c3", "x", 60, false },
    };
    for (const TLeftover& left : leftovers)
        Leave(dir.filePath(left.Path), left.Content, left.AgeSeconds);

    CleanStaleStateFiles(dir.path());

    for (const TLeftover& left : leftovers)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(left.Path)), !left.Removed) << left.Path;
}

TEST(StaleFiles, LockOfDeadCopyIsRemovedAndLiveOneKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Data"));
    const QString lockFile = dir.filePath("Data/Mark.dat.lock");

    LeaveLockOfDeadCopy(lockFile);
    ASSERT_TRUE(QFileInfo::exists(lockFile));
    CleanStaleStateFiles(dir.path());
    EXPECT_FALSE(QFileInfo::exists(lockFile));

    // A fresh empty lock may be a live copy between creating and filling it.
    Leave(lockFile, "", 0);
    CleanStaleStateFiles(dir.path());
    EXPECT_TRUE(QFileInfo::exists(lockFile));
    QFile::remove(lockFile);

    QLockFile live(lockFile);
    ASSERT_TRUE(live.tryLock(0));
    CleanStaleStateFiles(dir.path());
    EXPECT_TRUE(QFileInfo::exists(lockFile));
}
