/*
 * Tests the recent-files list against a history file in a temporary folder. Two lists on the same
 * file must keep each other's additions when both save. A trimmed or cleared list must write its
 * smaller state without bringing dropped entries back. Each test seeds the file with
 * SaveHistoryFile, builds a TRecentList on it and calls Load before any change, then checks the
 * file through LoadHistoryFile.
 */
#include "app/library/RecentList.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class RecentList : public testing::Test
{
protected:
    // Stops the test before it runs if the temporary folder could not be made, since every path
    // below lies inside it.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString Path() const { return FDir.filePath(QStringLiteral("Files.his")); }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(RecentList, TwoCopiesRunningAtOnceKeepEachOthersEntries)
{
    ASSERT_TRUE(SaveHistoryFile(Path(), { QStringLiteral("/old/1.txt"), QStringLiteral("/old/2.txt") }));
    TRecentList first(Path(), TRecentList::TKind::Files);
    TRecentList second(Path(), TRecentList::TKind::Files);
    first.Load();
    second.Load();

    first.Add(QStringLiteral("/a.txt"), 10);
    second.Add(QStringLiteral("/b.txt"), 10);
    ASSERT_TRUE(first.Save(false, 10));
    ASSERT_TRUE(second.Save(false, 10));

    // The second list saved last, yet the file still holds the first list's /a.txt after the two
    // seeded entries, so neither save dropped the other's addition.
    EXPECT_EQ(LoadHistoryFile(Path()).Entries,
        (QStringList { QStringLiteral("/b.txt"), QStringLiteral("/old/1.txt"), QStringLiteral("/old/2.txt"),
            QStringLiteral("/a.txt") }));
    // The list on screen is the copy's own.
    EXPECT_EQ(second.Entries().size(), 3);
}

TEST_F(RecentList, TrimmedOrClearedListDoesNotBringEntriesBack)
{
    QStringList entries;
    for (int i = 0; i < 8; ++i)
        entries << QStringLiteral("/book%1.txt").arg(i);
    ASSERT_TRUE(SaveHistoryFile(Path(), entries));
    TRecentList list(Path(), TRecentList::TKind::Files);
    list.Load();

    // Trim reports whether it removed anything: eight entries cut to five gives true, and a limit
    // of 30 above the remaining five gives false.
    EXPECT_TRUE(list.Trim(5));
    EXPECT_FALSE(list.Trim(30));
    ASSERT_TRUE(list.Save(false, 5));
    EXPECT_EQ(LoadHistoryFile(Path()).Entries, entries.mid(0, 5));

    // Saving with true empties the file, while the list in memory keeps the five entries it had.
    ASSERT_TRUE(list.Save(true, 5));
    EXPECT_TRUE(LoadHistoryFile(Path()).Entries.isEmpty());
    EXPECT_EQ(list.Entries().size(), 5);
}
