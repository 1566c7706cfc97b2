/*
 * Tests the layout in Pagination.h. CutByBytes splits a source line into pieces of at most N bytes
 * without splitting a character. It is checked on fixed cases and on random lines against
 * CutBySteps, a slow reference. BuildPages is checked for filling pages of LinesPerPage display
 * lines with their positions, kinds, geometry and UTF-16 character count. FindPageOfPos is
 * compared with a plain scan over pages. The Pagination fixture rebuilds FText and FPages with one
 * 640 by 16 font used twice and spacing 4, so each test can lay out several books in turn.
 */
#include "app/model/Pagination.h"

#include "common/Gbk.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

// The wrap worked out one position at a time: the reference.
std::vector<TPiece> CutBySteps(QByteArrayView line, int n)
{
    std::vector<TPiece> pieces;
    const qsizetype length = line.size();
    // A line that fits, the empty line included, is one piece starting at 0.
    if (n >= length)
        return { { 0, int32_t(length) } };
    // Lead bytes are found by walking from the start, so a trail byte whose value lies in the lead
    // range is not taken for a lead byte.
    std::vector<bool> lead(size_t(length), false);
    for (qsizetype i = 0; i < length;) {
        lead[size_t(i)] = IsGbkLeadByte(uchar(line[i]));
        i += lead[size_t(i)] ? 2 : 1;
    }
    qsizetype start = 0;
    while (start + n < length) {
        // If the last byte of the window starts a double-byte character, the piece stops one byte
        // short; with "a" plus 40 characters and n 80, byte 79 is a lead byte, so the first piece
        // is 79 bytes long.
        const qsizetype piece = lead[size_t(start + n - 1)] ? n - 1 : n;
        pieces.push_back({ int32_t(start), int32_t(piece) });
        start += piece;
    }
    // The tail shorter than n becomes the last piece.
    if (start < length)
        pieces.push_back({ int32_t(start), int32_t(length - start) });
    return pieces;
}

std::vector<TPiece> Cut(QByteArrayView line, int n)
{
    std::vector<TPiece> pieces;
    CutByBytes(pieces, line, n);
    return pieces;
}

QByteArray Hanzi(int count)
{
    // 一 is D2 BB: its trail byte lies in the lead range as well.
    return ToGbk(QString(count, QChar(u'一')));
}

// Double-byte characters with trail bytes inside and outside the lead
// range, mixed with digits that shift them onto odd offsets.
QByteArray RandomLine(std::mt19937& random, qsizetype length)
{
    static const QByteArray characters[] = { ToGbk(u"一"), ToGbk(u"丂"), ToGbk(u"　"), ToGbk(u"，"), "7" };
    QByteArray line;
    while (line.size() < length)
        line += characters[random() % 5 == 0 ? 4 : random() % 4];
    // Truncating can cut off the trail byte of the last character and leave a lone lead byte at
    // the end, an edge case the cut must also handle.
    line.truncate(length);
    return line;
}

TLineFont Font(int width, int height)
{
    TLineFont font;
    font.Width = width;
    font.Height = height;
    return font;
}

// Pages of a book, with the fonts and spacing of a typical setting.
class Pagination : public ::testing::Test
{
protected:
    void Build(const QByteArray& gbk)
    {
        FText = TextFromGbk(gbk);
        // The body font is passed as both fonts; FTotalChars is overwritten by every build.
        BuildPages(FPages, FText, FBody, FBody, FSpacing, FTotalChars);
    }

    // n lines of the given bytes, CR LF after each.
    static QByteArray Lines(int n, const QByteArray& line = "x")
    {
        QByteArray text;
        for (int i = 0; i < n; ++i)
            text += line + "\r\n";
        return text;
    }

    TLineFont FBody = Font(640, 16);
    int FSpacing = 4;
    TTextFile FText;
    TPages FPages;
    // Starts at -1, so a test can tell that BuildPages set the count.
    int32_t FTotalChars = -1;
};

} // namespace

TEST(CutByBytes, CutsAtMostNBytesWithoutSplittingACharacter)
{
    struct TCase {
        const char* Name;
        QByteArray Line;
        std::vector<TPiece> Pieces;
    } const cases[] = {
        { "empty line is one empty piece", "", { { 0, 0 } } },
        { "80 bytes", QByteArray(80, 'a'), { { 0, 80 } } },
        { "81 bytes", QByteArray(81, 'a'), { { 0, 80 }, { 80, 1 } } },
        { "160 single bytes", QByteArray(160, 'a'), { { 0, 80 }, { 80, 80 } } },
        { "40 double-byte characters", Hanzi(40), { { 0, 80 } } },
        { "41 double-byte characters", Hanzi(41), { { 0, 80 }, { 80, 2 } } },
        { "byte 80 a lead byte", "a" + Hanzi(40), { { 0, 79 }, { 79, 2 } } },
        { "long mixed line", "a" + Hanzi(80) + "b", { { 0, 79 }, { 79, 80 }, { 159, 3 } } },
    };
    for (const TCase& c : cases) {
        // "a" plus 80 characters plus "b" is 162 bytes: byte 79 is a lead byte, so the pieces are
        // 79, then 80, then the last character with "b".
        EXPECT_EQ(Cut(c.Line, 80), c.Pieces) << c.Name;
        QByteArrayList pieces;
        QList<int32_t> offsets;
        // The overload that fills byte lists and offsets must cut at the same places as the TPiece
        // overload.
        CutByBytes(pieces, offsets, c.Line, 80);
        ASSERT_EQ(pieces.size(), qsizetype(c.Pieces.size())) << c.Name;
        for (qsizetype j = 0; j < pieces.size(); ++j) {
            EXPECT_EQ(offsets[j], c.Pieces[size_t(j)].Offset) << c.Name;
            EXPECT_EQ(pieces[j], c.Line.sliced(offsets[j], c.Pieces[size_t(j)].Length)) << c.Name;
        }
    }
}

TEST(CutByBytes, MatchesStepByStepCutOnRandomLines)
{
    std::mt19937 random(42);
    for (int round = 0; round < 500; ++round) {
        const QByteArray line = RandomLine(random, qsizetype(random() % 700));
        // 79 is odd, so pieces cannot simply pair bytes; 2 is the width of a single double-byte
        // character.
        for (int n : { 80, 79, 7, 2 })
            ASSERT_EQ(Cut(line, n), CutBySteps(line, n)) << "n " << n << " line " << line.toHex().toStdString();
    }
}

TEST(CutByBytes, WidthOneEndsOnDoubleByteCharacters)
{
    // At width 1 a double-byte character is still kept whole as one 2-byte piece; the lone "a" is
    // a piece of its own.
    EXPECT_EQ(Cut("a" + Hanzi(2), 1), (std::vector<TPiece> { { 0, 1 }, { 1, 2 }, { 3, 2 } }));
    // Width 0 still yields one-byte pieces rather than empty ones.
    EXPECT_EQ(Cut("ab", 0), (std::vector<TPiece> { { 0, 1 }, { 1, 1 } }));
}

TEST(ClassifyLine, EveryLineIsBodyText)
{
    EXPECT_EQ(ClassifyLine(""), 1);
    EXPECT_EQ(ClassifyLine(Hanzi(3)), 1);
}

TEST_F(Pagination, FortyLinesFillOnePageAndTheFortyFirstStartsAnother)
{
    Build(Lines(40));
    ASSERT_EQ(FPages.size(), 1u);
    EXPECT_EQ(FPages[0].Lines.count(), 40);

    Build(Lines(41));
    ASSERT_EQ(FPages.size(), 2u);
    EXPECT_EQ(FPages[1].Lines.count(), 1);
    EXPECT_EQ(FPages[1].Height, FPages[0].Height);
    // Both pages share the height of a full page: 40 line heights, 39 gaps of 4, plus a fixed 189,
    // although the second page holds one line.
    EXPECT_EQ(FPages[0].Height, 16 * 40 + 4 * 39 + 189);
    EXPECT_EQ(FPages[0].Width, 640 + 125);
    EXPECT_EQ(FPages[1].LinePos[0], (TLinePos { 0, 40 }));
}

TEST_F(Pagination, FillsEveryFieldOfAPage)
{
    // The source lines are "ab", "ab", an empty line, and 41 characters with no line ending; the
    // last of these is 82 bytes and wraps into pieces of 80 and 2 bytes.
    Build(Lines(2, "ab") + "\r\n" + Hanzi(41));
    ASSERT_EQ(FPages.size(), 1u);
    const TOnePage& page = FPages[0];
    const TLinePos positions[] = { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 }, { 80, 3 } };
    const QByteArray lines[] = { "ab", "ab", "", Hanzi(40), Hanzi(1) };
    ASSERT_EQ(page.Lines.count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(page.LinePos[i], positions[i]) << i;
        EXPECT_EQ(page.Lines.at(i), lines[i]) << i;
        EXPECT_EQ(page.LineKind[i], 1);
        EXPECT_EQ(page.HiStart[i], 0);
        EXPECT_EQ(page.HiEnd[i], 0);
    }
    EXPECT_EQ(page.SecondFontLines, 0);
    EXPECT_EQ(page.TopMargin, 92);
    EXPECT_EQ(page.BottomMargin, 92);
    EXPECT_EQ(page.SideMargin, 60);
    EXPECT_FALSE(page.Bookmarked);
    EXPECT_EQ(page.ConvertMode, 0);
    // The count is in UTF-16 units: 2 + 2 + 0 + 41.
    EXPECT_EQ(FTotalChars, 2 + 2 + 0 + 41);
}

TEST_F(Pagination, PageEndingInsideALineContinuesIt)
{
    Build(Lines(39) + QByteArray(160, 'a') + "\r\nz");
    ASSERT_EQ(FPages.size(), 2u);
    EXPECT_TRUE(FPages[0].EndsInLine);
    EXPECT_EQ(FPages[1].LinePos[0], (TLinePos { 80, 39 }));

    Build(Lines(38) + QByteArray(160, 'a') + "\r\nz");
    ASSERT_EQ(FPages.size(), 2u);
    EXPECT_FALSE(FPages[0].EndsInLine);
    EXPECT_EQ(FPages[1].LinePos[0], (TLinePos { 0, 39 }));
}

TEST_F(Pagination, TotalCharsCountsUtf16UnitsOfEveryLine)
{
    Build(ToGbk(u"一二三abc\r\n"));
    EXPECT_EQ(FTotalChars, 6);

    std::mt19937 random(3);
    QByteArray book;
    int32_t expected = 0;
    for (int k = 0; k < 300; ++k) {
        const QByteArray line = RandomLine(random, qsizetype(random() % 400));
        expected += int32_t(FromGbk(line).size());
        // Every third line ends in LF alone, so both line endings are counted the same way.
        book += line + (k % 3 ? "\r\n" : "\n");
    }
    Build(book);
    EXPECT_EQ(FTotalChars, expected);
}

TEST_F(Pagination, EmptyTextHasNoPages)
{
    Build(Lines(12));
    // Laying out empty text after a non-empty book must also clear the earlier pages and count.
    Build("");
    EXPECT_TRUE(FPages.empty());
    EXPECT_EQ(FTotalChars, 0);
}

TEST_F(Pagination, PositionsIncreaseAndPagesAreFull)
{
    std::mt19937 random(9);
    QByteArray book;
    for (int k = 0; k < 400; ++k)
        book += RandomLine(random, qsizetype(random() % 500)) + "\r\n";
    Build(book);
    ASSERT_GT(FPages.size(), 5u);
    // The source lines are found afresh from the text as a reference, separate from the pages' own
    // source.
    const TSourceText source(FText.Text);
    TLinePos last { -1, -1 };
    qsizetype lines = 0;
    for (size_t p = 0; p < FPages.size(); ++p) {
        const TOnePage& page = FPages[p];
        if (p + 1 < FPages.size())
            EXPECT_EQ(page.Lines.count(), LinesPerPage);
        for (int i = 0; i < page.Lines.count(); ++i) {
            EXPECT_GT(page.LinePos[i], last);
            last = page.LinePos[i];
            EXPECT_EQ(page.Lines.at(i), source.Line(last.LineIndex).sliced(last.Offset, page.Lines.at(i).size()));
            ++lines;
        }
    }
    qsizetype expected = 0;
    for (qsizetype k = 0; k < source.LineCount(); ++k)
        expected += qsizetype(Cut(source.Line(k), 80).size());
    EXPECT_EQ(lines, expected);
}

// What belonged to the old book (marks, script, highlights, made pages) must not stay behind when the pages are built
// for the next one.
TEST_F(Pagination, RebuildReleasesTheOldBook)
{
    Build(Lines(400));
    ASSERT_EQ(FPages.size(), 10u);
    for (size_t i = 0; i < FPages.size(); ++i) {
        FPages.SetBookmarked(i, true);
        FPages[i].Lines.replace(0, "converted");
    }
    // Marks, a convert mode, highlights and replaced lines are set on the old pages, so that a
    // rebuild can be shown to clear all of them.
    FPages.SetConvertMode(2);
    FPages.SetHighlights({ { 1, 0, 0, 1 } });
    const TTextFile oldText = FText;
    // The 100-byte source line is the 40th, so its second piece falls on page 1 and page 0 ends
    // inside a line.
    Build(Lines(39) + QByteArray(100, 'b') + "\r\n" + Lines(78));
    ASSERT_EQ(FPages.size(), 3u);
    for (const TOnePage& page : FPages) {
        EXPECT_FALSE(page.Bookmarked);
        EXPECT_EQ(page.ConvertMode, 0);
        EXPECT_EQ(page.HiEnd[0], 0);
    }
    EXPECT_EQ(FPages[0].Lines.at(0), "x");
    EXPECT_TRUE(FPages[0].EndsInLine);
    EXPECT_FALSE(FPages[1].EndsInLine);
    // Nothing keeps the old text alive.
    EXPECT_TRUE(oldText.Text.isDetached());
}

TEST_F(Pagination, SourceTextOfAPageSpansItsLines)
{
    // Page 0 takes the first 80 'c' bytes, page 1 the remaining 20 and the "de" lines, and page 2
    // only "fg", which has no line ending.
    Build(Lines(39, "ab") + QByteArray(100, 'c') + "\r\n" + Lines(39, "de") + "fg");
    ASSERT_EQ(FPages.size(), 3u);
    QByteArrayList first(39, "ab");
    first.append(QByteArray(80, 'c'));
    EXPECT_EQ(SourceTextOf(FPages[0], *FPages.Source()), first);
    QByteArrayList second { QByteArray(20, 'c') };
    second.append(QByteArrayList(39, "de"));
    EXPECT_EQ(SourceTextOf(FPages[1], *FPages.Source()), second);
    EXPECT_EQ(SourceTextOf(FPages[2], *FPages.Source()), QByteArrayList({ "fg" }));
}

TEST(GatherPageText, TakesTheSpanInclusive)
{
    // The source lines are "abcdef", "ghi" and "jklmn"; the end offset is inclusive, so end offset
    // 1 on "jklmn" gives "jk".
    const TSourceText text("abcdef\r\nghi\r\njklmn");
    struct TCase {
        int32_t StartOffset, StartLine, EndLine, EndOffset;
        QByteArrayList Expected;
    } const cases[] = {
        { 2, 0, 2, 1, { "cdef", "ghi", "jk" } },
        { 1, 1, 1, 1, { "h" } },
        { 0, 0, 0, 5, { "abcdef" } },
        { 0, 1, 2, -1, { "ghi", "" } },
        { 0, 2, 1, 0, {} },
    };
    for (const TCase& c : cases) {
        QByteArrayList target;
        // An end line before the start line gives no text at all.
        GatherPageText(target, text, c.StartOffset, c.StartLine, c.EndLine, c.EndOffset);
        EXPECT_EQ(target, c.Expected) << c.StartLine << "/" << c.EndLine;
    }
}

namespace
{

// The lookup as a plain scan from the first page: the reference.
int FindPageByScan(const TPages& pages, TLinePos pos)
{
    int found = -1;
    // The last page whose first position is not after pos; pages before the last need no further
    // test, since the next page's start bounds them.
    for (size_t p = 0; p < pages.size() && !(pos < pages[p].LinePos[0]); ++p)
        found = int(p);
    if (found < 0 || size_t(found) + 1 < pages.size())
        return found;
    const TOnePage& page = pages[size_t(found)];
    const int last = page.Lines.count() - 1;
    const TLinePos line = page.LinePos[last];
    // On the last page, pos must not lie past its last display line unless it falls inside it; pos
    // equal to that line's start is accepted.
    const bool inside = pos.LineIndex == line.LineIndex && pos.Offset < line.Offset + page.Lines.at(last).size();
    return pos > line && !inside ? -1 : found;
}

} // namespace

TEST_F(Pagination, FindPageOfPosFindsThePageOfEveryStoredPosition)
{
    // Short lines, then one source line long enough for several pages, then more lines.
    Build(Lines(30, "ab") + Hanzi(40 * 100 + 7) + "\r\n" + Lines(50, "cd") + "ef");
    ASSERT_GT(FPages.size(), 4u);
    for (size_t p = 0; p < FPages.size(); ++p)
        EXPECT_EQ(FindPageOfPos(FPages, PositionText(FPages[p].LinePos[0])), int(p)) << p;
    // A page that begins in the middle of the long line.
    EXPECT_EQ(FPages[2].LinePos[0].LineIndex, 30);
    EXPECT_GT(FPages[2].LinePos[0].Offset, 0);

    for (int line = 0; line < 83; ++line)
        for (int offset : { 0, 1, 79, 80, 81, 799, 800, 4000, 8013, 8014, 100000 }) {
            const TLinePos pos { offset, line };
            ASSERT_EQ(FindPageOfPos(FPages, PositionText(pos)), FindPageByScan(FPages, pos)) << offset << "/" << line;
        }
}

TEST_F(Pagination, FindPageOfPosRejectsWhatNoPageHolds)
{
    Build(Lines(50, "abc") + "xyz");
    ASSERT_EQ(FPages.size(), 2u);
    struct TCase {
        const char* Position;
        int Page;
    } const cases[] = {
        { "0/0", 0 }, { "0/45", 1 }, { "2/50", 1 }, // inside the last display line
        { "3/50", -1 }, // just past the end
        { "0/51", -1 }, { "0/99999", -1 }, { "", -1 }, { "12", -1 }, // no "/"
        { "abc/def", 0 }, // text that is no integer counts as 0
        { "0/40/7", 0 }, // "40/7" is no integer
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FindPageOfPos(FPages, QString::fromLatin1(c.Position)), c.Page) << c.Position;
    // With no pages, no position is found.
    EXPECT_EQ(FindPageOfPos(TPages(), u"0/0"_qs), -1);
}

TEST_F(Pagination, FindPageOfPosOnEmptyLastLineHoldsOnlyItsOwnPosition)
{
    Build("a\r\n\r\n");
    ASSERT_EQ(FPages.size(), 1u);
    EXPECT_EQ(FindPageOfPos(FPages, u"0/1"_qs), 0);
    // The empty last source line accepts only offset 0; offset 1 lies past it.
    EXPECT_EQ(FindPageOfPos(FPages, u"1/1"_qs), -1);
}

TEST_F(Pagination, PageFirstTextSkipsBlankLines)
{
    // Lines of spaces and tabs are skipped, and trailing ASCII spaces are dropped, while the
    // leading ideographic spaces of the first text stay.
    Build("\r\n \t \r\n" + ToGbk(u"　　第一章") + "  \r\nrest");
    ASSERT_EQ(FPages.size(), 1u);
    EXPECT_EQ(PageFirstText(FPages[0]), ToGbk(u"　　第一章"));

    Build(" \r\n\r\n  a b  \r\n");
    // ASCII spaces are trimmed on both sides, but the inner space stays.
    EXPECT_EQ(PageFirstText(FPages[0]), "a b");

    Build(" \r\n\t\r\n");
    // A page of blank lines alone has an empty first text.
    EXPECT_TRUE(PageFirstText(FPages[0]).isEmpty());
}

TEST(RemoveLastPage, DropsOnePageOrNothing)
{
    TPages pages;
    pages.Append({ 0, 0 });
    pages.Append({ 0, 1 });
    RemoveLastPage(pages);
    EXPECT_EQ(pages.size(), 1u);
    RemoveLastPage(pages);
    // Removing from an empty list does nothing.
    RemoveLastPage(pages);
    EXPECT_TRUE(pages.empty());
}

// The 80-byte rule applies to whole characters: a four-byte character is
// never split, whichever of its bytes the cut would fall after.
TEST(CutByBytesFourByte, FourByteCharactersAreNeverSplit)
{
    const QByteArray emoji = ToGbk(u"😀");
    ASSERT_EQ(emoji.size(), 4);
    struct TCase {
        QByteArray Line;
        int N;
        std::vector<TPiece> Pieces;
    } const cases[] = {
        { "a" + emoji.repeated(20), 80, { { 0, 77 }, { 77, 4 } } },
        { "ab" + emoji.repeated(20), 80, { { 0, 78 }, { 78, 4 } } },
        { "abc" + emoji.repeated(20), 80, { { 0, 79 }, { 79, 4 } } },
        { emoji.repeated(20) + "x", 80, { { 0, 80 }, { 80, 1 } } },
        { "a" + emoji + ToGbk(u"一"), 3, { { 0, 1 }, { 1, 4 }, { 5, 2 } } },
        { emoji + emoji, 1, { { 0, 4 }, { 4, 4 } } },
        // Pairs that only look like halves of a four-byte character.
        { QByteArray::fromHex("8130") + "x" + emoji, 4, { { 0, 3 }, { 3, 4 } } },
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Cut(c.Line, c.N), c.Pieces) << c.Line.toHex().toStdString() << " n " << c.N;
        QByteArrayList pieces;
        QList<int32_t> offsets;
        CutByBytes(pieces, offsets, c.Line, c.N);
        ASSERT_EQ(pieces.size(), qsizetype(c.Pieces.size()));
        for (qsizetype i = 0; i < pieces.size(); ++i)
            EXPECT_EQ(pieces[i], c.Line.sliced(c.Pieces[size_t(i)].Offset, c.Pieces[size_t(i)].Length));
    }
}

// Closing the window while a large book is laid out calls the layout off.
TEST_F(Pagination, LayoutCalledOffLeavesNoPages)
{
    Build(Lines(400));
    ASSERT_EQ(FPages.size(), 10u);
    // With the flag already set, BuildPages returns false and leaves no pages, no source and a
    // count of 0, even though earlier pages existed.
    const std::atomic<bool> calledOff = true;
    EXPECT_FALSE(BuildPages(FPages, TextFromGbk(Lines(400)), FBody, FBody, FSpacing, FTotalChars, &calledOff));
    EXPECT_TRUE(FPages.empty());
    EXPECT_EQ(FPages.Source(), nullptr);
    EXPECT_EQ(FTotalChars, 0);
    const std::atomic<bool> goOn = false;
    // A clear flag lets the layout finish and return true.
    EXPECT_TRUE(BuildPages(FPages, TextFromGbk(Lines(400)), FBody, FBody, FSpacing, FTotalChars, &goOn));
    EXPECT_EQ(FPages.size(), 10u);
}
