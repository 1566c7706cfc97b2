/*
 * Tests the sync event layer: the hybrid clock that orders events, the per-device text file that
 * carries a log of events, merging logs from several devices into one state per book, and diffing
 * two book states into changes. Device files are built by hand from Header and tab-separated lines
 * so that malformed input can be fed to ParseDeviceFile, which gives either a log or a non-empty
 * error. Merges are run with the logs in both orders to show that the result does not depend on
 * order.
 */
#include "app/library/SyncEvents.h"

#include <gtest/gtest.h>

namespace
{

// 32 upper-case hex digits, the key form the parser accepts; its lower-case copy is refused in the
// cases below.
const QString KeyA = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
// ParseDeviceFile is given the device id it expects, and a header naming the other id is refused.
const QString DevA = QStringLiteral("aaaaaaaaaaaaaaaa");
const QString DevB = QStringLiteral("bbbbbbbbbbbbbbbb");
// A fixed millisecond time passed to the parser as its current clock, so the check for events too
// far ahead gives the same result on every run.
constexpr qint64 Now = 1'800'000'000'000;

// Builds the first line every device file must start with, naming the device; a file holding only
// this line parses as an empty log.
QByteArray Header(const QString& device = DevA)
{
    return "QUILLMERE-SYNC 1 " + device.toLatin1() + '\n';
}

struct TParseCase {
    const char* Name;
    QByteArray Bytes;
    bool Accepted;
};

void PrintTo(const TParseCase& c, std::ostream* os)
{
    *os << c.Name;
}

class DeviceFileParse : public ::testing::TestWithParam<TParseCase>
{
};

} // namespace

TEST(SyncClock, OrdersEventsWhenTheWallClockStandsStillOrGoesBack)
{
    // Ticking twice at the same wall time, then at an earlier one, must still give increasing
    // stamps, and after Observe of a stamp from another machine the next tick must pass it.
    THybridClock clock;
    const THlc a = clock.Tick(1000);
    const THlc b = clock.Tick(1000);
    const THlc c = clock.Tick(900); // the clock was set back
    clock.Observe({ 5000, 3 }); // another machine is ahead
    const THlc d = clock.Tick(1200);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
    // d follows the observed stamp { 5000, 3 } even though its wall time, 1200, is far behind.
    EXPECT_GT(d, (THlc { 5000, 3 }));
}

TEST(SyncDeviceFile, RoundTripsEveryFieldWithAwkwardText)
{
    TSyncLog log(DevA);
    THybridClock clock;
    // Values holding slashes, bars, tabs, newlines, percent signs and '=' check that formatting
    // escapes them and parsing restores them exactly.
    log.Record(clock, Now, TSyncField::Place, KeyA, {}, QStringLiteral("12/345|7|99999"));
    log.Record(clock, Now, TSyncField::Mark, KeyA, QStringLiteral("0/40"), QStringLiteral("1"));
    log.Record(clock, Now, TSyncField::Encoding, KeyA, {}, QStringLiteral("GB18030"));
    log.Record(clock, Now, TSyncField::Chapter, KeyA, {}, QStringLiteral("第一章\t%0A\n|="));
    const TDeviceFileParse parsed = ParseDeviceFile(FormatDeviceFile(log), DevA, Now);
    ASSERT_TRUE(parsed.Log) << parsed.Error.toStdString();
    EXPECT_EQ(parsed.Log->Events(), log.Events());
    // Four Record calls were made, so the parsed log's last sequence number is 4.
    EXPECT_EQ(parsed.Log->LastSeq(), 4);
}

TEST_P(DeviceFileParse, AcceptsOnlyWholeWellFormedFiles)
{
    // A case must give a log exactly when it is marked Accepted, and every refusal must carry an
    // error text.
    const TDeviceFileParse parsed = ParseDeviceFile(GetParam().Bytes, DevA, Now);
    EXPECT_EQ(parsed.Log.has_value(), GetParam().Accepted) << parsed.Error.toStdString();
    if (!GetParam().Accepted)
        EXPECT_FALSE(parsed.Error.isEmpty());
}

// Event lines hold seven tab-separated fields: three numbers, a field letter, the book key, an
// item and an escaped value. The cases refuse a wrong device, foreign content, a lower-case key,
// an unknown field letter, a line in page of 40, a mark whose item is not a position, a negative
// or overflowing number, an unknown encoding, bad UTF-8, a short line, an embedded NUL (given by
// explicit length 6) and a chapter value one byte over MaxSyncChapterValueBytes.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceFileParse,
    ::testing::Values(TParseCase { "Empty", QByteArray(), false }, TParseCase { "HeaderOnly", Header(), true },
        TParseCase { "OtherDevice", Header(DevB), false }, TParseCase { "NotOurs", "<html>404</html>", false },
        TParseCase { "GoodPlace", Header() + "1\t5\t0\tP\t" + KeyA.toLatin1() + "\t\t12%2F3%7C0%7C10\n", true },
        TParseCase { "LowerCaseKey", Header() + "1\t5\t0\tP\t" + KeyA.toLower().toLatin1() + "\t\t%7C0%7C1\n", false },
        TParseCase { "UnknownField", Header() + "1\t5\t0\tX\t" + KeyA.toLatin1() + "\t\t\n", false },
        TParseCase { "LineInPageTooBig", Header() + "1\t5\t0\tP\t" + KeyA.toLatin1() + "\t\t%7C40%7C1\n", false },
        TParseCase { "MarkWithoutPosition", Header() + "1\t5\t0\tM\t" + KeyA.toLatin1() + "\tabc\t1\n", false },
        TParseCase { "NegativeCounter", Header() + "-1\t5\t0\tE\t" + KeyA.toLatin1() + "\t\tGBK\n", false },
        TParseCase {
            "HugeNumber", Header() + "1\t99999999999999999999\t0\tE\t" + KeyA.toLatin1() + "\t\tGBK\n", false },
        TParseCase { "UnknownEncoding", Header() + "1\t5\t0\tE\t" + KeyA.toLatin1() + "\t\tEBCDIC\n", false },
        TParseCase { "BadUtf8", Header() + "1\t5\t0\tC\t" + KeyA.toLatin1() + "\t\t%FF%FE\n", false },
        TParseCase { "ShortLine", Header() + "1\t5\t0\tE\n", false },
        TParseCase { "NulInLine", Header() + QByteArray("1\t5\0\t0", 6) + "\n", false },
        TParseCase { "LongChapter",
            Header() + "1\t5\t0\tC\t" + KeyA.toLatin1() + "\t\t" + QByteArray(MaxSyncChapterValueBytes + 1, 'x') + "\n",
            false }),
    [](const ::testing::TestParamInfo<TParseCase>& info) { return std::string(info.param.Name); });

TEST(SyncDeviceFile, IgnoresEventsFarAheadOfTheClockAndRejectsOversizedFiles)
{
    // The first event is stamped one millisecond beyond MaxSyncClockLeadMs ahead of Now, and the
    // second is stamped at Now.
    const QByteArray future = Header() + "1\t" + QByteArray::number(Now + MaxSyncClockLeadMs + 1) + "\t0\tE\t"
        + KeyA.toLatin1() + "\t\tGBK\n2\t" + QByteArray::number(Now) + "\t0\tE\t" + KeyA.toLatin1() + "\t\tBig5\n";
    const TDeviceFileParse parsed = ParseDeviceFile(future, DevA, Now);
    // The event too far ahead is dropped while the file as a whole is still accepted, leaving only
    // the Big5 event.
    ASSERT_TRUE(parsed.Log);
    ASSERT_EQ(parsed.Log->Events().size(), 1u);
    EXPECT_EQ(parsed.Log->Events()[0].Value, QStringLiteral("Big5"));

    QByteArray huge = Header();
    // Padding with newlines makes the file one byte over MaxSyncDeviceFileBytes, so only its size
    // can be the reason the file is refused.
    huge.resize(MaxSyncDeviceFileBytes + 1, '\n');
    EXPECT_FALSE(ParseDeviceFile(huge, DevA, Now).Log);
}

TEST(SyncMerge, LatestMoveWinsEvenBackwardsAndMarksFollowTheirLastEvent)
{
    TSyncLog a(DevA);
    TSyncLog b(DevB);
    THybridClock clockA;
    THybridClock clockB;
    // A reads far, then B goes back to re-read: B's move is later, so it wins.
    a.Record(clockA, 1000, TSyncField::Place, KeyA, {}, QStringLiteral("0/900|3|100"));
    b.Record(clockB, 2000, TSyncField::Place, KeyA, {}, QStringLiteral("0/40|5|100"));
    // A marks a page, B removes it later; B marks one, A removes it earlier.
    a.Record(clockA, 1100, TSyncField::Mark, KeyA, QStringLiteral("0/80"), QStringLiteral("1"));
    b.Record(clockB, 2100, TSyncField::Mark, KeyA, QStringLiteral("0/80"), QStringLiteral("0"));
    a.Record(clockA, 1200, TSyncField::Mark, KeyA, QStringLiteral("0/120"), QStringLiteral("0"));
    b.Record(clockB, 2200, TSyncField::Mark, KeyA, QStringLiteral("0/120"), QStringLiteral("1"));
    a.Record(clockA, 1300, TSyncField::Mark, KeyA, QStringLiteral("0/10"), QStringLiteral("1"));
    // A's encoding at 3000 is later than B's at 2500, so Big5 wins even though B made the later
    // move.
    a.Record(clockA, 3000, TSyncField::Encoding, KeyA, {}, QStringLiteral("Big5"));
    b.Record(clockB, 2500, TSyncField::Encoding, KeyA, {}, QStringLiteral("GBK"));

    // Merging in both log orders must give the same book. The place is B's, stamped 2000, even
    // though it is earlier in the text. 0/80, added at 1100 and removed at 2100, is gone. 0/120,
    // removed at 1200 and added at 2200, stays. 0/10 was only ever added.
    for (const auto& order : { std::vector<const TSyncLog*> { &a, &b }, std::vector<const TSyncLog*> { &b, &a } }) {
        const TSyncBook book = MergeSyncLogs(order).value(KeyA);
        EXPECT_EQ(book.Point, QStringLiteral("0/40"));
        EXPECT_EQ(book.LineInPage, 5);
        EXPECT_EQ(book.Marks, (QStringList { QStringLiteral("0/10"), QStringLiteral("0/120") }));
        EXPECT_EQ(book.Encoding, QStringLiteral("Big5"));
    }
}

TEST(SyncMerge, DiffTurnsOneBookIntoTheOther)
{
    // Diffing from an empty book records before at time 1, then the diff from before to after is
    // recorded at time 2, so merging the one log must rebuild after exactly.
    TSyncBook before { QStringLiteral("0/40"), 2, 10, { QStringLiteral("0/0"), QStringLiteral("5/40") }, {}, {} };
    TSyncBook after { QStringLiteral("0/80"), 2, 10, { QStringLiteral("5/40"), QStringLiteral("0/120") },
        QStringLiteral("GBK"), QStringLiteral("x") };
    TSyncLog log(DevA);
    THybridClock clock;
    for (const TSyncChange& change : DiffSyncBook({}, before))
        log.Record(clock, 1, change.Field, KeyA, change.Item, change.Value);
    for (const TSyncChange& change : DiffSyncBook(before, after))
        log.Record(clock, 2, change.Field, KeyA, change.Item, change.Value);
    EXPECT_EQ(MergeSyncLogs({ &log }).value(KeyA), after);
    // A book diffed against itself yields no changes at all.
    EXPECT_TRUE(DiffSyncBook(after, after).empty());
}
