/*
 * Tests RunSyncRound between two machines through an in-memory shared folder, each machine with a
 * state folder of its own. Each round is run at a chosen clock time. The tests then check the
 * marks, place, encoding and chapter choices on both machines, and what each machine put in the
 * shared folder. TMemoryTransport can be switched off to make rounds fail, and it counts Get calls
 * to show that a round with nothing new fetches nothing. The cases cover offline changes,
 * malformed or oddly named shared files, a bookmark file that overflows, clocks set apart and
 * conflicting changes made while both machines were offline.
 */
#include "app/library/SyncRound.h"
#include "app/library/BookPlaceStore.h"
#include "app/library/BookmarkStore.h"
#include "app/library/ChapterChoiceStore.h"
#include "app/library/EncodingChoiceStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

const QString Key = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
constexpr qint64 T0 = 1'800'000'000'000;
// One minute in milliseconds, the unit every time here uses.
constexpr qint64 Minute = 60'000;

// A shared folder in memory; a file's tag is the digest of its content.
class TMemoryTransport : public TSyncTransport
{
public:
    QHash<QString, QByteArray> Files;
    bool Down = false;
    int Gets = 0;

    // Lists every file with the hex MD5 digest of its bytes as its tag and with its size, so a
    // file's tag changes only when its content does; while Down, the listing fails as Unreachable.
    TSyncListing List() override
    {
        if (Down)
            return { {}, false, { TSyncErrorKind::Unreachable, {} } };
        TSyncListing listing;
        for (auto it = Files.begin(); it != Files.end(); ++it)
            listing.Files.push_back(
                { it.key(), QString::fromLatin1(QCryptographicHash::hash(it.value(), QCryptographicHash::Md5).toHex()),
                    it.value().size() });
        return listing;
    }
    // Ignores the second argument and never fails, even while Down; it only counts calls.
    TSyncFetch Get(const QString& name, qint64) override
    {
        ++Gets;
        return { Files.value(name), {} };
    }
    // Fails as Unreachable while Down; otherwise stores the bytes under the name, replacing any
    // earlier content.
    TSyncError Put(const QString& name, const QByteArray& bytes) override
    {
        if (Down)
            return { TSyncErrorKind::Unreachable, {} };
        Files.insert(name, bytes);
        return {};
    }
    // Always succeeds, since the map needs no folder.
    TSyncError MakeFolder() override { return {}; }
};

// Gives empty bytes when the file cannot be opened, so a missing file compares equal to an empty
// one.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One machine: a state folder of its own.
struct TMachine {
    QTemporaryDir Dir;
    // Declared after Dir, whose path it uses; all the state file paths lie under a Data folder
    // inside it.
    TSyncFiles Files = TSyncFiles::InDataDir(Dir.filePath(QStringLiteral("Data")));

    // Stands in for reading the book: stores a mark record and a place with length 5000 and the
    // given line in page.
    void Read(const QString& value, int lineInPage = 0)
    {
        StoreBookmarks(Files.MarkFile, Key, value);
        StoreBookPlace(Files.PlaceFile, { Key, 5000, lineInPage, Dir.filePath(QStringLiteral("book.txt")) });
    }
    QString Record() const { return ReadBookmarks(Files.MarkFile, Key); }
    TSyncRoundResult Sync(TSyncTransport& transport, qint64 now) const { return RunSyncRound(transport, Files, now); }
};

class SyncRound : public ::testing::Test
{
protected:
    TMemoryTransport FShared;
    TMachine FFirst;
    TMachine FSecond;
};

} // namespace

TEST_F(SyncRound, PlaceMarksEncodingAndChaptersReachTheOtherMachineAndComeBack)
{
    // The record text holds marks 0/80 and 0/400 before '^' and the reading point 0/1200 after it.
    FFirst.Read(QStringLiteral("0/80|0/400^0/1200"), 17);
    StoreEncodingChoice(FFirst.Files.EncodingFile, Key, TEncodingChoice::Big5);
    const TChapterBookChoice chapters { TChapterBookChoice::TMode::Pattern, {}, QStringLiteral("^卷末\t%d"), { 4, 9 } };
    ASSERT_TRUE(StoreChapterChoice(FFirst.Files.ChapterFile, Key, chapters));
    ASSERT_TRUE(FFirst.Sync(FShared, T0).Ok());
    // The second machine's first round, one second later, pulls in the first's file and reports
    // Key as updated with every field equal to the first's.
    const TSyncRoundResult second = FSecond.Sync(FShared, T0 + 1000);
    ASSERT_TRUE(second.Ok()) << second.LocalError.toStdString();
    EXPECT_EQ(second.UpdatedKeys, QStringList { Key });
    EXPECT_EQ(FSecond.Record(), QStringLiteral("0/80|0/400^0/1200"));
    EXPECT_EQ(ReadBookPlace(FSecond.Files.PlaceFile, Key)->Line, 17);
    EXPECT_EQ(ReadEncodingChoice(FSecond.Files.EncodingFile, Key), TEncodingChoice::Big5);
    EXPECT_EQ(ReadChapterChoice(FSecond.Files.ChapterFile, Key), chapters);

    // The second goes back to re-read, takes a mark away and the chapter
    // list back to what was found; the first follows.
    StoreBookmarks(FSecond.Files.MarkFile, Key, QStringLiteral("0/80^0/40"));
    // Storing a default choice must reach the first machine as a default TChapterBookChoice, not
    // be skipped as empty.
    ASSERT_TRUE(StoreChapterChoice(FSecond.Files.ChapterFile, Key, {}));
    ASSERT_TRUE(FSecond.Sync(FShared, T0 + 2000).Ok());
    ASSERT_TRUE(FFirst.Sync(FShared, T0 + 3000).Ok());
    EXPECT_EQ(FFirst.Record(), QStringLiteral("0/80^0/40"));
    EXPECT_EQ(ReadChapterChoice(FFirst.Files.ChapterFile, Key), TChapterBookChoice());
}

TEST_F(SyncRound, NothingNewFetchesAndWritesNothing)
{
    FFirst.Read(QStringLiteral("^0/1200"));
    ASSERT_TRUE(FFirst.Sync(FShared, T0).Ok());
    ASSERT_TRUE(FSecond.Sync(FShared, T0).Ok());
    const int gets = FShared.Gets;
    const QByteArray marks = ReadAll(FSecond.Files.MarkFile);
    // A minute later nothing in the shared folder has changed, so the round must make no Get, send
    // nothing, update no key and leave the mark file byte for byte the same.
    const TSyncRoundResult again = FSecond.Sync(FShared, T0 + Minute);
    EXPECT_TRUE(again.Ok());
    EXPECT_EQ(FShared.Gets, gets);
    EXPECT_FALSE(again.Sent);
    EXPECT_TRUE(again.UpdatedKeys.isEmpty());
    EXPECT_EQ(ReadAll(FSecond.Files.MarkFile), marks);
}

TEST_F(SyncRound, OfflineChangesWaitAndAFailedRoundTouchesNoStateFile)
{
    FFirst.Read(QStringLiteral("^0/1200"));
    ASSERT_TRUE(FFirst.Sync(FShared, T0).Ok());
    // With the shared folder down, the second machine's round fails as Unreachable with its upload
    // still pending, and its mark file is left byte for byte as it was.
    FShared.Down = true;
    FSecond.Read(QStringLiteral("^0/40"));
    const QByteArray before = ReadAll(FSecond.Files.MarkFile);
    const TSyncRoundResult failed = FSecond.Sync(FShared, T0 + Minute);
    EXPECT_EQ(failed.Error.Kind, TSyncErrorKind::Unreachable);
    EXPECT_TRUE(failed.UploadPending);
    EXPECT_EQ(ReadAll(FSecond.Files.MarkFile), before);

    // Online again: the second's later move goes out and stays.
    FShared.Down = false;
    // The second machine's move at T0 + Minute is later than the first's at T0, so it is sent,
    // kept locally and taken up by the first.
    const TSyncRoundResult back = FSecond.Sync(FShared, T0 + 2 * Minute);
    EXPECT_TRUE(back.Sent);
    EXPECT_EQ(FSecond.Record(), QStringLiteral("^0/40"));
    ASSERT_TRUE(FFirst.Sync(FShared, T0 + 3 * Minute).Ok());
    EXPECT_EQ(FFirst.Record(), QStringLiteral("^0/40"));
}

TEST_F(SyncRound, AMalformedDeviceFileIsSkippedOnceWithANotice)
{
    FFirst.Read(QStringLiteral("^0/1200"));
    ASSERT_TRUE(FFirst.Sync(FShared, T0).Ok());
    // A file with a valid header but a garbage event line, and a file whose name climbs out of the
    // folder.
    FShared.Files.insert(QStringLiteral("0000000000000bad.qms"), "QUILLMERE-SYNC 1 0000000000000bad\n1\tgarbage\n");
    FShared.Files.insert(QStringLiteral("../../escape.qms"), "QUILLMERE-SYNC 1 ");
    const TSyncRoundResult second = FSecond.Sync(FShared, T0);
    EXPECT_TRUE(second.Ok());
    // Exactly one notice is given, naming the malformed file, and the good record from the first
    // machine still arrives.
    ASSERT_EQ(second.Notices.size(), 1);
    EXPECT_TRUE(second.Notices[0].contains(QStringLiteral("0000000000000bad.qms")));
    EXPECT_EQ(FSecond.Record(), QStringLiteral("^0/1200"));
    // A second round at the same time gives no notice again, so a file already skipped is reported
    // once; the escaping name never becomes a file in the machine's folder.
    EXPECT_TRUE(FSecond.Sync(FShared, T0).Notices.isEmpty());
    EXPECT_FALSE(QFile::exists(FSecond.Dir.filePath(QStringLiteral("escape.qms"))));
}

TEST_F(SyncRound, ABookPushedOutOfAFullBookmarkFileIsNotRemovedElsewhere)
{
    FFirst.Read(QStringLiteral("0/80^0/1200"));
    ASSERT_TRUE(FFirst.Sync(FShared, T0).Ok());
    ASSERT_TRUE(FSecond.Sync(FShared, T0).Ok());
    // The first reads a thousand other books; its file drops Key.
    QByteArray lines;
    // MaxMarkLines lines for other 32-digit keys fill the bookmark file, so Key's line is no
    // longer in it.
    for (int i = 0; i < MaxMarkLines; ++i)
        lines += QStringLiteral("%1=^0/40\r\n").arg(i, 32, 16, QChar(u'0')).toUpper().toLatin1();
    QFile file(FFirst.Files.MarkFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines);
    file.close();
    ASSERT_TRUE(FFirst.Sync(FShared, T0 + Minute).Ok());
    // What the first machine tells the others still holds the book.
    const QString name = LoadOrMakeDeviceId(FFirst.Files.SyncDir).Id + QLatin1String(SyncDeviceFileSuffix);
    const TDeviceFileParse told = ParseDeviceFile(FShared.Files.value(name), {}, T0 + Minute);
    ASSERT_TRUE(told.Log);
    const TSyncBook book = MergeSyncLogs({ &*told.Log }).value(Key);
    // The book dropped from the full file is still told with its last mark and point, so other
    // machines do not remove it.
    EXPECT_EQ(book.Marks, QStringList { QStringLiteral("0/80") });
    EXPECT_EQ(book.Point, QStringLiteral("0/1200"));
    // The books still in the full file are told as they are.
    const QString last = QStringLiteral("%1").arg(MaxMarkLines - 1, 32, 16, QChar(u'0')).toUpper();
    EXPECT_EQ(MergeSyncLogs({ &*told.Log }).value(last).Point, QStringLiteral("0/40"));
}

TEST_F(SyncRound, ClocksFiveMinutesApartStillOrderMovesAsTheyWereMade)
{
    // The first machine's clock is five minutes fast. It moves, then the
    // second (slow clock) moves after having seen that move.
    FFirst.Read(QStringLiteral("^0/1200"));
    ASSERT_TRUE(FFirst.Sync(FShared, T0 + 5 * Minute).Ok());
    // The second machine runs 5 minutes minus 1 second behind the first's stamp, yet its move one
    // second later must be ordered after the move it has seen, and both machines end on 0/400.
    ASSERT_TRUE(FSecond.Sync(FShared, T0 + 1000).Ok());
    FSecond.Read(QStringLiteral("^0/400"));
    ASSERT_TRUE(FSecond.Sync(FShared, T0 + 2000).Ok());
    ASSERT_TRUE(FFirst.Sync(FShared, T0 + 5 * Minute + 3000).Ok());
    EXPECT_EQ(FFirst.Record(), QStringLiteral("^0/400"));
    EXPECT_EQ(FSecond.Record(), QStringLiteral("^0/400"));
}

TEST_F(SyncRound, BothOfflineWithConflictsAgreeOnOneStateOnceOnline)
{
    FFirst.Read(QStringLiteral("0/80^0/400"));
    ASSERT_TRUE(FFirst.Sync(FShared, T0).Ok());
    ASSERT_TRUE(FSecond.Sync(FShared, T0).Ok());
    // Both machines change the book while offline, the first at T0 + Minute and the second at T0 +
    // 2 * Minute, and both rounds fail.
    FShared.Down = true;
    // The first moves and marks; the second, later, moves elsewhere, removes
    // the first's old mark and adds one.
    FFirst.Read(QStringLiteral("0/80|0/800^0/1200"));
    EXPECT_FALSE(FFirst.Sync(FShared, T0 + Minute).Ok());
    FSecond.Read(QStringLiteral("0/40^0/440"));
    EXPECT_FALSE(FSecond.Sync(FShared, T0 + 2 * Minute).Ok());
    FShared.Down = false;
    // Three rounds after reconnecting: the first uploads, the second merges and uploads, and the
    // first merges the second's changes.
    ASSERT_TRUE(FFirst.Sync(FShared, T0 + 3 * Minute).Ok());
    ASSERT_TRUE(FSecond.Sync(FShared, T0 + 3 * Minute).Ok());
    ASSERT_TRUE(FFirst.Sync(FShared, T0 + 4 * Minute).Ok());
    // Latest move (the second's), marks by their last events: 0/80 removed
    // by the second, 0/800 added by the first, 0/40 added by the second.
    EXPECT_EQ(FFirst.Record(), QStringLiteral("0/40|0/800^0/440"));
    EXPECT_EQ(FSecond.Record(), FFirst.Record());
}

TEST_F(SyncRound, TheDeviceIdIsMadeOncePerStateFolder)
{
    // A device id is made once per state folder: loading again gives the same id, and the other
    // machine's folder gets a different one.
    const TDeviceId first = LoadOrMakeDeviceId(FFirst.Files.SyncDir);
    ASSERT_TRUE(first.Status);
    EXPECT_TRUE(IsSyncDeviceId(first.Id));
    EXPECT_EQ(LoadOrMakeDeviceId(FFirst.Files.SyncDir).Id, first.Id);
    EXPECT_NE(LoadOrMakeDeviceId(FSecond.Files.SyncDir).Id, first.Id);
}
