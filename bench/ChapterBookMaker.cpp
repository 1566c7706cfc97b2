/*
 * Builds labelled test books for measuring a chapter-heading finder: books in many heading styles,
 * and decoy books whose lines look like headings, each with the line numbers and titles a finder
 * should report. TMaker draws titles and paragraphs from a corpus of real prose, which CorpusProse
 * filters, using one seeded mt19937; TBuilder gathers lines and the expected headings; Finish
 * joins and encodes them. MakeWebNovelBooks runs every style and decoy twice, cycling through five
 * byte forms, ParseExpected reads a stored list of expected headings, and Compare scores found
 * headings against expected ones.
 */
#include "ChapterBookMaker.h"

#include "common/CH_Functions.h"
#include "common/Gbk.h"

#include <QRegularExpression>
#include <QtEndian>

#include <random>
#include <set>

namespace
{

class TMaker
{
public:
    TMaker(const QStringList& prose, uint32_t seed)
        : FProse(prose)
        , FRandom(seed)
    {
    }

    // High 32 bits of draw times n, a value in [0, n); e.g. a draw of 2^31 with n = 10 gives 5.
    uint32_t Below(uint32_t n) { return uint32_t((uint64_t(FRandom()) * n) >> 32); }

    // A title taken from the prose: a run of characters without marks.
    QString Title(int minChars = 2, int maxChars = 10)
    {
        for (;;) {
            const QString& p = FProse[Below(uint32_t(FProse.size()))];
            // Length lies in [minChars, maxChars]; for 2 and 10 that is 2 + Below(9).
            const int length = minChars + int(Below(uint32_t(maxChars - minChars + 1)));
            if (p.size() <= length + 2)
                continue;
            // The start is drawn so that the title ends inside the paragraph.
            const int at = int(Below(uint32_t(p.size() - length)));
            const QString title = p.mid(at, length);
            // Titles do not begin with a particle or a verb of speech.
            static const QString starts = QStringLiteral("的了着过中里是也都就还又说讲写提已被把和");
            bool clean = !starts.contains(title.front());
            for (QChar c : title)
                clean = clean && c.unicode() >= 0x4E00 && c.unicode() < 0xA000;
            if (clean)
                return title;
        }
    }

    // A chapter's prose: paragraphs in book order from a random place, with
    // the blank lines web novels put between them now and then.
    void Prose(QStringList& lines, int minParagraphs = 6, int maxParagraphs = 24)
    {
        // Paragraphs follow each other from a random start and wrap to the corpus's beginning
        // through the modulo.
        const int count = minParagraphs + int(Below(uint32_t(maxParagraphs - minParagraphs + 1)));
        int at = int(Below(uint32_t(FProse.size())));
        const bool blanks = FBlankLines;
        for (int i = 0; i < count; ++i) {
            lines << QStringLiteral("　　") + FProse[(at++) % FProse.size()];
            if (blanks)
                lines << QString();
        }
    }

    // Set by the caller before each book; Prose and StyleBook read it to add blank lines.
    bool FBlankLines = false;

private:
    // Only a reference is held, so the prose list must outlive the maker.
    const QStringList& FProse;
    std::mt19937 FRandom;
};

// Chinese numeral for 0 to 999, e.g. 15 gives 十五, 20 gives 二十, 105 gives 一百零五, 115 gives 一百一十五 and
// 240 gives 二百四十.
QString Hanzi(int n)
{
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    if (n < 10)
        return digits[n];
    if (n < 20)
        return QStringLiteral("十") + (n % 10 ? QString(digits[n % 10]) : QString());
    if (n < 100)
        return QString(digits[n / 10]) + u'十' + (n % 10 ? QString(digits[n % 10]) : QString());
    const int rest = n % 100;
    QString text = QString(digits[n / 100]) + u'百';
    if (rest == 0)
        return text;
    if (rest < 10)
        return text + u'零' + digits[rest];
    if (rest < 20)
        return text + u'一' + Hanzi(rest);
    return text + Hanzi(rest);
}

// A book under construction: lines and the headings expected among them.
struct TBuilder {
    QStringList Lines;
    std::vector<TExpectedHeading> Expected;
    // The index is taken after appending, so the expected line number is the heading's 1-based
    // line.
    void Heading(const QString& title, bool expected = true)
    {
        Lines << title;
        if (expected)
            Expected.push_back({ int(Lines.size()), title });
    }
};

TLabelledBook Finish(const QString& name, const QString& style, TBuilder& b, TBookForm form)
{
    // The three CR LF forms take CR LF, the others LF; the last line gets a line end as well.
    const QString lineEnd = form == TBookForm::Utf8CrLf || form == TBookForm::GbkCrLf || form == TBookForm::Utf16Le
        ? QStringLiteral("\r\n")
        : QStringLiteral("\n");
    return { name, style, EncodeBook(b.Lines.join(lineEnd) + lineEnd, form), b.Expected };
}

QString FormName(TBookForm form)
{
    switch (form) {
    case TBookForm::Gbk:
        return QStringLiteral("gbk");
    case TBookForm::Utf8:
        return QStringLiteral("utf8");
    case TBookForm::Utf16Le:
        return QStringLiteral("utf16");
    case TBookForm::Utf8CrLf:
        return QStringLiteral("utf8-crlf");
    case TBookForm::GbkCrLf:
        return QStringLiteral("gbk-crlf");
    }
    return {};
}

using THeadingText = QString (*)(TMaker&, int);

struct TStyle {
    const char* Name;
    const char16_t* Label;
    THeadingText Heading;
    int Chapters;
};

QString ZhangArabic(TMaker& m, int n)
{
    // Now and then a title glued to its number.
    return m.Below(5) == 0 ? QStringLiteral("第%1章%2").arg(n).arg(m.Title(3, 8))
                           : QStringLiteral("第%1章 %2").arg(n).arg(m.Title());
}
QString ZhangHanzi(TMaker& m, int n)
{
    return QStringLiteral("第") + Hanzi(n) + QStringLiteral("章　") + m.Title();
}
QString HuiCouplet(TMaker& m, int n)
{
    return QStringLiteral("第") + Hanzi(n) + QStringLiteral("回　") + m.Title(7, 7) + u'　' + m.Title(7, 7);
}
QString NumberComma(TMaker& m, int n)
{
    // The number is zero-padded to three digits: 7 becomes 007.
    return QStringLiteral("%1、%2").arg(n, 3, 10, QLatin1Char('0')).arg(m.Title());
}
QString NumberDot(TMaker& m, int n)
{
    return QStringLiteral("%1. %2").arg(n).arg(m.Title());
}
QString HanziComma(TMaker& m, int n)
{
    return Hanzi(n) + u'、' + m.Title();
}
QString Bracketed(TMaker& m, int n)
{
    return QStringLiteral("【第") + Hanzi(n) + QStringLiteral("章】") + m.Title();
}
QString Starred(TMaker& m, int)
{
    return QStringLiteral("☆、") + m.Title();
}
QString NumberAfter(TMaker& m, int n)
{
    return m.Title() + QStringLiteral("（%1）").arg(n);
}
QString BareHanzi(TMaker&, int n)
{
    return Hanzi(n);
}
QString BareArabic(TMaker&, int n)
{
    return QString::number(n);
}
QString LongTitle(TMaker& m, int n)
{
    return QStringLiteral("第%1章 ").arg(n) + m.Title(30, 44);
}
QString NumberSpace(TMaker& m, int n)
{
    return QStringLiteral("%1 %2").arg(n, 3, 10, QLatin1Char('0')).arg(m.Title());
}
QString Parenthesised(TMaker& m, int n)
{
    return QStringLiteral("（") + Hanzi(n) + QStringLiteral("）") + m.Title();
}
// A site's word for its list of chapters before every heading.
QString SiteListPrefixed(TMaker& m, int n)
{
    return QStringLiteral("章节目录 第%1章 %2").arg(n).arg(m.Title());
}
QString Ruled(TMaker& m, int n)
{
    return QStringLiteral("===第%1章 %2===").arg(n).arg(m.Title());
}
// Titles that cry out now and then: "……！", "？！" are one break each.
QString Exclaimed(TMaker& m, int n)
{
    static const QString ends[] = { QStringLiteral("……！"), QStringLiteral("？！"), QStringLiteral("！！"),
        QStringLiteral("……"), QString(), QString() };
    // Two of the six endings are empty, so a third of the titles end plainly.
    return QStringLiteral("第%1章 %2").arg(n).arg(m.Title(2, 6)) + ends[m.Below(6)];
}
// Older books write twenty and thirty in one character: 第廿一回, 第卅回.
QString HuiOldTens(TMaker& m, int n)
{
    // 21 to 29 become 廿 plus the unit, 30 to 39 become 卅 plus any unit; everything else, 20
    // included, goes through Hanzi, so 25 gives 廿五, 30 gives 卅 and 20 gives 二十.
    const QString number = n > 20 && n < 30 ? u'廿' + Hanzi(n % 10)
        : n >= 30 && n < 40                 ? u'卅' + (n % 10 ? Hanzi(n % 10) : QString())
                                            : Hanzi(n);
    return QStringLiteral("第") + number + QStringLiteral("回　") + m.Title(7, 7) + u'　' + m.Title(7, 7);
}
QString ChapterWord(TMaker& m, int n)
{
    Q_UNUSED(m);
    return QStringLiteral("Chapter %1").arg(n);
}

// Name and the byte form make up each book's name, Label describes the style, and Chapters sets
// how many headings a book of that style gets.
const TStyle Styles[] = {
    { "zhang-arabic", u"第N章 标题", ZhangArabic, 60 },
    { "zhang-hanzi", u"第一章　标题", ZhangHanzi, 120 },
    { "hui-couplet", u"第一回　对句", HuiCouplet, 40 },
    { "number-comma", u"001、标题", NumberComma, 50 },
    { "number-dot", u"12. 标题", NumberDot, 40 },
    { "hanzi-comma", u"一、标题", HanziComma, 30 },
    { "bracketed", u"【第一章】标题", Bracketed, 40 },
    { "starred", u"☆、标题", Starred, 30 },
    { "number-after", u"标题（12）", NumberAfter, 40 },
    { "bare-hanzi", u"一 … 二十四", BareHanzi, 24 },
    { "bare-arabic", u"1 … 40", BareArabic, 40 },
    { "long-title", u"标题 30–50 字", LongTitle, 30 },
    { "chapter-word", u"Chapter N", ChapterWord, 25 },
    { "number-space", u"001 标题", NumberSpace, 50 },
    { "parenthesised", u"（一）标题", Parenthesised, 30 },
    { "ruled", u"===第N章 标题===", Ruled, 40 },
    { "site-list-prefixed", u"章节目录 第N章", SiteListPrefixed, 40 },
    { "exclaimed", u"第N章 标题……！", Exclaimed, 50 },
    { "hui-old-tens", u"第廿一回", HuiOldTens, 39 },
};

void StyleBook(TMaker& m, TBuilder& b, const TStyle& style)
{
    // The bracketed book title and the blank line after it are not expected headings.
    b.Lines << QStringLiteral("《") + m.Title(2, 6) + QStringLiteral("》") << QString();
    for (int n = 1; n <= style.Chapters; ++n) {
        b.Heading(style.Heading(m, n));
        if (m.FBlankLines)
            b.Lines << QString();
        m.Prose(b.Lines);
    }
}

// Front and back matter, volumes with chapters numbered anew, prefixes.
void VolumesBook(TMaker& m, TBuilder& b)
{
    // Every heading here is expected, the volume lines and front and back matter included, and
    // chapter numbers restart at 1 in each volume.
    b.Heading(QStringLiteral("楔子"));
    m.Prose(b.Lines);
    b.Heading(QStringLiteral("序"));
    m.Prose(b.Lines, 3, 5);
    for (int v = 1; v <= 3; ++v) {
        b.Heading(QStringLiteral("第") + Hanzi(v) + QStringLiteral("卷 ") + m.Title(2, 6));
        for (int n = 1; n <= 12; ++n) {
            b.Heading(QStringLiteral("第%1章 %2").arg(n).arg(m.Title()));
            m.Prose(b.Lines);
        }
    }
    b.Heading(QStringLiteral("尾声"));
    m.Prose(b.Lines);
    b.Heading(QStringLiteral("后记"));
    m.Prose(b.Lines, 2, 4);
    b.Heading(QStringLiteral("番外一 ") + m.Title());
    m.Prose(b.Lines);
}

// "上卷 第一回　标题": a part word before the number.
void PrefixedBook(TMaker& m, TBuilder& b)
{
    const QString parts[] = { QStringLiteral("上卷"), QStringLiteral("中卷"), QStringLiteral("下卷") };
    for (int n = 1; n <= 36; ++n) {
        // The first chapter of each twelve carries the part word: chapters 1, 13 and 25.
        const bool first = (n - 1) % 12 == 0;
        b.Heading(first ? parts[(n - 1) / 12] + u' ' + HuiCouplet(m, n) : HuiCouplet(m, n));
        m.Prose(b.Lines);
    }
}

// "第一卷 风起 第一章 标题": every chapter line names its volume, and the
// volume's title, first.
void VolumeOnEveryLineBook(TMaker& m, TBuilder& b)
{
    for (int v = 1; v <= 3; ++v) {
        const QString volume = QStringLiteral("第") + Hanzi(v) + QStringLiteral("卷 ") + m.Title(2, 4);
        for (int n = 1; n <= 12; ++n) {
            // Chapter numbers run on across volumes, so volume 2 starts at chapter 13.
            b.Heading(volume + QStringLiteral(" 第%1章 %2").arg((v - 1) * 12 + n).arg(m.Title()));
            m.Prose(b.Lines);
        }
    }
}

// A site's export: the free part and the paid part each name themselves
// before every chapter ("正文卷 第1章", "VIP卷 第31章"), and an extra at the
// end whose title begins with a numeral.
void SitePartsBook(TMaker& m, TBuilder& b)
{
    // Added as a plain line, so a finder must not report it.
    b.Lines << QStringLiteral("作品相关 新书感言");
    m.Prose(b.Lines, 2, 4);
    for (int n = 1; n <= 40; ++n) {
        const QString part = n <= 20 ? QStringLiteral("正文卷") : QStringLiteral("VIP卷");
        b.Heading(part + QStringLiteral(" 第%1章 %2").arg(n).arg(m.Title()));
        m.Prose(b.Lines);
    }
    b.Heading(QStringLiteral("番外 一") + m.Title(2, 5));
    m.Prose(b.Lines);
}

// A translation: the publisher's note and the translator's preface before
// chapters of a number alone, the translator's afterword after them.
void TranslationBook(TMaker& m, TBuilder& b)
{
    b.Heading(QStringLiteral("出版说明"));
    m.Prose(b.Lines, 2, 4);
    b.Heading(QStringLiteral("译本序"));
    m.Prose(b.Lines, 4, 8);
    for (int n = 1; n <= 30; ++n) {
        b.Heading(QStringLiteral("第") + Hanzi(n) + u'章');
        m.Prose(b.Lines);
    }
    b.Heading(QStringLiteral("译后记"));
    m.Prose(b.Lines, 3, 6);
}

// A novel of volumes, chapters and sections with front and back matter, to be
// written in Traditional characters: 第一節, 後記, 附錄, 譯後記.
void SectionsBook(TMaker& m, TBuilder& b)
{
    b.Heading(QStringLiteral("译者序"));
    m.Prose(b.Lines, 3, 6);
    for (int v = 1; v <= 2; ++v) {
        b.Heading(QStringLiteral("第") + Hanzi(v) + QStringLiteral("编 ") + m.Title(2, 4));
        for (int n = 1; n <= 10; ++n) {
            b.Heading(QStringLiteral("第") + Hanzi(n) + QStringLiteral("章 ") + m.Title());
            for (int s = 1; s <= 2; ++s) {
                b.Heading(QStringLiteral("第") + Hanzi(s) + QStringLiteral("节 ") + m.Title());
                m.Prose(b.Lines, 4, 12);
            }
        }
    }
    b.Heading(QStringLiteral("后记"));
    m.Prose(b.Lines, 2, 4);
    b.Heading(QStringLiteral("附录 ") + m.Title());
    m.Prose(b.Lines, 2, 4);
    b.Heading(QStringLiteral("译后记"));
    m.Prose(b.Lines, 2, 4);
}

// The book in Traditional characters, its expected titles with it.
void MakeTraditional(TBuilder& b)
{
    // Converts through GBK bytes, the form ToTraditional takes here; lines and expected titles get
    // the same conversion so they still match.
    const auto traditional = [](const QString& text) { return FromGbk(ToTraditional(ToGbk(text))); };
    for (QString& line : b.Lines)
        line = traditional(line);
    for (TExpectedHeading& heading : b.Expected)
        heading.Title = traditional(heading.Title);
}

// A heading printed again as the first line of its text, as some sites do.
void RepeatedHeadingBook(TMaker& m, TBuilder& b)
{
    for (int n = 1; n <= 40; ++n) {
        const QString title = QStringLiteral("第%1章 %2").arg(n).arg(m.Title());
        b.Heading(title);
        // Only the first copy is expected; the repeat right under it is a plain line.
        b.Lines << title;
        m.Prose(b.Lines);
    }
}

// Parts whose chapters are numerals alone, counted anew in each part.
void PartsOverNumeralsBook(TMaker& m, TBuilder& b)
{
    for (int part = 1; part <= 3; ++part) {
        b.Heading(QStringLiteral("第") + Hanzi(part) + QStringLiteral("部 ") + m.Title(2, 4));
        for (int n = 1; n <= 10; ++n) {
            // A bare numeral alone is expected as a chapter heading here.
            b.Heading(Hanzi(n));
            m.Prose(b.Lines);
        }
    }
}

// A contents block up front, listed as it is in the body.
void ContentsBook(TMaker& m, TBuilder& b)
{
    QStringList titles;
    for (int n = 1; n <= 80; ++n)
        titles << QStringLiteral("第%1章 %2").arg(n).arg(m.Title());
    // The contents block and its closing blank line are plain lines; the same titles are expected
    // only in the body.
    b.Lines << QStringLiteral("目录");
    for (const QString& title : titles)
        b.Lines << title;
    b.Lines << QString();
    for (const QString& title : titles) {
        b.Heading(title);
        m.Prose(b.Lines);
    }
}

// The book's name and a site's line under each heading.
void RunningHeaderBook(TMaker& m, TBuilder& b)
{
    const QString header = QStringLiteral("《") + m.Title(3, 5) + QStringLiteral("》");
    const QString site = QStringLiteral("本书首发 ") + m.Title(4, 6);
    for (int n = 1; n <= 50; ++n) {
        b.Heading(QStringLiteral("第") + Hanzi(n) + QStringLiteral("章 ") + m.Title());
        // Both header lines come straight after every heading and are never expected.
        b.Lines << header << site;
        m.Prose(b.Lines);
    }
}

// A charter quoted whole in one chapter: its own 第N章 and 第N条.
void QuotedBook(TMaker& m, TBuilder& b)
{
    for (int n = 1; n <= 40; ++n) {
        b.Heading(QStringLiteral("第%1章 %2").arg(n).arg(m.Title()));
        m.Prose(b.Lines);
        // In chapters 17 and 31 a quoted block of four 第N章 lines and eight 第N条 lines follows the
        // prose; none of them is expected.
        if (n == 17 || n == 31) {
            for (int a = 1; a <= 4; ++a) {
                b.Lines << QStringLiteral("第") + Hanzi(a) + QStringLiteral("章　") + m.Title(2, 4);
                b.Lines << QStringLiteral("第") + Hanzi(a * 2 - 1) + QStringLiteral("条　") + m.Title(12, 20) + u'。';
                b.Lines << QStringLiteral("第") + Hanzi(a * 2) + QStringLiteral("条　") + m.Title(12, 20) + u'。';
            }
            m.Prose(b.Lines, 2, 4);
        }
    }
}

// Prose that mentions chapters on lines of their own, twice each.
void MentionsBook(TMaker& m, TBuilder& b)
{
    const QString mentions[] = { QStringLiteral("第三章"), QStringLiteral("第十章写完了"),
        QStringLiteral("Chapter 3 is missing"), QStringLiteral("第三章讲的是什么"), QStringLiteral("第七回") };
    for (int i = 0; i < 30; ++i) {
        m.Prose(b.Lines, 10, 30);
        // Mentions fall after passes 1, 4, 7 to 28, ten in all, and (i / 3) % 5 cycles through the
        // five texts.
        if (i % 3 == 1)
            b.Lines << mentions[(i / 3) % 5];
    }
}

void PlainBook(TMaker& m, TBuilder& b)
{
    // No heading is added, so the expected list stays empty.
    for (int i = 0; i < 20; ++i)
        m.Prose(b.Lines, 20, 40);
}

// A book whose body text is broken into short lines, as some scans are.
void ShortLinesBook(TMaker& m, TBuilder& b)
{
    QStringList prose;
    m.Prose(prose, 400, 400);
    for (const QString& p : prose) {
        // Lines are cut into pieces of at most 18 characters; the empty lines Prose adds when
        // blank lines are on yield no piece and vanish.
        for (qsizetype at = 0; at < p.size(); at += 18)
            b.Lines << p.mid(at, 18);
    }
}

} // namespace

QStringList CorpusProse(const QStringList& novels)
{
    // Lines shaped like a heading are kept out of the corpus: 第 with up to eight characters before
    // a chapter word, a line of numerals alone, or a leading Chapter.
    static const QRegularExpression heading(
        QStringLiteral("^\\s*(第.{1,8}[章回节卷部篇集]|[一二三四五六七八九十0-9]+\\s*$|Chapter)"));
    QStringList prose;
    for (const QString& novel : novels) {
        for (QString line : novel.split(u'\n')) {
            line = line.trimmed();
            // Leading full-width blanks are stripped so Prose can put its own two in front.
            while (line.startsWith(u'　'))
                line.remove(0, 1);
            // Lines under 20 characters are dropped.
            if (line.size() >= 20 && !heading.match(line).hasMatch())
                prose << line;
        }
    }
    return prose;
}

std::vector<TLabelledBook> MakeWebNovelBooks(const QStringList& prose, uint32_t seed)
{
    std::vector<TLabelledBook> books;
    // An empty corpus gives no books, since every draw indexes the prose.
    if (prose.isEmpty())
        return books;
    // One maker serves every book, so each book's text depends on all the books made before it;
    // reordering styles or decoys changes every later book.
    TMaker m(prose, seed);
    const TBookForm forms[]
        = { TBookForm::Gbk, TBookForm::Utf8, TBookForm::Utf16Le, TBookForm::Utf8CrLf, TBookForm::GbkCrLf };
    // k runs on from the styles into the decoys, so the five forms cycle over the whole list: 19
    // styles make 38 books, and the first decoy starts at form index 3.
    int k = 0;
    for (const TStyle& style : Styles) {
        // Each style twice, in two forms, once with blank lines between paragraphs.
        for (int copy = 0; copy < 2; ++copy) {
            const TBookForm form = forms[(k++) % 5];
            // The first copy has no blank lines between paragraphs, the second has.
            m.FBlankLines = copy == 1;
            TBuilder b;
            StyleBook(m, b, style);
            books.push_back(Finish(
                QString::fromLatin1(style.Name) + u'-' + FormName(form), QString::fromUtf16(style.Label), b, form));
        }
    }
    struct TDecoy {
        const char* Name;
        const char16_t* Label;
        void (*Make)(TMaker&, TBuilder&);
        // Only the traditional entry sets this; it reuses SectionsBook and converts the result.
        bool Traditional = false;
    };
    const TDecoy decoys[] = {
        { "volumes", u"卷 + 章, 序, 后记", VolumesBook },
        { "prefixed", u"上卷 第一回", PrefixedBook },
        { "contents", u"目录", ContentsBook },
        { "running-header", u"页眉", RunningHeaderBook },
        { "quoted", u"引用的第N章", QuotedBook },
        { "mentions", u"正文提到第N章", MentionsBook },
        { "plain", u"无章节", PlainBook },
        { "short-lines", u"无章节", ShortLinesBook },
        { "volume-on-every-line", u"第一卷 标题 第一章", VolumeOnEveryLineBook },
        { "site-parts", u"正文卷、VIP卷 第N章", SitePartsBook },
        { "translation", u"出版说明、译本序、译后记", TranslationBook },
        { "sections", u"第一编 第一章 第一节", SectionsBook },
        { "traditional", u"繁體：第一節、後記、附錄", SectionsBook, true },
        { "repeated-heading", u"标题重复于正文首行", RepeatedHeadingBook },
        { "parts-over-numerals", u"第一部 + 一、二", PartsOverNumeralsBook },
    };
    for (const TDecoy& decoy : decoys) {
        for (int copy = 0; copy < 2; ++copy) {
            const TBookForm form = forms[(k++) % 5];
            m.FBlankLines = copy == 1;
            TBuilder b;
            decoy.Make(m, b);
            if (decoy.Traditional)
                MakeTraditional(b);
            books.push_back(Finish(
                QString::fromLatin1(decoy.Name) + u'-' + FormName(form), QString::fromUtf16(decoy.Label), b, form));
        }
    }
    return books;
}

QByteArray EncodeBook(const QString& text, TBookForm form)
{
    switch (form) {
    case TBookForm::Gbk:
    case TBookForm::GbkCrLf:
        return ToGbk(text);
    case TBookForm::Utf8:
    case TBookForm::Utf8CrLf:
        // UTF-8 gets its signature; the GBK forms get no mark.
        return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
    case TBookForm::Utf16Le: {
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
        return QByteArray("\xFF\xFE", 2) + bytes;
    }
    }
    return {};
}

std::vector<TExpectedHeading> ParseExpected(const QByteArray& text)
{
    std::vector<TExpectedHeading> list;
    // Rows read "line TAB title", split on LF with a trailing CR dropped; rows without a tab, or
    // with it first, are skipped, and a non-numeric line number becomes 0.
    for (const QByteArray& row : text.split('\n')) {
        const qsizetype tab = row.indexOf('\t');
        if (tab <= 0)
            continue;
        QByteArray title = row.mid(tab + 1);
        if (title.endsWith('\r'))
            title.chop(1);
        list.push_back({ row.first(tab).toInt(), QString::fromUtf8(title) });
    }
    return list;
}

TPrecisionRecall Compare(const std::vector<TExpectedHeading>& found, const std::vector<TExpectedHeading>& expected)
{
    // Holds the found count, the expected count and the matches, counted below.
    TPrecisionRecall result { int(found.size()), int(expected.size()), 0 };
    std::set<std::pair<int, QString>> wanted;
    for (const TExpectedHeading& e : expected)
        wanted.insert({ e.Line, e.Title });
    for (const TExpectedHeading& f : found)
        result.Right += wanted.count({ f.Line, f.Title }) ? 1 : 0;
    return result;
}
