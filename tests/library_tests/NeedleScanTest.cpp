/*
 * Tests TNeedleScan, which takes byte needles through Add, makes one Run over a text and then
 * returns each needle's hit offsets from Hits. Every result is compared with EveryPlace, a plain
 * repeated indexOf search. The cases cover needles at the ends of the text, overlapping and prefix
 * needles, random pieces of a corpus book, and the limits MinNeedleBytes and MaxHits.
 */
#include "app/library/NeedleScan.h"

#include "common/Gbk.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

// Steps one byte past each hit, so overlapping places count: "aa" in "aaaa" gives 0, 1, 2.
std::vector<qsizetype> EveryPlace(const QByteArray& text, const QByteArray& needle)
{
    std::vector<qsizetype> places;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1))
        places.push_back(at);
    return places;
}

struct TScanCase {
    const char* Name;
    QByteArray Text;
    std::vector<QByteArray> Needles;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TScanCase& c, std::ostream* os)
{
    *os << c.Name;
}

// GBK gives each of these characters two bytes, so this needle repeats one two-byte unit and
// matches again inside two joined copies.
const QByteArray Laugh = ToGbk(QStringLiteral("哈哈哈哈哈哈哈哈哈哈哈哈"));
const QByteArray Sentence = ToGbk(QStringLiteral("铁锁在太原住了几个月"));

class NeedleScanCases : public testing::TestWithParam<TScanCase>
{
};

// In "OneShortOneLong" one needle is a prefix of the other, and both must still be reported.
const TScanCase ScanCases[] = {
    { "AtBothEnds", Sentence + QByteArray(1000, 'x') + Sentence, { Sentence } },
    { "TextIsTheNeedle", Sentence, { Sentence } },
    { "Overlapping", Laugh + Laugh + "x", { Laugh } },
    { "OneShortOneLong", QByteArray(300, 'y') + Sentence + Laugh + Sentence, { Sentence, Sentence + Laugh } },
    { "NotThere", QByteArray(5000, 'z'), { Sentence } },
    { "TextShorterThanNeedle", "abc", { Sentence } },
};

} // namespace

TEST_P(NeedleScanCases, FindsEveryPlaceOfEveryNeedle)
{
    const TScanCase& c = GetParam();
    TNeedleScan scan;
    for (const QByteArray& needle : c.Needles)
        ASSERT_TRUE(scan.Add(needle));
    scan.Run(c.Text);
    for (const QByteArray& needle : c.Needles) {
        const std::vector<qsizetype>* hits = scan.Hits(needle);
        ASSERT_NE(hits, nullptr);
        EXPECT_EQ(*hits, EveryPlace(c.Text, needle)) << needle.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NeedleScanCases, testing::ValuesIn(ScanCases),
    [](const testing::TestParamInfo<TScanCase>& info) { return std::string(info.param.Name); });

// Pieces of a real book, of every length a scan takes, found where a plain
// search finds them; and pieces of it changed by one byte found nowhere.
TEST(NeedleScan, FindsPiecesOfABookWhereAPlainSearchDoes)
{
    const QByteArray text = ToGbk(QString::fromUtf8(CorpusText(QStringLiteral("李家庄的变迁"))));
    ASSERT_GT(text.size(), 100000);
    // A fixed seed makes the needles, and so any failure, the same on every run.
    std::mt19937 random(7);
    std::vector<QByteArray> needles;
    for (int i = 0; i < 60; ++i) {
        // Lengths from MinNeedleBytes to MinNeedleBytes + 39 bytes.
        const qsizetype length = TNeedleScan::MinNeedleBytes + qsizetype(random() % 40);
        // The start lies below size - length, so every needle is a full piece of the text.
        QByteArray needle = text.mid(qsizetype(random() % uint32_t(text.size() - length)), length);
        // One needle in three (i = 0, 3, 6, …) gets its middle byte flipped with 0x55.
        if (i % 3 == 0)
            needle[length / 2] = char(needle[length / 2] ^ 0x55);
        needles.push_back(needle);
    }
    TNeedleScan scan;
    for (const QByteArray& needle : needles)
        scan.Add(needle);
    scan.Run(text);
    for (const QByteArray& needle : needles) {
        const std::vector<qsizetype> expected = EveryPlace(text, needle);
        const std::vector<qsizetype>* hits = scan.Hits(needle);
        // A needle found in more than MaxHits places is expected to give no hit list at all.
        if (expected.size() > TNeedleScan::MaxHits) {
            EXPECT_EQ(hits, nullptr);
            continue;
        }
        ASSERT_NE(hits, nullptr);
        EXPECT_EQ(*hits, expected);
    }
}

TEST(NeedleScan, RefusesShortNeedlesAndGivesUpOnCommonOnes)
{
    TNeedleScan scan;
    const QByteArray common = Sentence.left(TNeedleScan::MinNeedleBytes);
    EXPECT_FALSE(scan.Add(common.left(TNeedleScan::MinNeedleBytes - 1)));
    EXPECT_TRUE(scan.Add(common));
    EXPECT_TRUE(scan.Add(Laugh));
    // The common needle occurs MaxHits + 1 times, one more than the limit, while Laugh appears
    // once at the end.
    scan.Run(common.repeated(qsizetype(TNeedleScan::MaxHits) + 1) + Laugh);
    EXPECT_EQ(scan.Hits(common), nullptr);
    // A needle that Add refused has no entry.
    EXPECT_EQ(scan.Hits(common.left(TNeedleScan::MinNeedleBytes - 1)), nullptr);
    ASSERT_NE(scan.Hits(Laugh), nullptr);
    EXPECT_EQ(scan.Hits(Laugh)->size(), 1u);
}
