/*
 * Tests TSettingsStartPageStore, which keeps one start page in a settings file at a given path.
 * Reading before any write gives an empty string and creates no file, and a written page is read
 * back by a fresh store on the same path. An empty value, a file URL and paths to local programs
 * are refused, leaving the earlier page in place. A path that cannot be created makes the write
 * return false. Each test works in a temporary folder owned by the fixture.
 */
#include "app/library/StartPageStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class StartPageStoreTest : public testing::Test
{
protected:
    QTemporaryDir Dir;
    // Path uses Dir, so it must stay declared after Dir: members are built in declaration order.
    QString Path = Dir.filePath(QStringLiteral("start.ini"));
};

TEST_F(StartPageStoreTest, ReadingAMissingValueGivesEmptyAndCreatesNothing)
{
    TSettingsStartPageStore store(Path);
    EXPECT_EQ(store.ReadStartPage(), QString());
    EXPECT_FALSE(QFileInfo::exists(Path));
}

TEST_F(StartPageStoreTest, WrittenPageIsReadBackByANewStore)
{
    // Each store here is a temporary, so the read goes through the settings file rather than any
    // value held in the writing store; the non-ASCII text checks the value survives the file
    // unchanged.
    ASSERT_TRUE(TSettingsStartPageStore(Path).WriteStartPage(QStringLiteral("https://example.org/首页")));
    EXPECT_EQ(TSettingsStartPageStore(Path).ReadStartPage(), QStringLiteral("https://example.org/首页"));

    ASSERT_TRUE(TSettingsStartPageStore(Path).WriteStartPage(QStringLiteral("http://www.quillmere.com")));
    EXPECT_EQ(TSettingsStartPageStore(Path).ReadStartPage(), QStringLiteral("http://www.quillmere.com"));
}

TEST_F(StartPageStoreTest, ProgramPathsAndFileUrlsAreNeverWrittenAsStartPage)
{
    TSettingsStartPageStore store(Path);
    ASSERT_TRUE(store.WriteStartPage(QStringLiteral("http://www.quillmere.com")));
    // Every refused value must make the write return false and leave the earlier page readable;
    // streaming the value names the case that failed.
    for (const char* refused : { "", "file:///bin/sh", "C:\\Windows\\System32\\cmd.exe", "/usr/bin/xterm" }) {
        EXPECT_FALSE(store.WriteStartPage(QString::fromUtf8(refused))) << refused;
        EXPECT_EQ(store.ReadStartPage(), QStringLiteral("http://www.quillmere.com")) << refused;
    }
}

TEST_F(StartPageStoreTest, AWriteThatCannotReachTheDiskReportsFailure)
{
    // A plain file where the store's folder should be: no permissions needed to make the write fail.
    const QString blocker = Dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A path below a plain file can never be made, so the write fails without any change to
    // permissions, and nothing is read back afterwards.
    TSettingsStartPageStore store(blocker + QStringLiteral("/start.ini"));
    EXPECT_FALSE(store.WriteStartPage(QStringLiteral("http://www.quillmere.com")));
    EXPECT_EQ(store.ReadStartPage(), QString());
}

} // namespace
