// The sparse line table and the pages made on demand, against plain
// reference walks over the same text.

#include "app/model/SourceLines.h"
#include "app/model/Pagination.h"
#include "app/model/TextReader.h"
#include "bench/BookGenerator.h"
#include "common/Gbk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace
{

struct TRefLine {
    qsizetype Start;
    qsizetype Length;
};

// Lines end at CR, LF or CR LF, worked out one byte at a time.
std::vector<TRefLine> SplitBySteps(const QByteArray& text)
{
    std::vector<TRefLine> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back({ start, i - start });
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back({ start, text.size() - start });
    return lines;
}

// Lines of every length from empty to past the table's byte step, with
// every kind of line end, double-byte and four-byte characters.
QByteArray MixedText(uint32_t seed, int lines)
{
    std::mt19937 random(seed);
    static const QByteArray characters[] = { "a", "7", ToGbk(u"一"), ToGbk(u"，"), QByteArray::fromHex("8139EF30") };
    static const QByteArray ends[] = { "\r\n", "\n", "\r", "\r\r\n", "\n\n" };
    QByteArray text;
    for (int k = 0; k < lines; ++k) {
        const int kind = int(random() % 10);
        const qsizetype length = kind < 3 ? 0 : kind < 8 ? qsizetype(random() % 200) : qsizetype(random() % 9000);
        const qsizetype end = text.size() + length;
        while (text.size() < end)
            text += characters[random() % 5];
        text += ends[random() % 5];
    }
    return text;
}

} // namespace

TEST(SourceLines, TableFindsEveryLineAndByte)
{
    for (const QByteArray& text :
        { QByteArray(), QByteArray("\n"), QByteArray("a"), QByteArray("\r\n\r\n"), QByteArray("a\rb\nc\r\nd"),
            QByteArray(5000, 'x') + "\n\n" + QByteArray(70, 'y'), MixedText(1, 3000), MixedText(2, 300) + "tail" }) {
        const std::vector<TRefLine> expected = SplitBySteps(text);
        const TSourceText source(text);
        ASSERT_EQ(source.LineCount(), qsizetype(expected.size())) << text.left(40).toStdString();
        std::vector<TRefLine> walked;
        source.ForEachLine([&](qsizetype k, qsizetype start, QByteArrayView line) {
            EXPECT_EQ(k, qsizetype(walked.size()));
            walked.push_back({ start, line.size() });
            return true;
        });
        ASSERT_EQ(walked.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(walked[k].Start, expected[k].Start) << k;
            ASSERT_EQ(walked[k].Length, expected[k].Length) << k;
            ASSERT_EQ(source.LineStart(qsizetype(k)), expected[k].Start) << k;
            ASSERT_EQ(source.Line(qsizetype(k)).size(), expected[k].Length) << k;
        }
        // Every byte, line ends included, belongs to the line it is in or ends.
        size_t k = 0;
        for (qsizetype at = 0; at < text.size(); ++at) {
            while (k + 1 < expected.size() && expected[k + 1].Start <= at)
                ++k;
            const TLineSpan span = source.LineHolding(at);
            ASSERT_EQ(span.Index, qsizetype(k)) << "byte " << at;
            ASSERT_EQ(span.Start, expected[k].Start) << "byte " << at;
            ASSERT_EQ(span.Length, expected[k].Length) << "byte " << at;
        }
    }
}

// Where every display line of the pages' source text begins, by the whole-line cut.
std::vector<TLinePos> WholeLineCut(const TPages& pages, int maxBytes)
{
    std::vector<TLinePos> positions;
    std::vector<TPiece> pieces;
    pages.Source()->ForEachLine([&](qsizetype k, qsizetype, QByteArrayView line) {
        CutByBytes(pieces, line, maxBytes);
        for (const TPiece& piece : pieces)
            positions.push_back({ piece.Offset, int32_t(k) });
        return true;
    });
    return positions;
}

// A page is cut again from where it begins whenever it is asked for, also
// anywhere in a line of megabytes, where it is cut from there only: its lines
// must be those of the whole-line cut, at every width.
TEST(SourceLines, MadePagesHoldTheWholeLineCut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.txt"));
    ASSERT_TRUE(WriteBook(path, 256 << 10, TBookEncoding::Gbk, 99).Ok);
    const QByteArray generated = ReadTextFile(path).Text;
    const QByteArray longLines = MixedText(3, 400) + QByteArray(3, 'z') + ToGbk(QString(300000, QChar(u'一')))
        + QByteArray::fromHex("8139EF30").repeated(5000) + "\r\nend";
    for (const QByteArray& text : { generated, longLines }) {
        for (const int maxBytes : { 1, 2, 3, 33, MaxLineBytes }) {
            TLineFont body;
            body.MaxBytes = maxBytes;
            TPages pages;
            int32_t chars = 0;
            BuildPages(pages, text, body, body, 0, chars);
            const std::vector<TLinePos> expected = WholeLineCut(pages, maxBytes);
            ASSERT_EQ(pages.size(), (expected.size() + LinesPerPage - 1) / LinesPerPage) << maxBytes;
            // From the back, so no page is made right after the one before it.
            for (size_t p = pages.size(); p-- > 0;) {
                const TOnePage& page = pages[p];
                const size_t first = p * LinesPerPage;
                ASSERT_EQ(size_t(page.Lines.count()), std::min<size_t>(LinesPerPage, expected.size() - first));
                for (int i = 0; i < page.Lines.count(); ++i)
                    ASSERT_EQ(page.LinePos[size_t(i)], expected[first + size_t(i)]) << maxBytes << " page " << p;
            }
        }
    }
}

// What a page shows beyond its text lives in the book, not in the made page:
// it survives the made page being dropped, and the made pages stay few.
TEST(SourceLines, PageStateOutlivesTheMadePage)
{
    QByteArray text;
    for (int k = 0; k < 40 * 1000; ++k)
        text += "line " + QByteArray::number(k) + "\r\n";
    TLineFont body;
    TPages pages;
    int32_t chars = 0;
    BuildPages(pages, text, body, body, 0, chars);
    ASSERT_EQ(pages.size(), 1000u);
    pages.SetBookmarked(500, true);
    pages.SetHighlights({ { 500, 3, 1, 4 } });
    pages.SetConvertMode(1);
    const TOnePage& held = pages[500];
    EXPECT_EQ(held.Lines.at(0), "line 20000");
    // A reference holds while fewer than MadePagesKept other pages are asked for.
    for (int p = 0; p < TPages::MadePagesKept - 1; ++p)
        (void)pages[size_t(p)];
    EXPECT_EQ(held.Lines.at(0), "line 20000");
    for (const TOnePage& page : pages)
        (void)page;
    EXPECT_LE(pages.MadeCount(), size_t(2 * TPages::MadePagesKept));

    const TOnePage& again = pages[500];
    EXPECT_EQ(again.Lines.at(0), "line 20000");
    EXPECT_TRUE(again.Bookmarked);
    EXPECT_EQ(again.HiStart[3], 1);
    EXPECT_EQ(again.HiEnd[3], 4);
    EXPECT_EQ(again.ConvertMode, 1);
    EXPECT_FALSE(pages[499].Bookmarked);
    EXPECT_EQ(pages[499].HiEnd[3], 0);
}
