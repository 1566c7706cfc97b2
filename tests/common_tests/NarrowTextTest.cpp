/*
 * Tests ForEachLine, which reads a device in chunks and hands each line, without its line end, to
 * a callback, skipping lines over a byte limit. ForEachFileLine does the same for a path and
 * reports the outcome as a TReadResult.
 */
#include "common/NarrowText.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Wraps the bytes in a QBuffer so the splitter reads a real device; the chunk size sets how much
// each read takes, letting tests put line ends across chunk boundaries.
QList<QByteArray> Lines(const QByteArray& bytes, qsizetype maxLineBytes, qsizetype chunkBytes)
{
    QList<QByteArray> lines;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_TRUE(ForEachLine(
        buffer, [&](QByteArrayView line) { lines.append(line.toByteArray()); }, maxLineBytes, chunkBytes));
    return lines;
}

struct TSplitCase {
    const char* Name;
    QByteArray Bytes;
    QList<QByteArray> Expected;
};

} // namespace

TEST(NarrowText, SplitsOnEveryLineEndAtAnyChunkSize)
{
    // CR LF, lone LF and lone CR each end a line, while LF then CR is two ends. A last line
    // without an end is still delivered, empty input gives no lines, and NUL bytes are ordinary
    // content.
    const TSplitCase cases[] = {
        { "crlf", "a\r\nb\r\n", { "a", "b" } },
        { "lf", "a\nb", { "a", "b" } },
        { "cr", "a\rb\r", { "a", "b" } },
        { "mixed with empty lines", "a\r\n\nb\r\rc", { "a", "", "b", "", "c" } },
        { "lf cr is two line ends", "a\n\rb", { "a", "", "b" } },
        { "nul bytes stay in the line", QByteArray("a\0b\r\nc", 6), { QByteArray("a\0b", 3), "c" } },
        { "empty input", "", {} },
    };
    // Chunk size 1 and 2 put a CR LF across a chunk boundary.
    for (const auto& c : cases)
        for (qsizetype chunk : { 1, 2, 3, 1 << 20 })
            EXPECT_EQ(Lines(c.Bytes, 100, chunk), c.Expected) << c.Name << ", chunk " << chunk;
}

TEST(NarrowText, SkipsOverlongLinesWithoutLosingTheirNeighbours)
{
    // With a 10-byte limit the 50-byte line and the 11-byte tail are dropped whole. A line of
    // exactly 10 bytes is kept, so the limit is inclusive.
    const QByteArray bytes = "short\r\n" + QByteArray(50, 'x') + "\r\nafter\r\n" + QByteArray(11, 'y');
    for (qsizetype chunk : { 1, 7, 1 << 20 })
        EXPECT_EQ(Lines(bytes, 10, chunk), (QList<QByteArray> { "short", "after" })) << "chunk " << chunk;
    EXPECT_EQ(Lines(QByteArray(10, 'z'), 10, 3), QList<QByteArray> { QByteArray(10, 'z') });
}

TEST(NarrowText, MissingFileIsNotAnError)
{
    QTemporaryDir dir;
    // An absent file counts as success with Missing set.
    const TReadResult result = ForEachFileLine(dir.filePath("none.txt"), [](QByteArrayView) {});
    EXPECT_TRUE(result.Ok);
    EXPECT_TRUE(result.Missing);
}

TEST(NarrowText, FolderInPlaceOfFileIsAnError)
{
    QTemporaryDir dir;
    // A folder path fails, without Missing, and carries an error text.
    const TReadResult result = ForEachFileLine(dir.path(), [](QByteArrayView) {});
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Missing);
    EXPECT_FALSE(result.Error.isEmpty());
}

TEST(NarrowText, RoundTripsChineseText)
{
    const QString text = QStringLiteral("D:\\小说\\三国演义.txt");
    // StringToNarrow and NarrowToString must invert each other for Chinese paths.
    EXPECT_EQ(NarrowToString(StringToNarrow(text)), text);
}
