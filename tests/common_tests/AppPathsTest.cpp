/*
 * Checks the helpers that decide where the program's files and its saved state live:
 * trailing-separator handling, a test override of both folders, the choice of a state folder
 * between the program folder and a per-user fallback, and telling an installed layout from a
 * portable one. Each test builds its folders under QTemporaryDir, so they disappear afterwards.
 * Every expected folder uses native separators and ends in exactly one separator, because that is
 * the form the helpers return. The read-only case changes permissions and makes its choice as an
 * unprivileged user, and it must give write permission back before the temporary folder is
 * removed.
 */
#include "common/AppPaths.h"

#include "Unprivileged.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace
{

const QString Sep = QDir::separator();

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // Returns a marker instead of an empty array when the file cannot be opened, so a missing file
    // never equals an expected empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(AppPaths, TrailingSeparatorIsAddedOnce)
{
    // Any run of trailing slashes becomes one separator, the root stays a single separator, and an
    // empty path stays empty rather than becoming a separator.
    const struct {
        QString In;
        QString Out;
    } cases[] = {
        { "/a/b", Native("/a/b/") },
        { "/a/b/", Native("/a/b/") },
        { "/a/b//", Native("/a/b/") },
        { "/", Native("/") },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithTrailingSeparator(c.In), c.Out) << c.In.toStdString();
}

TEST(AppPaths, TestFoldersOverrideAndReset)
{
    QTemporaryDir program;
    QTemporaryDir state;
    SetAppDirsForTesting(program.path(), state.path());
    EXPECT_EQ(ProgramDir(), Native(program.path()) + Sep);
    EXPECT_EQ(StateDir(), Native(state.path()) + Sep);

    // Empty paths clear the override: the real program folder then differs from the temporary one
    // but still ends in a separator.
    SetAppDirsForTesting({}, {});
    EXPECT_NE(ProgramDir(), Native(program.path()) + Sep);
    EXPECT_TRUE(ProgramDir().endsWith(Sep));
}

TEST(AppPaths, WritableProgramFolderHoldsTheState)
{
    QTemporaryDir program;
    QTemporaryDir user;
    const QString fallback = user.filePath("Quillmere");
    // A writable program folder is chosen as the state folder. The writability probe must remove
    // its file afterwards, and the fallback must not be created.
    EXPECT_EQ(ChooseStateDir(program.path(), fallback), Native(program.path()) + Sep);
    EXPECT_TRUE(QDir(program.path()).isEmpty()) << "the write probe was left behind";
    EXPECT_FALSE(QDir(fallback).exists());
}

TEST(AppPaths, MissingProgramFolderFallsBackToUserFolder)
{
    QTemporaryDir user;
    const QString fallback = user.filePath("data/Quillmere");
    // When the program folder does not exist, the fallback is used and created, together with its
    // missing parent data folder.
    EXPECT_EQ(ChooseStateDir(user.filePath("gone"), fallback), Native(fallback) + Sep);
    EXPECT_TRUE(QDir(fallback).exists());
}

TEST(AppPaths, ReadOnlyProgramFolderFallsBackToUserFolderWithItsState)
{
    QTemporaryDir program;
    QTemporaryDir user;
    const QDir dir(program.path());
    // The Data subfolder checks that nested state is copied over, not only top-level files.
    ASSERT_TRUE(dir.mkdir(QStringLiteral("Data")));
    const std::pair<const char*, QByteArray> files[] = {
        { "Options.ini", "[PAGE]\r\nLineSpacing=9\r\n" },
        { "Files.his", "/books/a.txt\r\n" },
        { "Data/Mark.dat", "ABC=0/40^0/80\r\n" },
    };
    for (const auto& [name, bytes] : files) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString fallback = user.filePath("Quillmere");
    // The user folder already has its own history: that one wins.
    ASSERT_TRUE(QDir().mkpath(fallback));
    {
        QFile own(fallback + QStringLiteral("/Files.his"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("/mine.txt\r\n");
    }

    MakeReadOnly(program.path());
    MakeWritable(user.path());
    const QString chosen = AsUnprivilegedUser([&] { return ChooseStateDir(program.path(), fallback); });
    // Write permission is given back before any check, so QTemporaryDir can still delete the
    // folder when a check fails.
    MakeWritable(program.path());
    EXPECT_EQ(chosen, Native(fallback) + Sep);
    // Settings and the Data subfolder are copied from the read-only program folder, while the
    // history file already in the fallback is kept and not overwritten.
    EXPECT_EQ(ReadAll(fallback + QStringLiteral("/Options.ini")), files[0].second);
    EXPECT_EQ(ReadAll(fallback + QStringLiteral("/Data/Mark.dat")), files[2].second);
    EXPECT_EQ(ReadAll(fallback + QStringLiteral("/Files.his")), QByteArray("/mine.txt\r\n"));
}

TEST(AppPaths, NoUsableFolderGivesEmpty)
{
    QTemporaryDir user;
    QFile blocker(user.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder below a plain file can be neither written nor created.
    EXPECT_EQ(ChooseStateDir(user.filePath("file/program"), user.filePath("file/data")), "");
}

TEST(AppPaths, InstalledCopyFindsItsPicturesInShareAndAPortableOneBesideItself)
{
    QTemporaryDir root;
    const QString installedBin = root.filePath("usr/bin");
    const QString installedData = root.filePath("usr/share/quillmere");
    const QString portable = root.filePath("opt/quillmere");
    const QString fakeBin = root.filePath("odd/bin");
    for (const QString& folder : { installedBin, installedData, portable, fakeBin, root.filePath("odd/share") })
        ASSERT_TRUE(QDir().mkpath(folder));
    // A file where the data folder would be is not an installed layout.
    QFile blocker(root.filePath("odd/share/quillmere"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // A bin folder with the program's data folder under share beside it maps to that data folder
    // and counts as installed, with or without a trailing slash. Any other folder, fakeBin
    // included, is its own program folder.
    const struct {
        QString Executable;
        QString Program;
        bool Installed;
    } cases[] = {
        { installedBin, Native(installedData) + Sep, true },
        { installedBin + "/", Native(installedData) + Sep, true },
        { portable, Native(portable) + Sep, false },
        { fakeBin, Native(fakeBin) + Sep, false },
    };
    for (const auto& c : cases) {
        const TProgramLayout layout = FindProgramLayout(c.Executable);
        EXPECT_EQ(layout.ProgramDir, c.Program) << c.Executable.toStdString();
        EXPECT_EQ(layout.Installed, c.Installed) << c.Executable.toStdString();
    }
}
