#include "app/library/TextSearch.h"

#include "app/model/Pagination.h"
#include "common/Gbk.h"

#include <QTest>

#include <gtest/gtest.h>

namespace
{

TSourceTextPtr Source(const QByteArray& gbk)
{
    return std::make_shared<const TSourceText>(TextFromGbk(gbk).Text);
}

std::vector<int32_t> Offsets(const std::vector<TTextMatch>& matches)
{
    std::vector<int32_t> offsets;
    for (const TTextMatch& m : matches)
        offsets.push_back(m.Offset);
    return offsets;
}

struct TFindCase {
    const char* Name;
    QByteArray Text; // one line, working form
    QByteArray Needle;
    QByteArray Other;
    std::vector<int32_t> Offsets;

    friend void PrintTo(const TFindCase& c, std::ostream* os) { *os << c.Name; }
};

class FindMatchesTest : public testing::TestWithParam<TFindCase>
{
};

TEST_P(FindMatchesTest, FindsAlignedMatchesOnly)
{
    const TFindCase& c = GetParam();
    const TSourceTextPtr text = Source(c.Text);
    EXPECT_EQ(Offsets(FindMatches(*text, c.Needle, c.Other)), c.Offsets);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindMatchesTest,
    testing::Values(
        // B0 61 and B0 41: double-byte characters whose trail bytes are "a" and "A".
        TFindCase { "TrailByteLetterNeverStartsAMatch",
            "\xB0"
            "ab\xB0"
            "Ab ab",
            "ab", {}, { 7 } },
        TFindCase { "TrailByteLetterDoesNotFoldIntoTheNeedle",
            "\xB0"
            "a\xB0"
            "A",
            "\xB0"
            "a",
            {}, { 0 } },
        TFindCase { "AsciiLettersInEitherCase", "Hello hello HELLO hELLo", "hello", {}, { 0, 6, 12, 18 } },
        TFindCase { "LettersOnlyNeedleWithOneCaseAbsent", "xxxxQxxxqxx", "Q", {}, { 4, 8 } },
        TFindCase { "FourByteCharacterDigitsAreNoMatch",
            "\x81\x35\x81\x35"
            "5",
            "5", {}, { 4 } },
        TFindCase { "DigitAfterFourByteCharacter",
            "\x81\x30\x81\x30"
            "12\x81\x31\x81\x31",
            "12", {}, { 4 } },
        TFindCase { "MatchesDoNotOverlap", "aaaaa", "aa", {}, { 0, 2 } },
        TFindCase { "OtherScriptFoundToo", ToGbk(QStringLiteral("头发与頭髮")), ToGbk(QStringLiteral("头发")),
            ToGbk(QStringLiteral("頭髮")), { 0, 6 } },
        TFindCase { "NoMatch", ToGbk(QStringLiteral("林黛玉进贾府")), ToGbk(QStringLiteral("宝钗")), {}, {} }),
    [](const testing::TestParamInfo<TFindCase>& info) { return std::string(info.param.Name); });

TEST(FindMatchesTest, MatchesKnowTheirSourceLine)
{
    const TSourceTextPtr text = Source(ToGbk(QStringLiteral("甲乙\r\n\r\n丙甲乙\n甲")));
    const std::vector<TTextMatch> matches = FindMatches(*text, ToGbk(QStringLiteral("甲")));
    EXPECT_EQ(matches, (std::vector<TTextMatch> { { 0, 0, 2 }, { 2, 2, 2 }, { 3, 0, 2 } }));
}

TEST(FindMatchesTest, CancelledSearchStopsEarly)
{
    const TSourceTextPtr text = Source(QByteArray(1 << 20, 'a'));
    std::atomic<bool> cancel { true };
    EXPECT_TRUE(FindMatches(*text, "a", {}, &cancel).empty());
}

TEST(NeedleOfTest, QueryIsTheWorkingFormOfItsCharacters)
{
    // A character code page 936 lacks takes its four bytes, never "?".
    EXPECT_EQ(NeedleOf(QStringLiteral("😀")), ToGbk(QStringLiteral("😀")));
    EXPECT_EQ(NeedleOf(QStringLiteral("😀")).size(), 4);
    EXPECT_TRUE(NeedleOf(QString(QChar(0xD800))).isEmpty()); // a lone surrogate is no character
    EXPECT_TRUE(NeedleOf(QString()).isEmpty());
    EXPECT_EQ(NeedleOf(QStringLiteral("甲a")), ToGbk(QStringLiteral("甲a")));
}

TEST(StepMatchTest, NextAndPreviousWrapAround)
{
    const std::vector<TTextMatch> three { { 0, 0, 1 }, { 1, 0, 1 }, { 2, 0, 1 } };
    const struct {
        int Current;
        bool Forward;
        int Index;
        bool Wrapped;
    } cases[] = {
        { -1, true, 0, false },
        { -1, false, 2, false },
        { 0, true, 1, false },
        { 2, true, 0, true },
        { 0, false, 2, true },
        { 1, false, 0, false },
    };
    for (const auto& c : cases) {
        const TMatchStep step = StepMatch(three, c.Current, c.Forward);
        EXPECT_EQ(step.Index, c.Index) << c.Current << c.Forward;
        EXPECT_EQ(step.Wrapped, c.Wrapped) << c.Current << c.Forward;
    }
    EXPECT_EQ(StepMatch({}, 0, true).Index, -1);
    EXPECT_EQ(FirstMatchFrom(three, { 0, 1 }), 1);
    EXPECT_EQ(FirstMatchFrom(three, { 1, 1 }), 2);
    EXPECT_EQ(FirstMatchFrom(three, { 1, 2 }), 0);
}

// Pages of text, laid out as the reader lays them out.
struct TLaidOut {
    TSourceTextPtr Source;
    TPages Pages;
};

TLaidOut LayOut(const QString& text)
{
    TLaidOut laid;
    TTextFile file = TextFromGbk(ToGbk(text));
    TLineFont font;
    int32_t chars = 0;
    BuildPages(laid.Pages, file, font, font, 0, chars);
    laid.Source = laid.Pages.Source();
    return laid;
}

struct TWrapCase {
    const char* Name;
    int BlankLinesBefore;
    std::vector<TLineHighlight> Expected;

    friend void PrintTo(const TWrapCase& c, std::ostream* os) { *os << c.Name; }
};

class HighlightWrapTest : public testing::TestWithParam<TWrapCase>
{
};

TEST_P(HighlightWrapTest, MatchAcrossAWrapLightsBothLines)
{
    const TWrapCase& c = GetParam();
    // 78 letters and then 林黛玉: 林 ends the first display line, 黛玉 begin the second.
    QString text;
    for (int i = 0; i < c.BlankLinesBefore; ++i)
        text += QStringLiteral("\n");
    text += QString(78, u'x') + QStringLiteral("林黛玉来了");
    TLaidOut laid = LayOut(text);
    const std::vector<TTextMatch> matches = FindMatches(*laid.Source, ToGbk(QStringLiteral("林黛玉")));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0], (TTextMatch { c.BlankLinesBefore, 78, 6 }));
    const std::vector<TLineHighlight> pieces = HighlightsOf(laid.Pages, *laid.Source, matches[0]);
    EXPECT_EQ(pieces, c.Expected);

    SetHighlights(laid.Pages, pieces);
    for (const TLineHighlight& h : c.Expected) {
        EXPECT_EQ(laid.Pages[size_t(h.Page)].HiStart[size_t(h.Line)], h.Start);
        EXPECT_EQ(laid.Pages[size_t(h.Page)].HiEnd[size_t(h.Line)], h.End);
    }
    SetHighlights(laid.Pages, {});
    for (const TLineHighlight& h : c.Expected)
        EXPECT_EQ(laid.Pages[size_t(h.Page)].HiEnd[size_t(h.Line)], 0);
}

INSTANTIATE_TEST_SUITE_P(Wraps, HighlightWrapTest,
    testing::Values(TWrapCase { "WithinAPage", 0, { { 0, 0, 78, 80 }, { 0, 1, 0, 4 } } },
        TWrapCase { "AcrossAPageEnd", 39, { { 0, 39, 78, 80 }, { 1, 0, 0, 4 } } }),
    [](const testing::TestParamInfo<TWrapCase>& info) { return std::string(info.param.Name); });

TEST(HighlightTest, MatchWithinOneLineLightsItsBytes)
{
    TLaidOut laid = LayOut(QStringLiteral("ab\n甲乙丙丁"));
    const std::vector<TTextMatch> matches = FindMatches(*laid.Source, ToGbk(QStringLiteral("乙丙")));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(HighlightsOf(laid.Pages, *laid.Source, matches[0]), (std::vector<TLineHighlight> { { 0, 1, 2, 6 } }));
}

TEST(TextSearchTest, NewQueryCancelsTheOldOne)
{
    TTextSearch search;
    std::vector<std::pair<QString, size_t>> delivered;
    QObject::connect(&search, &TTextSearch::Finished,
        [&](const QString& query, const std::vector<TTextMatch>& m) { delivered.emplace_back(query, m.size()); });
    const TSourceTextPtr text = Source(ToGbk(QStringLiteral("甲乙甲乙丙")));
    search.Start(text, QStringLiteral("甲"));
    search.Start(text, QStringLiteral("乙丙"), QStringLiteral("甲乙"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, QStringLiteral("乙丙"));
    // 甲乙 at 0 and 4; 乙丙 at 6 overlaps the second and is left out.
    EXPECT_EQ(delivered[0].second, 2u);
}

} // namespace
