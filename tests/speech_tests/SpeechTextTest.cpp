/*
 * Tests how laid-out pages are split into spoken sentences. Books are built from lines of text,
 * turned into GBK and paginated by the program's own code, then walked with NextSentence from a
 * read point until it gives nothing. Each sentence's speech, shown text, per-line byte highlights
 * and source position are checked against worked layouts, including a sentence broken by a page,
 * an over-long sentence and a conversion to traditional script. A corpus test counts how often
 * each character of the first pages is highlighted. SpeakableText is checked on its own against
 * short strings.
 */
#include "app/speech/SpeechText.h"

#include "app/model/PageConversion.h"
#include "app/model/Pagination.h"
#include "common/CH_Functions.h"
#include "common/Gbk.h"
#include "support/Corpus.h"

#include <gtest/gtest.h>

namespace
{

// Pages laid out by the program's own pagination.
struct TBook {
    TTextFile Text;
    TPages Pages;
};

// Decodes the GBK bytes into the book's text and lays them out with a 600-wide, 15-high font; the
// character count that BuildPages reports is not used.
std::unique_ptr<TBook> Lay(const QByteArray& gbk)
{
    auto book = std::make_unique<TBook>();
    book->Text = TextFromGbk(gbk);
    TLineFont font;
    font.Width = 600;
    font.Height = 15;
    int32_t chars = 0;
    BuildPages(book->Pages, book->Text, font, font, 6, chars);
    return book;
}

// Each line is encoded to GBK and ended with CR LF, so n strings give n source lines, and an empty
// string gives a blank line.
std::unique_ptr<TBook> Lay(const QStringList& lines)
{
    QByteArray gbk;
    for (const QString& line : lines)
        gbk += ToGbk(line) + "\r\n";
    return Lay(gbk);
}

// Starts at from (the beginning of the book by default) and follows each sentence's Next point, so
// the result is in reading order. Next is read before the sentence is moved into the vector.
std::vector<TSpokenSentence> AllSentences(const TPages& pages, TReadPoint from = {})
{
    std::vector<TSpokenSentence> sentences;
    while (std::optional<TSpokenSentence> s = NextSentence(pages, from)) {
        from = s->Next;
        sentences.push_back(std::move(*s));
    }
    return sentences;
}

// Start and End are byte offsets into the GBK page line, so End - Start is the length to slice;
// for example, 0 to 14 covers seven two-byte characters.
QString Shown(const TPages& pages, const TLineHighlight& part)
{
    return FromGbk(pages[size_t(part.Page)].Lines.at(part.Line).sliced(part.Start, part.End - part.Start));
}

struct TSplitCase {
    const char* Name;
    QStringList Lines;
    QStringList Speech;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TSplitCase& c, std::ostream* os)
{
    *os << c.Name;
}

class SentenceSplitting : public testing::TestWithParam<TSplitCase>
{
};

// Compares the whole list of speech from the start of the book, so an extra, missing or repeated
// sentence fails as well as a wrong one.
TEST_P(SentenceSplitting, SaysEachSentenceOnceInOrder)
{
    const auto book = Lay(GetParam().Lines);
    QStringList speech;
    for (const TSpokenSentence& s : AllSentences(book->Pages))
        speech.append(s.Speech);
    EXPECT_EQ(speech, GetParam().Speech);
}

// In the expected speech, quotes, book-title marks and separator lines are dropped. A heading and
// a closing ellipsis end with a full stop, a dash becomes a comma, and full-width digits become
// ASCII with their thousands separators removed.
const TSplitCase SplitCases[] = {
    { "HeadingAndParagraph",
        { QStringLiteral("第一章 风起"), QStringLiteral("　　天色已晚。他说：“走吧！”她没有回答……") },
        { QStringLiteral("第一章 风起。"), QStringLiteral("天色已晚。"), QStringLiteral("他说：走吧！"),
            QStringLiteral("她没有回答。") } },
    { "BlankLinesAndSeparatorsSayNothing",
        { QStringLiteral(""), QStringLiteral("＊＊＊"), QStringLiteral("　　"), QStringLiteral("——"),
            QStringLiteral("完") },
        { QStringLiteral("完。") } },
    { "QuestionsExclamationsAndClosingQuotes", { QStringLiteral("“真的吗？！”他问。『是。』") },
        { QStringLiteral("真的吗？！"), QStringLiteral("他问。"), QStringLiteral("是。") } },
    { "AnExclamationQuotedWithinASentence", { QStringLiteral("他听到“火警！”的喊声。“走！”他说。") },
        { QStringLiteral("他听到火警！的喊声。"), QStringLiteral("走！"), QStringLiteral("他说。") } },
    { "NumbersAsNumbers", { QStringLiteral("第１２章　共１，２００，０００元，约3.5倍。") },
        { QStringLiteral("第12章 共1200000元，约3.5倍。") } },
    { "BookTitlesAndDashes", { QStringLiteral("他读《红岩》——一本好书。") },
        { QStringLiteral("他读红岩，一本好书。") } },
};

// gtest takes each case's Name as the test name, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Text, SentenceSplitting, testing::ValuesIn(SplitCases),
    [](const testing::TestParamInfo<TSplitCase>& info) { return std::string(info.param.Name); });

TEST(SpeechText, ASentenceAcrossAPageBreakIsOneSentenceHighlightedOnBothPages)
{
    QStringList lines;
    for (int i = 0; i < 39; ++i)
        lines.append(QStringLiteral("行。"));
    // The long sentence has 37 characters on the first page's last line,
    // after "开头。", and 23 and "句。" on the second page's first line.
    lines.append(QStringLiteral("开头。") + QString(60, u'长') + QStringLiteral("句。后面。"));
    const auto book = Lay(lines);
    ASSERT_GE(book->Pages.size(), 2u);

    const std::vector<TSpokenSentence> sentences = AllSentences(book->Pages, { 0, 39, 0 });
    ASSERT_EQ(sentences.size(), 3u);
    const TSpokenSentence& across = sentences[1];
    EXPECT_EQ(across.Speech, QString(60, u'长') + QStringLiteral("句。"));
    ASSERT_EQ(across.Parts.size(), 2u);
    // Bytes 6 to 80: 开头。 is three two-byte characters (6 bytes), and 37 长 add 74 more.
    EXPECT_EQ(across.Parts[0], (TLineHighlight { 0, 39, 6, 80 }));
    // The rest starts at byte 0 of page 1's first line: 23 长 plus 句。 make 25 characters, or 50
    // bytes.
    EXPECT_EQ(across.Parts[1], (TLineHighlight { 1, 0, 0, 50 }));
    EXPECT_EQ(Shown(book->Pages, across.Parts[1]), QString(23, u'长') + QStringLiteral("句。"));
    EXPECT_EQ(sentences[2].Speech, QStringLiteral("后面。"));
    EXPECT_EQ(sentences[2].Start, (TReadPoint { 1, 0, 50 }));
    EXPECT_EQ(sentences[2].Source, (TLinePos { 130, 39 }));
}

TEST(SpeechText, SpeaksTheScriptThePagesShow)
{
    // The test is skipped, not failed, when the conversion data cannot be loaded.
    if (!ChineseConversionAvailable())
        GTEST_SKIP() << "OpenCC data missing: " << ChineseConversionError().toStdString();
    const auto book = Lay(QStringList { QStringLiteral("她的头发很长。") });
    SetConvertMode(book->Pages, ConvertToTraditional);
    const std::vector<TSpokenSentence> sentences = AllSentences(book->Pages);
    ASSERT_EQ(sentences.size(), 1u);
    EXPECT_EQ(sentences[0].Speech, QStringLiteral("她的頭髮很長。"));
    // Seven characters of two GBK bytes each give a highlight from 0 to 14 on the first line.
    EXPECT_EQ(sentences[0].Parts[0], (TLineHighlight { 0, 0, 0, 14 }));
}

TEST(SpeechText, OverLongSentencesAreCutAfterTheirLastComma)
{
    // Each clause is 50 characters and a comma, which is 51 characters or 102 GBK bytes. The line
    // holds three clauses and 完。.
    const QString clause = QString(50, u'字') + QStringLiteral("，");
    const auto book = Lay(QStringList { clause + clause + clause + QStringLiteral("完。") });
    const std::vector<TSpokenSentence> sentences = AllSentences(book->Pages);
    ASSERT_EQ(sentences.size(), 2u);
    // The first part ends at the second comma and keeps it. The third clause goes with 完。 into the
    // next part, whose source starts at byte 204, the length of two 102-byte clauses.
    EXPECT_EQ(sentences[0].Shown, clause + clause);
    EXPECT_EQ(sentences[1].Shown, clause + QStringLiteral("完。"));
    EXPECT_EQ(sentences[1].Source, (TLinePos { 204, 0 }));
}

TEST(SpeechText, ReadingStartsAtTheSentenceHoldingTheMiddleLine)
{
    // Line 1 of the page begins inside the paragraph's second sentence.
    const auto book = Lay(
        QStringList { QStringLiteral("甲。") + QString(50, u'乙') + QStringLiteral("。丙。"), QStringLiteral("丁。") });
    const TPages& pages = book->Pages;
    EXPECT_EQ(SentenceStartAt(pages, 0, 1), (TReadPoint { 0, 0, 4 }));
    EXPECT_EQ(SentenceStartAt(pages, 0, 0), (TReadPoint { 0, 0, 0 }));
    EXPECT_EQ(SentenceStartAt(pages, 0, 2), (TReadPoint { 0, 2, 0 }));
    EXPECT_EQ(SentenceStartAt(pages, 5, 0), (TReadPoint { 5, 0, 0 })); // no such page: as asked
}

TEST(SpeechText, RealBooksAreReadCompletelyAndNothingTwice)
{
    // Every letter and number shown on the first pages is in exactly one
    // sentence, whatever the book's punctuation and headings.
    for (const QString& name : CorpusBooks()) {
        // The corpus gives UTF-8, which is converted to GBK before layout like the other tests'
        // text.
        const auto book = Lay(ToGbk(QString::fromUtf8(CorpusText(name))));
        const TPages& pages = book->Pages;
        // At most the first four pages are checked. covered holds one count per byte for every
        // line slot of those pages, indexed by page × LinesPerPage + line.
        const int pageCount = std::min<int>(4, int(pages.size()));
        std::vector<std::array<int, MaxLineBytes>> covered(size_t(pageCount) * LinesPerPage);
        for (const TSpokenSentence& s : AllSentences(pages)) {
            // Sentences come in reading order, so the first one that starts past the checked pages
            // ends the walk.
            if (s.Start.Page >= pageCount)
                break;
            // A sentence starting on the last checked page may run onto the next page; the Page
            // test in the inner loop keeps those bytes out of the table.
            for (const TLineHighlight& part : s.Parts)
                for (int b = part.Start; b < part.End && part.Page < pageCount; ++b)
                    ++covered[size_t(part.Page * LinesPerPage + part.Line)][size_t(b)];
        }
        for (int p = 0; p < pageCount; ++p) {
            const TOnePage& page = pages[size_t(p)];
            for (int i = 0; i < page.Lines.count(); ++i) {
                const QByteArrayView line = page.Lines.at(i);
                // The walk steps one character at a time, so only the count at each character's
                // first byte is checked.
                for (int b = 0; b < line.size(); b += GbkCharLength(line, b)) {
                    const QString c = FromGbk(line.sliced(b, GbkCharLength(line, b)));
                    const int times = covered[size_t(p * LinesPerPage + i)][size_t(b)];
                    // Blanks and punctuation on their own have nothing to say.
                    if (!c[0].isLetterOrNumber())
                        EXPECT_LE(times, 1) << name.toStdString() << " page " << p << " line " << i;
                    else
                        EXPECT_EQ(times, 1) << name.toStdString() << " page " << p << " line " << i << " byte " << b
                                            << ": " << FromGbk(line).toStdString();
                }
            }
        }
    }
}

struct TSpeakableCase {
    const char* Name;
    QString Shown;
    QString Speech;
};

void PrintTo(const TSpeakableCase& c, std::ostream* os)
{
    *os << c.Name;
}

class Speakable : public testing::TestWithParam<TSpeakableCase>
{
};

TEST_P(Speakable, IsWhatAnEngineShouldHear)
{
    // SpeakableText works on a string alone, without pages.
    EXPECT_EQ(SpeakableText(GetParam().Shown), GetParam().Speech);
}

// 1,234 loses its comma, but 12,34 keeps it because the digits after the comma are not a group of
// three. A string of only symbols and blanks gives an empty result.
const TSpeakableCase SpeakableCases[] = {
    { "FullWidthDigitsAndLetters", QStringLiteral("ＡＢｃ１２３"), QStringLiteral("ABc123") },
    { "ThousandsSeparators", QStringLiteral("1,234人与12,34人"), QStringLiteral("1234人与12,34人") },
    { "QuotesAndBrackets", QStringLiteral("“【注】（一）”"), QStringLiteral("注一") },
    { "DecorationIsASpace", QStringLiteral("上卷★下卷"), QStringLiteral("上卷 下卷") },
    { "EllipsisWithinIsAComma", QStringLiteral("我……我不知道"), QStringLiteral("我，我不知道") },
    { "EllipsisAtTheEndIsAFullStop", QStringLiteral("我不知道……”"), QStringLiteral("我不知道。") },
    { "OnlySymbols", QStringLiteral("※※　……"), QString() },
    { "SpacesCollapse", QStringLiteral("  第一回\u3000\u3000开篇  "), QStringLiteral("第一回 开篇") },
};

INSTANTIATE_TEST_SUITE_P(Text, Speakable, testing::ValuesIn(SpeakableCases),
    [](const testing::TestParamInfo<TSpeakableCase>& info) { return std::string(info.param.Name); });

} // namespace
