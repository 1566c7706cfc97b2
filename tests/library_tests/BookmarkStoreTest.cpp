/*
 * Tests the bookmark store, which keeps one line per book in a mark file. BuildMarkValue turns a
 * book's pages and current page into the stored value, ReadBookmarks finds a book's value, and
 * StoreBookmarks rewrites that book's line under a lock file. Each part has a table of cases run
 * through gtest's value-parameterised suites, each case named by its Name field. The storing tests
 * compare the file byte for byte, covering CR LF line ends, line order, the MaxMarkLines limit and
 * removal of the lock file. Further tests cover unreadable files, held, stale and empty locks,
 * input that would break the line format, and two threads writing at once.
 */
#include "app/library/BookmarkStore.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace
{

// Gives a marker rather than empty bytes for a file that cannot be read, so a missing file fails
// any byte comparison, even against empty content.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes no folders and truncates any earlier content; every caller writes directly into the
// temporary folder.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A book key as the program writes it: 32 upper-case hex digits, letters among them.
QString Key(int n)
{
    // Joins a fixed 19-character prefix and n as 13 zero-padded hex digits, then upper-cases the
    // whole, so keys differ only in their tail; Key(5000) ends in 0000000001388.
    return QStringLiteral("D41D8CD98F00B204E98%1").arg(n, 13, 16, QLatin1Char('0')).toUpper();
}

QByteArray NumberedLines(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += Key(i).toLatin1() + "=0/" + QByteArray::number(i) + "\r\n";
    return bytes;
}

QList<QByteArray> LinesOf(const QByteArray& bytes)
{
    // Splitting on LF leaves each CR on its line, which is why expected lines below end in \r; the
    // empty piece after the final LF is dropped so the count equals the number of lines.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// First is the position a page starts at; Marked says whether that page carries a bookmark.
struct TPageShape {
    TLinePos First;
    bool Marked = false;
};

TPages MakePages(std::initializer_list<TPageShape> shapes)
{
    TPages pages;
    for (const TPageShape& shape : shapes) {
        // Each page is appended and then marked through its index, size() - 1.
        pages.Append(shape.First);
        pages.SetBookmarked(pages.size() - 1, shape.Marked);
    }
    return pages;
}

// Pages starting at source lines 0, 14, 51 and 96; the worked example marks
// the second and the fourth and reads on the third.
TPages WorkedExamplePages(bool markSecond, bool markFourth)
{
    // The number before the slash is First's first field and the source line follows it, as in
    // "160/51".
    return MakePages(
        { { { 0, 0 }, false }, { { 0, 14 }, markSecond }, { { 160, 51 }, false }, { { 240, 96 }, markFourth } });
}

class BookmarkStore : public testing::Test
{
protected:
    QTemporaryDir FDir;
    QString FPath = FDir.filePath(QStringLiteral("Mark.dat"));
};

} // namespace

// --- Building the value ---------------------------------------------------

struct TBuildCase {
    const char* Name;
    bool MarkSecond;
    bool MarkFourth;
    int CurPage;
    const char* Expected;

    // Prints only the name, so gtest shows the case name rather than raw struct bytes.
    friend void PrintTo(const TBuildCase& c, std::ostream* os) { *os << c.Name; }
};

class BuildMarkValueCases : public testing::TestWithParam<TBuildCase>
{
};

TEST_P(BuildMarkValueCases, WritesMarksThenReadingPoint)
{
    const TBuildCase& c = GetParam();
    // WorkedExample traced: marked pages two and four give "0/14|240/96"; CurPage 3, counted from
    // 1, adds the third page's start "160/51" after '^'.
    EXPECT_EQ(
        BuildMarkValue(WorkedExamplePages(c.MarkSecond, c.MarkFourth), c.CurPage), QString::fromLatin1(c.Expected));
}

// A single mark has no trailing '|'. CurPage 1, CurPage 0 and CurPage 5 (one past the four pages)
// all add no reading point. With no marks and no reading point the value is empty.
INSTANTIATE_TEST_SUITE_P(BookmarkStore, BuildMarkValueCases,
    testing::Values(TBuildCase { "WorkedExample", true, true, 3, "0/14|240/96^160/51" },
        TBuildCase { "OneMarkNoTrailingBar", false, true, 4, "240/96^240/96" },
        TBuildCase { "ReadingPointWithoutMarks", false, false, 2, "^0/14" },
        TBuildCase { "ReadingPointOnPageOneNeverStored", true, true, 1, "0/14|240/96" },
        TBuildCase { "NoPageShownYet", true, false, 0, "0/14" }, TBuildCase { "NothingToStore", false, false, 1, "" },
        TBuildCase { "CurPageBeyondThePagesLeavesTheReadingPointOut", true, true, 5, "0/14|240/96" }),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BookmarkStoreBuild, CurPageOfThePreviousBookOnAnEmptyBookLeavesTheReadingPointOut)
{
    // With no pages, a CurPage of 7 left from another book gives an empty value rather than a
    // position.
    EXPECT_EQ(BuildMarkValue({}, 7), QString());
}

// --- Reading --------------------------------------------------------------

struct TReadCase {
    const char* Name;
    QByteArray File;
    const char* Key;
    const char* Expected;

    friend void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.Name; }
};

// Derives from the fixture to reuse its temporary folder and FPath while taking parameters.
class ReadBookmarksCases : public BookmarkStore, public testing::WithParamInterface<TReadCase>
{
};

TEST_P(ReadBookmarksCases, FindsTheFirstLineWithTheKey)
{
    const TReadCase& c = GetParam();
    // The case's bytes become the whole file before each read.
    WriteFile(FPath, c.File);
    EXPECT_EQ(ReadBookmarks(FPath, QString::fromLatin1(c.Key)), QString::fromLatin1(c.Expected));
}

// Keys as bytes, for building files by concatenation.
const QByteArray K1 = Key(1).toLatin1();
const QByteArray K2 = Key(2).toLatin1();

// The key match ignores case and the first matching line wins. The value is everything after the
// first '=', even when it holds another, and the key must be the whole text before '='. CR alone,
// LF alone and a missing final line end all end a line. An empty key never matches a line starting
// with '='.
INSTANTIATE_TEST_SUITE_P(BookmarkStore, ReadBookmarksCases,
    testing::Values(TReadCase { "LowerCaseKeyInFileMatches", K1.toLower() + "=0/14\r\n", K1.constData(), "0/14" },
        TReadCase { "FirstOfTwoLinesWins", K1 + "=1/1\r\n" + K1 + "=2/2\r\n", K1.constData(), "1/1" },
        TReadCase { "ValueIsAllAfterTheFirstEquals", K1 + "=^0/3=x\r\n", K1.constData(), "^0/3=x" },
        TReadCase { "OtherBookOnly", K2 + "=0/1\r\n", K1.constData(), "" },
        TReadCase { "LineWithoutEqualsNeverMatches", K1 + "\r\n" + K1 + "x=0/1\r\n", K1.constData(), "" },
        TReadCase { "CrOnlyAndLfOnlyLineEnds", "note\r" + K2 + "=0/2\n" + K1 + "=0/9", K1.constData(), "0/9" },
        TReadCase { "EmptyKeyNeverMatchesANamelessLine", "=0/5\r\n", "", "" }),
    [](const auto& info) { return std::string(info.param.Name); });

// A missing file and a folder in its place both read as an empty value rather than an error.
TEST_F(BookmarkStore, ReadOfMissingOrUnreadableFileIsEmpty)
{
    EXPECT_EQ(ReadBookmarks(FPath, Key(1)), QString());
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("Mark.dat")));
    EXPECT_EQ(ReadBookmarks(FPath, Key(1)), QString());
}

// --- Storing --------------------------------------------------------------

struct TStoreCase {
    const char* Name;
    QByteArray Before; // empty: no file
    const char* Value;
    QByteArray After; // empty: no file
    bool Written;

    friend void PrintTo(const TStoreCase& c, std::ostream* os) { *os << c.Name; }
};

class StoreBookmarksCases : public BookmarkStore, public testing::WithParamInterface<TStoreCase>
{
};

TEST_P(StoreBookmarksCases, RewritesOnlyTheBooksLine)
{
    const TStoreCase& c = GetParam();
    // An empty Before skips writing, so the store starts with no file at all.
    if (!c.Before.isEmpty())
        WriteFile(FPath, c.Before);
    const TMarkWrite result = StoreBookmarks(FPath, Key(1), QString::fromLatin1(c.Value));
    // Written and Skipped are opposite in every case here and Error stays empty, because a store
    // with nothing to change is a skip, not a failure.
    EXPECT_EQ(result.Written, c.Written) << result.Error.toStdString();
    EXPECT_EQ(result.Skipped, !c.Written);
    EXPECT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
    if (c.After.isEmpty())
        EXPECT_FALSE(QFileInfo::exists(FPath));
    else
        EXPECT_EQ(ReadAll(FPath), c.After);
    // The lock file is gone after every store, written or skipped.
    EXPECT_FALSE(QFileInfo::exists(FPath + QStringLiteral(".lock")));
}

// Lines of other books, lines without "=" (one with a stray non-ASCII byte)
// and blank lines, in an order the store must keep.
const QByteArray Others = "# notes \xB0\r\n\r\n" + K2 + "=0/7|0/9\r\n   \r\n";

// A new book's line goes above all others. An existing line is replaced in place, with the key as
// given, and an empty value deletes it. Only the first of two matching lines changes, and any
// rewrite writes every line end as CR LF. A value equal to the stored one, or an empty value for
// an absent book, leaves the file untouched and creates none.
INSTANTIATE_TEST_SUITE_P(BookmarkStore, StoreBookmarksCases,
    testing::Values(TStoreCase { "FirstWriteCreatesTheFile", "", "0/14", K1 + "=0/14\r\n", true },
        TStoreCase { "NewBookGoesToTheTop", Others, "0/14^5/6", K1 + "=0/14^5/6\r\n" + Others, true },
        TStoreCase { "ChangedBookKeepsItsPlace", Others + K1 + "=0/1\r\nlast\r\n", "^0/2",
            Others + K1 + "=^0/2\r\nlast\r\n", true },
        TStoreCase { "LowerCaseKeyIsReplacedByTheKeyAsGiven", "x\r\n" + K1.toLower() + "=0/1\r\n", "0/2",
            "x\r\n" + K1 + "=0/2\r\n", true },
        TStoreCase { "EmptyValueDeletesTheLine", Others + K1 + "=0/1\r\n" + Others, "", Others + Others, true },
        TStoreCase { "OnlyTheFirstOfTwoLinesChanges", K1 + "=1/1\r\n" + K1 + "=2/2\r\n", "3/3",
            K1 + "=3/3\r\n" + K1 + "=2/2\r\n", true },
        TStoreCase { "AnyLineEndIsWrittenBackAsCrLf", "a\rb\nc", "0/1", K1 + "=0/1\r\na\r\nb\r\nc\r\n", true },
        // Lone LF line ends show that the file was not rewritten.
        TStoreCase { "SameValueLeavesTheFileAlone", "a\n" + K1.toLower() + "=0/1\n", "0/1",
            "a\n" + K1.toLower() + "=0/1\n", false },
        TStoreCase { "EmptyValueOfAnAbsentBookLeavesTheFileAlone", "a\n", "", "a\n", false },
        TStoreCase { "EmptyValueOfAnAbsentBookCreatesNoFile", "", "", "", false }),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BookmarkStore, StoredValueReadsBack)
{
    // Builds "0/14|240/96^160/51" and reads it back with a lower-case key, so building, storing
    // and the case-blind read fit together.
    const QString value = BuildMarkValue(WorkedExamplePages(true, true), 3);
    ASSERT_TRUE(StoreBookmarks(FPath, Key(1), value).Written);
    EXPECT_EQ(ReadBookmarks(FPath, Key(1).toLower()), value);
}

TEST_F(BookmarkStore, NewBookPushesOutTheLastOfAThousandLines)
{
    // Key(0) to Key(999): the expected last line, Key(MaxMarkLines - 2) with 0/998, shows
    // MaxMarkLines is 1000.
    WriteFile(FPath, NumberedLines(MaxMarkLines));
    ASSERT_TRUE(StoreBookmarks(FPath, Key(5000), QStringLiteral("0/1")).Written);
    const QList<QByteArray> lines = LinesOf(ReadAll(FPath));
    ASSERT_EQ(lines.size(), MaxMarkLines);
    // The new book is first and the old lines move down one, so Key(999) falls out and Key(998) is
    // last.
    EXPECT_EQ(lines.front(), Key(5000).toLatin1() + "=0/1\r");
    EXPECT_EQ(lines.back(), Key(MaxMarkLines - 2).toLatin1() + "=0/998\r");
}

TEST_F(BookmarkStore, UpdateOfOneOfAThousandLinesMovesNothing)
{
    WriteFile(FPath, NumberedLines(MaxMarkLines));
    // A book already present is updated in place: no line is dropped or moved, and only its value
    // changes.
    ASSERT_TRUE(StoreBookmarks(FPath, Key(500), QStringLiteral("7/7")).Written);
    QByteArray expected = NumberedLines(MaxMarkLines);
    expected.replace(Key(500).toLatin1() + "=0/500", Key(500).toLatin1() + "=7/7");
    EXPECT_EQ(ReadAll(FPath), expected);
}

TEST_F(BookmarkStore, LongerFileIsCutToAThousandLinesOnWrite)
{
    WriteFile(FPath, NumberedLines(MaxMarkLines + 200));
    ASSERT_TRUE(StoreBookmarks(FPath, Key(3), QStringLiteral("7/7")).Written);
    const QList<QByteArray> lines = LinesOf(ReadAll(FPath));
    // Starting from 1200 lines, the update lands in place on Key(3)'s line and the written file
    // holds only MaxMarkLines lines.
    ASSERT_EQ(lines.size(), MaxMarkLines);
    EXPECT_EQ(lines[3], Key(3).toLatin1() + "=7/7\r");
}

TEST_F(BookmarkStore, MissingDataFolderIsCreatedInsteadOfLosingTheWrite)
{
    const QString path = FDir.filePath(QStringLiteral("program/Data/Mark.dat"));
    // Neither program nor Data exists yet; the store makes both instead of failing.
    const TMarkWrite result = StoreBookmarks(path, Key(1), QStringLiteral("0/3"));
    EXPECT_TRUE(result.Written) << result.Error.toStdString();
    EXPECT_EQ(ReadAll(path), K1 + "=0/3\r\n");
}

TEST_F(BookmarkStore, UnreadableFileIsSkippedNotReplaced)
{
    // Tests may run as root, whom permissions do not stop; a folder can never be read as a file.
    ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("Mark.dat/inside")));
    // The folder in the way makes the read fail; the store skips with an error and leaves the
    // folder and its contents as they were.
    const TMarkWrite result = StoreBookmarks(FPath, Key(1), QStringLiteral("0/3"));
    EXPECT_FALSE(result.Written);
    EXPECT_TRUE(result.Skipped);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_TRUE(QFileInfo(FPath).isDir());
    EXPECT_TRUE(QFileInfo::exists(FPath + QStringLiteral("/inside")));
}

TEST_F(BookmarkStore, LockHeldByAnotherCopyIsSkippedNotOverwritten)
{
    WriteFile(FPath, Others);
    // The test holds the lock itself with QLockFile, as another running copy would.
    QLockFile other(FPath + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock());
    // The fourth argument bounds the wait for the lock; after 100 ms the store gives up, reports
    // an error and leaves the file as it was.
    const TMarkWrite result = StoreBookmarks(FPath, Key(1), QStringLiteral("0/3"), 100ms);
    EXPECT_FALSE(result.Written);
    EXPECT_TRUE(result.Skipped);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_EQ(ReadAll(FPath), Others);
}

namespace
{

// Lock files left behind by copies that died, each as it looks on disk.
struct TLeftLock {
    const char* Name;
    // Creates the lock file in its left-behind form before the store runs.
    void (*Leave)(const QString& lockFile);

    friend void PrintTo(const TLeftLock& c, std::ostream* os) { *os << c.Name; }
};

void EmptyLockOfKilledCopy(const QString& lockFile)
{
    QFile file(lockFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An empty lock file dated three seconds back.
    file.setFileTime(QDateTime::currentDateTime().addSecs(-3), QFileDevice::FileModificationTime);
}

void EmptyLockJustLeft(const QString& lockFile)
{
    // An empty lock file dated now; the timing bound in the test lets the store wait up to
    // MarkLockEmptyStaleTime for it, but not much longer.
    QFile file(lockFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

void LockOfCopyThatExited(const QString& lockFile)
{
    // A child process takes the lock and ends, so the lock file names a process that no longer
    // runs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(lockFile);
        // _exit skips the destructor, so the lock stays as a killed copy leaves it.
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Exit status 0 means the child did take the lock.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(lockFile));
}

// A separate fixture because its parameter type differs from the other suites'.
class LeftLock : public testing::TestWithParam<TLeftLock>
{
protected:
    QTemporaryDir FDir;
    QString FPath = FDir.filePath(QStringLiteral("Mark.dat"));
};

} // namespace

// A copy killed while taking the lock left an empty lock file, and every
// close in the next ten seconds waited five and then dropped the bookmarks.
TEST_P(LeftLock, StaleOrEmptyLockIsTakenOverWithoutCostingTheSave)
{
    WriteFile(FPath, Others);
    GetParam().Leave(FPath + QStringLiteral(".lock"));
    QElapsedTimer timer;
    timer.start();
    const TMarkWrite result = StoreBookmarks(FPath, Key(1), QStringLiteral("0/3"));
    EXPECT_TRUE(result.Written) << result.Error.toStdString();
    // The limit is MarkLockEmptyStaleTime in milliseconds plus one second.
    EXPECT_LT(timer.elapsed(), MarkLockEmptyStaleTime.count() + 1000);
    EXPECT_EQ(ReadBookmarks(FPath, Key(1)), "0/3");
    // The new line comes first and the earlier lines follow unchanged.
    EXPECT_TRUE(ReadAll(FPath).endsWith(Others));
    EXPECT_FALSE(QFileInfo::exists(FPath + QStringLiteral(".lock")));
}

INSTANTIATE_TEST_SUITE_P(BookmarkStore, LeftLock,
    testing::Values(TLeftLock { "EmptyLockOfKilledCopy", EmptyLockOfKilledCopy },
        TLeftLock { "EmptyLockJustLeft", EmptyLockJustLeft },
        TLeftLock { "LockOfCopyThatExited", LockOfCopyThatExited }),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BookmarkStore, KeyOrValueThatWouldBreakTheFileIsRefused)
{
    WriteFile(FPath, Others);
    // The value's CR LF would add a line X=1, and a key holding '=' would read back as just A;
    // both are skipped with an error.
    for (const auto& [key, value] : { std::pair { Key(1), QStringLiteral("0/1\r\nX=1") },
             std::pair { QStringLiteral("A=B"), QStringLiteral("0/1") } }) {
        const TMarkWrite result = StoreBookmarks(FPath, key, value);
        EXPECT_TRUE(result.Skipped) << key.toStdString();
        EXPECT_FALSE(result.Error.isEmpty());
    }
    EXPECT_EQ(ReadAll(FPath), Others);
}

TEST_F(BookmarkStore, TwoCopiesWritingAtOnceBothKeepTheirLines)
{
    constexpr int PerWriter = 60;
    WriteFile(FPath, Others);
    // The latch releases both threads together so their stores overlap.
    std::latch start(2);
    auto writer = [&](int first) {
        start.arrive_and_wait();
        // 120 keys plus the four lines of Others stay far below MaxMarkLines, so a missing key can
        // only mean one write replaced another's result.
        for (int i = first; i < first + PerWriter; ++i)
            StoreBookmarks(FPath, Key(i), QStringLiteral("0/%1").arg(i));
    };
    std::thread a(writer, 1000);
    std::thread b(writer, 2000);
    a.join();
    b.join();
    for (int first : { 1000, 2000 })
        for (int i = first; i < first + PerWriter; ++i)
            EXPECT_EQ(ReadBookmarks(FPath, Key(i)), QStringLiteral("0/%1").arg(i)) << i;
    EXPECT_TRUE(ReadAll(FPath).endsWith(Others));
}
