/*
 * Tests text search over GBK book text. FindMatches scans the stored bytes for one or more byte
 * needles and gives each match as a line, a byte offset and a byte length; a match must never
 * start inside a multi-byte character. NeedleOf and NeedlesOf turn a typed query into needles, and
 * StepMatch and FirstMatchFrom move among matches. HighlightsOf and SetHighlights map a match onto
 * laid-out page lines, and TTextSearch runs a search off the calling thread and reports through
 * Finished. The last tests run queries in either Chinese script against a real corpus book and
 * compare the results with Qt's own string search.
 */
#include "app/library/TextSearch.h"

#include "app/model/Pagination.h"
#include "common/CH_Functions.h"
#include "common/Gbk.h"
#include "support/Corpus.h"

#include <QTest>

#include <gtest/gtest.h>

// Matches print as line:offset+length, not as bytes.
static void PrintTo(const TTextMatch& m, std::ostream* os)
{
    *os << m.Line << ':' << m.Offset << '+' << m.Length;
}

namespace
{

TSourceTextPtr Source(const QByteArray& gbk)
{
    // Converts GBK bytes to the working text and shares it, as searches and pages expect a
    // TSourceTextPtr.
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
    // Each case lists the byte offsets on its single line where matches must start, in order.
    const TFindCase& c = GetParam();
    const TSourceTextPtr text = Source(c.Text);
    EXPECT_EQ(Offsets(FindMatches(*text, c.Needle, c.Other)), c.Offsets);
}

// In the first case the only match is the standalone "ab" at byte 7, since each "a" after B0 is a
// trail byte. Letters match in either case. A digit inside a four-byte character never matches.
// "aaaaa" with "aa" gives 0 and 2 because the next match starts after the last one ends. The
// script case finds both forms: the second needle at byte 6, after four bytes of 头发 and two of 与.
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
    // With the cancel flag already set, even a 1 MiB text gives no matches.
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
    // A Current of -1 means no match is chosen yet: forward goes to the first match and backward
    // to the last. Stepping past either end wraps and reports Wrapped.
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
    // An empty list gives index -1 whatever the starting point.
    EXPECT_EQ(StepMatch({}, 0, true).Index, -1);
    EXPECT_EQ(FirstMatchFrom(three, { 0, 1 }), 1);
    EXPECT_EQ(FirstMatchFrom(three, { 1, 1 }), 2);
    EXPECT_EQ(FirstMatchFrom(three, { 1, 2 }), 0);
}

// Pages of text, laid out as the reader lays them out.
struct TLaidOut {
    // Keeps the text the pages were built from, so matches found in it refer to the same lines the
    // pages show.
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
    // The source is taken from the built pages rather than from file, so highlights and matches
    // share one text.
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
    // Each leading blank line moves the match down one source line; 林黛玉 is three two-byte
    // characters, so the match has length 6.
    text += QString(78, u'x') + QStringLiteral("林黛玉来了");
    TLaidOut laid = LayOut(text);
    const std::vector<TTextMatch> matches = FindMatches(*laid.Source, ToGbk(QStringLiteral("林黛玉")));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0], (TTextMatch { c.BlankLinesBefore, 78, 6 }));
    const std::vector<TLineHighlight> pieces = HighlightsOf(laid.Pages, *laid.Source, matches[0]);
    EXPECT_EQ(pieces, c.Expected);

    // SetHighlights writes each piece's start and end into its page line, and an empty list clears
    // them, leaving End at 0.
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
    // The second Start comes before the first can deliver, and only its result may arrive; the
    // extra 50 ms wait gives a late result of the first query time to show up.
    search.Start(text, QStringLiteral("乙丙"), QStringLiteral("甲乙"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.empty(); }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, QStringLiteral("乙丙"));
    // 甲乙 at 0 and 4; 乙丙 at 6 overlaps the second and is left out.
    EXPECT_EQ(delivered[0].second, 2u);
}

// A real book stored in either script, shown converted to the other: while a
// conversion is on, a query in either script finds the places the book holds
// it; without one, only the stored script is found.
enum class TScript { Simplified, Traditional };

struct TBothScriptsCase {
    const char* Name;
    TScript Stored;
    QString Query;
    TSearchScripts Scripts;
    bool Finds;

    friend void PrintTo(const TBothScriptsCase& c, std::ostream* os) { *os << c.Name; }
};

class BothScriptsTest : public testing::TestWithParam<TBothScriptsCase>
{
protected:
    struct TBook {
        QStringList Lines;
        TSourceTextPtr Source;
    };

    static void SetUpTestSuite()
    {
        // Reads the corpus book once for the whole suite, drops a leading byte-order mark and
        // keeps a simplified and a traditional copy.
        QString text = QString::fromUtf8(CorpusText(QStringLiteral("红岩")));
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        const QByteArray simplified = ToGbk(text);
        Books[0] = Book(simplified);
        Books[1] = Book(ToTraditional(simplified));
    }
    static void TearDownTestSuite() { Books[0] = Books[1] = {}; }

    // The lines, split on CRLF, feed Places, and the source is built from the same bytes, so their
    // line numbers agree.
    static TBook Book(const QByteArray& gbk) { return { FromGbk(gbk).split(QStringLiteral("\r\n")), Source(gbk) }; }

    // Where the book's lines hold word, found by Qt's own string search.
    static std::vector<TTextMatch> Places(const QStringList& lines, const QString& word)
    {
        std::vector<TTextMatch> places;
        // Lengths and offsets are GBK byte counts: the offset of a hit is the byte size of the
        // line's text before it.
        const auto length = int32_t(ToGbk(word).size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            for (qsizetype at = lines[i].indexOf(word); at >= 0; at = lines[i].indexOf(word, at + word.size()))
                places.push_back({ int32_t(i), int32_t(ToGbk(lines[i].left(at)).size()), length });
        return places;
    }

    static inline TBook Books[2];
};

TEST_P(BothScriptsTest, FindsTheStoredPlacesOfTheQueryInEitherScript)
{
    const TBothScriptsCase& c = GetParam();
    ASSERT_TRUE(ChineseConversionAvailable()) << ChineseConversionError().toStdString();
    const TBook& book = Books[c.Stored == TScript::Simplified ? 0 : 1];
    // Fewer than 9000 lines means the corpus did not load, not that the search failed.
    ASSERT_GT(book.Lines.size(), 9000) << "the book could not be read";
    // The query as the book stores it.
    const QByteArray typed = ToGbk(c.Query);
    // The query converted to the book's own script is what Places looks for, as the book holds it.
    const QString stored = FromGbk(c.Stored == TScript::Simplified ? ToSimplified(typed) : ToTraditional(typed));
    const std::vector<TTextMatch> places = Places(book.Lines, stored);
    ASSERT_GE(places.size(), 50u) << "the query must be common in the book to prove anything";
    // With Both, the query in any script must find every stored place; with AsTyped, a query in
    // the other script finds nothing.
    const std::vector<TTextMatch> found = FindMatches(*book.Source, NeedlesOf(c.Query, c.Scripts));
    if (c.Finds)
        EXPECT_EQ(found, places);
    else
        EXPECT_TRUE(found.empty()) << found.size();
}

using enum TScript;
using enum TSearchScripts;

INSTANTIATE_TEST_SUITE_P(RedCrag, BothScriptsTest,
    testing::Values(TBothScriptsCase { "TraditionalQueryInSimplifiedBook", Simplified, u"許雲峰"_qs, Both, true },
        TBothScriptsCase { "SimplifiedQueryInTraditionalBook", Traditional, u"特务"_qs, Both, true },
        TBothScriptsCase { "SimplifiedQueryInSimplifiedBook", Simplified, u"特务"_qs, Both, true },
        // The converted book holds the variant 許雲峯: the query typed with 峰 finds it through the same conversion.
        TBothScriptsCase { "TraditionalQueryInTraditionalBook", Traditional, u"許雲峰"_qs, Both, true },
        TBothScriptsCase { "MixedScriptQuery", Simplified, u"许雲峰"_qs, Both, true },
        TBothScriptsCase { "WithoutConversionTheOtherScriptIsNotFound", Simplified, u"許雲峰"_qs, AsTyped, false },
        TBothScriptsCase { "WithoutConversionTheStoredScriptIsFound", Traditional, u"特務"_qs, AsTyped, true }),
    [](const testing::TestParamInfo<TBothScriptsCase>& info) { return std::string(info.param.Name); });

TEST(NeedlesOfTest, EachFormOnceTheTypedFirst)
{
    // Needles come with the typed form first, then the fully simplified and fully traditional
    // forms, each given once.
    EXPECT_EQ(NeedlesOf(u"许云峰"_qs, TSearchScripts::AsTyped), std::vector<QByteArray> { ToGbk(u"许云峰"_qs) });
    EXPECT_EQ(NeedlesOf(u"说話"_qs, TSearchScripts::Both),
        (std::vector<QByteArray> { ToGbk(u"说話"_qs), ToGbk(u"说话"_qs), ToGbk(u"說話"_qs) }));
    // Nothing to convert: one needle.
    EXPECT_EQ(NeedlesOf(u"abc"_qs, TSearchScripts::Both), std::vector<QByteArray> { "abc" });
    EXPECT_TRUE(NeedlesOf(QString(), TSearchScripts::Both).empty());
}

// The search thread is told only that a conversion is on; it finds the
// other script by itself.
TEST(TextSearchTest, ConversionOnFindsTheQueryInTheOtherScript)
{
    TTextSearch search;
    std::vector<TTextMatch> delivered;
    bool done = false;
    // Records the delivered matches and marks the search done, so the wait below can stop.
    QObject::connect(&search, &TTextSearch::Finished, [&](const QString&, const std::vector<TTextMatch>& m) {
        delivered = m;
        done = true;
    });
    const TSourceTextPtr text = Source(ToGbk(u"他的头发很长。頭髮"_qs));
    search.Start(text, u"頭髮"_qs, TSearchScripts::Both);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    // 他的 takes four bytes, so 头发 is found at byte 4; the whole first sentence is 14 bytes, putting
    // 頭髮 at byte 14.
    EXPECT_EQ(delivered, (std::vector<TTextMatch> { { 0, 4, 4 }, { 0, 14, 4 } }));
}

} // namespace
