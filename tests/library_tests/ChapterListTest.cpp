/*
 * Tests chapter detection on small books built in memory, plus one real corpus book. Book puts
 * three prose paragraphs after each heading line and adds '='-marked lines bare; all lines end in
 * CR LF. The text goes to GBK and back through TextFromGbk before DetectChapters reads it, and
 * Titles turns the headings found back into title strings for comparison. A parameterised table
 * covers heading styles that must be listed and body lines that only look like headings. Separate
 * tests cover essay collections, contents blocks, volume levels, the rule choices offered, finding
 * a heading's page, cancellation and a leading U+FEFF signature.
 */
#include "app/library/ChapterList.h"
#include "Corpus.h"

#include "app/model/Pagination.h"
#include "common/Gbk.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// Three different prose paragraphs, each opening with two full-width spaces. Book puts all three
// after every heading, so each heading is followed by body text.
const QString Body
    = QStringLiteral("　　山门外的石阶上落满了松针，少年背着剑一步一步往上走，走到半山腰时回头望了一眼。");
const QString Body2
    = QStringLiteral("　　师父说过，江湖路远，切莫回头。他记得这句话，却总也做不到，于是又回头看了看。");
const QString Body3
    = QStringLiteral("　　山风吹过竹林，沙沙作响。远处的钟声一下一下传来，像是在催他快些赶路，莫误了时辰。");

// A book of the given headings, each followed by two paragraphs; a line
// that starts with "=" is body text put in as it is.
TSourceTextPtr Book(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        if (line.startsWith(u'='))
            text += line.mid(1) + QStringLiteral("\r\n");
        else
            text += line + QStringLiteral("\r\n") + Body + QStringLiteral("\r\n") + Body2 + QStringLiteral("\r\n")
                + Body3 + QStringLiteral("\r\n");
    }
    // The QString is made into GBK bytes and read back with TextFromGbk, and the TSourceText is
    // built from that result. The const shared pointer lets callers only read the book.
    return std::make_shared<const TSourceText>(TextFromGbk(ToGbk(text)).Text);
}

// Takes each heading's title from its source line with HeadingTitle, so comparisons are on titles
// in the order of the headings vector, not on line numbers.
QStringList Titles(const TSourceText& text, const std::vector<TChapterHeading>& headings)
{
    QStringList titles;
    for (const TChapterHeading& heading : headings)
        titles << HeadingTitle(text, heading.Line);
    return titles;
}

// Name is used both as the gtest test name and by PrintTo in failure output. Lines is handed to
// Book, and Expected lists, in order, the titles the detected rules must give.
struct TChapterCase {
    const char* Name;
    QStringList Lines;
    QStringList Expected;

    friend void PrintTo(const TChapterCase& c, std::ostream* os) { *os << c.Name; }
};

class ChapterFixtureTest : public testing::TestWithParam<TChapterCase>
{
};

TEST_P(ChapterFixtureTest, DetectsTheBooksHeadings)
{
    const TChapterCase& c = GetParam();
    const TSourceTextPtr book = Book(c.Lines);
    // Only the headings HeadingsOf gives for the rules in scan.Detected are compared.
    const TChapterScan scan = DetectChapters(*book);
    EXPECT_EQ(Titles(*book, HeadingsOf(scan, scan.Detected)), c.Expected);
}

// A '=' body line with heading-like words (第三回合, 第一次) inside prose. Being marked, it gets no
// paragraphs after it.
const QString Padding = QStringLiteral("=　　他第三回合就输了，第一次输得这样干脆。");

// In HeadingRepeatedAboveItsText each bare copy sits right above its real heading, and only one of
// each pair may be listed. RunningHeaderSetAside and QuotedArticlesSetAside expect a repeated
// volume line, and a 第N章 block inside 第N章 chapters, to be left out. OneOddHeadingKeepsTheList
// expects a lone "Chapter 9" dropped while the 第N章 headings stay. NoHeadings and
// MentionsInProseMakeNoList expect no list at all.
INSTANTIATE_TEST_SUITE_P(Books, ChapterFixtureTest,
    testing::Values(
        TChapterCase { "MixedNumerals",
            { QStringLiteral("第一章 出山"), QStringLiteral("第2章 下山"), QStringLiteral("第三章拜师"),
                QStringLiteral("第４章　学艺"), QStringLiteral("第 5 章 出师"), QStringLiteral("第十二章 完") },
            { QStringLiteral("第一章 出山"), QStringLiteral("第2章 下山"), QStringLiteral("第三章拜师"),
                QStringLiteral("第４章　学艺"), QStringLiteral("第 5 章 出师"), QStringLiteral("第十二章 完") } },
        TChapterCase { "LiangAndLingCircle",
            { QStringLiteral("第一百九十九章 风"), QStringLiteral("第两百章 雨"), QStringLiteral("第二〇一章 雷"),
                QStringLiteral("第两百零二章 电") },
            { QStringLiteral("第一百九十九章 风"), QStringLiteral("第两百章 雨"), QStringLiteral("第二〇一章 雷"),
                QStringLiteral("第两百零二章 电") } },
        TChapterCase { "MissingChapterNumber",
            { QStringLiteral("第1章 甲"), QStringLiteral("第2章 乙"), QStringLiteral("第4章 丁"),
                QStringLiteral("第5章 戊"), QStringLiteral("第6章 己") },
            { QStringLiteral("第1章 甲"), QStringLiteral("第2章 乙"), QStringLiteral("第4章 丁"),
                QStringLiteral("第5章 戊"), QStringLiteral("第6章 己") } },
        TChapterCase { "PrologueAndExtras",
            { QStringLiteral("序章 缘起"), QStringLiteral("第一章 春"), QStringLiteral("第二章 夏"),
                QStringLiteral("第三章 秋"), QStringLiteral("番外一 小记"), QStringLiteral("番外：后日谈"),
                QStringLiteral("=后记得他说过的话，她笑了") },
            { QStringLiteral("序章 缘起"), QStringLiteral("第一章 春"), QStringLiteral("第二章 夏"),
                QStringLiteral("第三章 秋"), QStringLiteral("番外一 小记"), QStringLiteral("番外：后日谈") } },
        TChapterCase { "ChapterWordOnly",
            { QStringLiteral("Chapter 1"), QStringLiteral("CHAPTER 2 The Road"), QStringLiteral("Chapter 3: Home") },
            { QStringLiteral("Chapter 1"), QStringLiteral("CHAPTER 2 The Road"), QStringLiteral("Chapter 3: Home") } },
        TChapterCase { "VolumesWithChapters",
            { QStringLiteral("第一卷 风起"), QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"),
                QStringLiteral("第二卷 云涌"), QStringLiteral("第一章 丙"), QStringLiteral("第二章 丁") },
            { QStringLiteral("第一卷 风起"), QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"),
                QStringLiteral("第二卷 云涌"), QStringLiteral("第一章 丙"), QStringLiteral("第二章 丁") } },
        TChapterCase { "HeadingRepeatedAboveItsText",
            { QStringLiteral("=第一章 风起"), QStringLiteral("第一章 风起"), QStringLiteral("=第二章 云涌"),
                QStringLiteral("第二章 云涌"), QStringLiteral("=第三章 雷动"), QStringLiteral("第三章 雷动") },
            { QStringLiteral("第一章 风起"), QStringLiteral("第二章 云涌"), QStringLiteral("第三章 雷动") } },
        TChapterCase { "PartsOverBareNumerals",
            { QStringLiteral("第一部 春"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                QStringLiteral("第二部 夏"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                QStringLiteral("第三部 秋"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三") },
            { QStringLiteral("第一部 春"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                QStringLiteral("第二部 夏"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                QStringLiteral("第三部 秋"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三") } },
        TChapterCase { "VolumeTitles",
            { QStringLiteral("卷一 江湖"), QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"),
                QStringLiteral("卷二 庙堂"), QStringLiteral("第三章 丙"), QStringLiteral("第四章 丁") },
            { QStringLiteral("卷一 江湖"), QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"),
                QStringLiteral("卷二 庙堂"), QStringLiteral("第三章 丙"), QStringLiteral("第四章 丁") } },
        TChapterCase { "NoHeadings",
            { QStringLiteral("=　　第一次见面"), QStringLiteral("=第三回合就输了"), QStringLiteral("=卷起袖子"),
                Padding, QStringLiteral("=第二部分") },
            {} },
        TChapterCase { "BodyTextLikeHeadings",
            { QStringLiteral("第一回 宴桃园豪杰三结义"), QStringLiteral("=第三回合就输了"),
                QStringLiteral("=他第三回合就输了"), QStringLiteral("=第一次"), QStringLiteral("第二回 张翼德怒鞭督邮"),
                Padding, QStringLiteral("第三回 议温明董卓叱丁原") },
            { QStringLiteral("第一回 宴桃园豪杰三结义"), QStringLiteral("第二回 张翼德怒鞭督邮"),
                QStringLiteral("第三回 议温明董卓叱丁原") } },
        TChapterCase { "NumberedListStyles",
            { QStringLiteral("001、出山"), QStringLiteral("002、下山"), QStringLiteral("003、拜师"),
                QStringLiteral("004、学艺") },
            { QStringLiteral("001、出山"), QStringLiteral("002、下山"), QStringLiteral("003、拜师"),
                QStringLiteral("004、学艺") } },
        TChapterCase { "HanziList",
            { QStringLiteral("一、出山"), QStringLiteral("二、下山"), QStringLiteral("三、拜师"),
                QStringLiteral("四、学艺") },
            { QStringLiteral("一、出山"), QStringLiteral("二、下山"), QStringLiteral("三、拜师"),
                QStringLiteral("四、学艺") } },
        TChapterCase { "BareNumerals",
            { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四") },
            { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四") } },
        TChapterCase { "Marked",
            { QStringLiteral("☆、出山"), QStringLiteral("☆、下山"), QStringLiteral("☆、拜师"),
                QStringLiteral("☆、学艺") },
            { QStringLiteral("☆、出山"), QStringLiteral("☆、下山"), QStringLiteral("☆、拜师"),
                QStringLiteral("☆、学艺") } },
        TChapterCase { "NumberAfterTitle",
            { QStringLiteral("出山（1）"), QStringLiteral("出山（2）"), QStringLiteral("下山（3）"),
                QStringLiteral("拜师（4）") },
            { QStringLiteral("出山（1）"), QStringLiteral("出山（2）"), QStringLiteral("下山（3）"),
                QStringLiteral("拜师（4）") } },
        TChapterCase { "PrefixBeforeTheNumber",
            { QStringLiteral("上卷 第一回　灵根育孕源流出"), QStringLiteral("第二回　悟彻菩提真妙理"),
                QStringLiteral("第三回　四海千山皆拱伏") },
            { QStringLiteral("上卷 第一回　灵根育孕源流出"), QStringLiteral("第二回　悟彻菩提真妙理"),
                QStringLiteral("第三回　四海千山皆拱伏") } },
        TChapterCase { "MentionsInProseMakeNoList",
            { Padding, QStringLiteral("=第三章"), Padding, QStringLiteral("=第十章写完了"), Padding,
                QStringLiteral("=Chapter 3 is missing"), Padding, QStringLiteral("=第三章讲的是什么"), Padding,
                QStringLiteral("=第三章"), Padding, QStringLiteral("=第十章写完了"), Padding,
                QStringLiteral("=第三章讲的是什么"), Padding },
            {} },
        TChapterCase { "RunningHeaderSetAside",
            { QStringLiteral("第一章 甲"), QStringLiteral("=第一卷 风云际会"), QStringLiteral("第二章 乙"),
                QStringLiteral("=第一卷 风云际会"), QStringLiteral("第三章 丙"), QStringLiteral("=第一卷 风云际会"),
                QStringLiteral("第四章 丁"), QStringLiteral("=第一卷 风云际会") },
            { QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"), QStringLiteral("第三章 丙"),
                QStringLiteral("第四章 丁") } },
        TChapterCase { "QuotedArticlesSetAside",
            { QStringLiteral("第1章 甲"), QStringLiteral("第2章 乙"), QStringLiteral("第3章 丙"),
                QStringLiteral("=第一章　总则"), QStringLiteral("=第二章　会员"), QStringLiteral("=第三章　附则"),
                QStringLiteral("第4章 丁"), QStringLiteral("第5章 戊"), QStringLiteral("第6章 己") },
            { QStringLiteral("第1章 甲"), QStringLiteral("第2章 乙"), QStringLiteral("第3章 丙"),
                QStringLiteral("第4章 丁"), QStringLiteral("第5章 戊"), QStringLiteral("第6章 己") } },
        TChapterCase { "OneOddHeadingKeepsTheList",
            { QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"), QStringLiteral("Chapter 9"),
                QStringLiteral("第三章 丙"), QStringLiteral("第四章 丁") },
            { QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"), QStringLiteral("第三章 丙"),
                QStringLiteral("第四章 丁") } }),
    [](const testing::TestParamInfo<TChapterCase>& info) { return std::string(info.param.Name); });

// An essay collection whose pieces are set apart by a blank line on either
// side while its paragraphs follow each other: titles over a short line or
// quoting a phrase, sections numbered anew in each piece, the acts of a
// play; the title page is no piece.
TEST(ChapterEssayTest, PiecesSetApartByBlankLinesWithTheirSections)
{
    // Each {} becomes an empty line when joined with CR LF, so titles have a blank line on each
    // side while paragraphs follow each other directly. The numbered sections and 第一幕 lines sit
    // right above prose. The opening lines (《散记》, 散记 and the one-sentence note) are the title
    // page, and none of them is expected in the list.
    const QStringList lines { QStringLiteral("《散记》"), {}, QStringLiteral("散记"),
        QStringLiteral("本书收短文七篇。"), {}, QStringLiteral("“以眼还眼”"), {}, Body, Body2, Body3, {},
        QStringLiteral("答编者信"), {}, QStringLiteral("编辑先生："), Body, Body2, {}, QStringLiteral("病后杂谈"), {},
        QStringLiteral("一"), Body, QStringLiteral("二"), Body2, QStringLiteral("三"), Body3, {},
        QStringLiteral("说“面子”"), {}, Body, Body2, Body3, {}, QStringLiteral("记创造社"), {},
        QStringLiteral("一　张资平"), Body, Body2, QStringLiteral("二　郭沫若"), Body3, Body, {},
        QStringLiteral("勘太和熊治"), {}, QStringLiteral("第一幕　家里"), Body, Body2, QStringLiteral("第二幕　船中"),
        Body3, Body, {}, QStringLiteral("随便翻翻"), {}, Body, Body2, Body3 };
    // Built without Book, so no paragraphs are added after the lines. The GBK round trip is the
    // same, and scan.Headings is compared directly.
    const TSourceText text(TextFromGbk(ToGbk(lines.join(QStringLiteral("\r\n")))).Text);
    const TChapterScan scan = DetectChapters(text);
    EXPECT_EQ(Titles(text, scan.Headings),
        QStringList({ QStringLiteral("“以眼还眼”"), QStringLiteral("答编者信"), QStringLiteral("病后杂谈"),
            QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("说“面子”"),
            QStringLiteral("记创造社"), QStringLiteral("一　张资平"), QStringLiteral("二　郭沫若"),
            QStringLiteral("勘太和熊治"), QStringLiteral("第一幕　家里"), QStringLiteral("第二幕　船中"),
            QStringLiteral("随便翻翻") }));
}

// Essays under a contents block that names them: a contents line is no copy
// of the essay's title, though one beginning with a numeral is read there.
TEST(ChapterEssayTest, ContentsLinesAreNoCopiesOfTheTitles)
{
    // Each title appears twice: first as a '=' line in the contents block under 目录, framed by bare
    // '=' lines, then as a real heading. 一个人的夜 begins with a numeral.
    const QStringList titles { QStringLiteral("三月的风"), QStringLiteral("江上"), QStringLiteral("一个人的夜"),
        QStringLiteral("秋夜"), QStringLiteral("七里香"), QStringLiteral("旧信") };
    QStringList lines { QStringLiteral("=散文六篇"), QStringLiteral("="), QStringLiteral("=目录") };
    for (const QString& title : titles)
        lines << u'=' + title;
    lines << QStringLiteral("=");
    for (const QString& title : titles) {
        lines << title;
        // Each essay gets 22 more Body lines on top of the three paragraphs Book adds, so every
        // essay is far longer than the contents block. Six titles are expected, not twelve.
        for (int i = 0; i < 22; ++i)
            lines << u'=' + Body;
    }
    const TSourceTextPtr book = Book(lines);
    EXPECT_EQ(Titles(*book, DetectChapters(*book).Headings), titles);
}

TEST(ChapterContentsTest, ContentsBlockIsSetAsideAndTheBodyListed)
{
    QStringList lines { QStringLiteral("=目录") };
    QStringList titles;
    // Makes 第1章 风起1 through 第6章 风起6, using n for both the number and the title suffix.
    for (int n = 1; n <= 6; ++n)
        titles << QStringLiteral("第%1章 风起%2").arg(n).arg(n);
    for (const QString& title : titles)
        lines << u'=' + title;
    lines << titles;
    const TSourceTextPtr book = Book(lines);
    const TChapterScan scan = DetectChapters(*book);
    ASSERT_EQ(Titles(*book, scan.Headings), titles);
    // The body's first heading follows the block with no text between.
    EXPECT_EQ(scan.Headings.front().Line, 7);
}

TEST(ChapterLevelTest, VolumesAboveChapters)
{
    // 楔子 and both 第N卷 lines must be level 0 and each 第N章 level 1, giving 0, 0, 1, 1, 0, 1, 1. The
    // book below with chapters only keeps every heading at level 0.
    const TChapterScan withVolumes = DetectChapters(*Book({ QStringLiteral("楔子"), QStringLiteral("第一卷 风起"),
        QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"), QStringLiteral("第二卷 云涌"),
        QStringLiteral("第一章 丙"), QStringLiteral("第二章 丁") }));
    std::vector<int> levels;
    for (const TChapterHeading& h : withVolumes.Headings)
        levels.push_back(h.Level);
    EXPECT_EQ(levels, (std::vector<int> { 0, 0, 1, 1, 0, 1, 1 }));

    const TChapterScan flat = DetectChapters(
        *Book({ QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"), QStringLiteral("第三章 丙") }));
    for (const TChapterHeading& h : flat.Headings)
        EXPECT_EQ(h.Level, 0) << h.Line;
}

TEST(ChapterChoicesTest, OffersTheDetectedSetEachRuleAndNone)
{
    // Three 第N章 headings and one 第七回 heading. Exactly three choices are expected: the automatic
    // set, one entry for the 回 rule, and none.
    const TSourceTextPtr book = Book({ QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙"),
        QStringLiteral("第三章 丙"), QStringLiteral("第七回 戊") });
    const TChapterScan scan = DetectChapters(*book);
    const std::vector<TChapterChoice> choices = ChapterChoices(scan);
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].Caption, QStringLiteral("自动（第N章）"));
    EXPECT_EQ(choices[1].Caption, QStringLiteral("第N回（1）"));
    // The 回 rule on its own lists only the 第七回 heading, without the 第N章 ones.
    EXPECT_EQ(Titles(*book, HeadingsOf(scan, choices[1].Rules)), QStringList { QStringLiteral("第七回 戊") });
    EXPECT_EQ(choices[2].Caption, QStringLiteral("无"));
    // The none choice yields no headings.
    EXPECT_TRUE(HeadingsOf(scan, choices[2].Rules).empty());
}

TEST(ChapterPagesTest, HeadingLineMapsToThePageHoldingIt)
{
    QStringList lines;
    // Thirty bare 第N章 headings, each with three paragraphs, make 120 source lines, so headings
    // fall on different pages.
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("第%1章").arg(i);
    const TSourceTextPtr book = Book(lines);
    // BuildPages takes a TTextFile, made here from the same bytes the scan reads, so page line
    // indexes and heading lines count the same lines.
    TTextFile file = TextFromGbk(book->Text);
    TPages pages;
    TLineFont font;
    int32_t chars = 0;
    BuildPages(pages, file, font, font, 0, chars);
    const TChapterScan scan = DetectChapters(*book);
    for (const TChapterHeading& heading : HeadingsOf(scan, scan.Detected)) {
        // The page found must begin at or before the heading's line and end at or after it. A page
        // count of zero gives -1, as the last check shows.
        const int page = PageOfSourceLine(pages, heading.Line);
        ASSERT_GE(page, 0);
        const TOnePage& p = pages[size_t(page)];
        EXPECT_LE(p.LinePos[0].LineIndex, heading.Line);
        EXPECT_GE(p.LinePos[p.Lines.count() - 1].LineIndex, heading.Line);
    }
    EXPECT_EQ(PageOfSourceLine({}, 3), -1);
}

TEST(ChapterScannerTest, CancelledScanReportsNothing)
{
    const TSourceTextPtr book = Book({ QStringLiteral("第一章 甲"), QStringLiteral("第二章 乙") });
    // The flag is already set before the call, so the scan is cancelled from the start. It must
    // report Cancelled and keep no candidates.
    std::atomic<bool> cancel { true };
    const TChapterScan scan = DetectChapters(*book, &cancel);
    EXPECT_TRUE(scan.Cancelled);
    EXPECT_TRUE(scan.Candidates.empty());
}

// Some editors begin a GB18030 book with a signature, U+FEFF: the name on the
// first line is still the book's name, so the title page that repeats it is
// not listed, and no title shows the signature.
TEST(ChapterTitlePageTest, SignatureBeforeTheNameChangesNothing)
{
    // Removes any signature the corpus text already has, so plain carries none and withSignature
    // exactly one.
    QString book = QString::fromUtf8(CorpusText(QStringLiteral("且介亭杂文")));
    if (book.startsWith(u'\uFEFF'))
        book.remove(0, 1);
    const TSourceText plain(TextFromGbk(ToGbk(book)).Text);
    const TSourceText withSignature(TextFromGbk(ToGbk(u'\uFEFF' + book)).Text);
    // Without this check, a conversion that dropped the signature would make both texts equal and
    // the test pass without testing anything.
    ASSERT_TRUE(withSignature.Text.startsWith("\x84\x31\x95\x33"));
    const std::vector<TChapterHeading> expected = DetectChapters(plain).Headings;
    // More than 40 headings makes sure the two lists compared are real lists, not two empty ones.
    ASSERT_GT(expected.size(), 40u);
    EXPECT_EQ(DetectChapters(withSignature).Headings, expected);
    // Both texts are read at the lines found in plain, so the signature may neither shift a
    // heading's line nor show up in any title.
    EXPECT_EQ(Titles(withSignature, expected), Titles(plain, expected));
}

} // namespace
