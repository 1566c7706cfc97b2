/*
 * Converts positions in the decoded text to byte places in the raw file and back, assuming both
 * keep the same lines and the same count of characters before a point within a line. TRawLines
 * walks the file's lines in the code units of the encoding and steps one character at a time in
 * that encoding, while the decoded line is stepped with NextCharEnd. Both directions visit their
 * items in line order, so one forward-only TRawLines serves them all, and each result is stored at
 * its item's original index.
 */
#include "app/library/FilePlaces.h"

#include "app/library/SourceText.h"
#include "app/model/SourceLines.h"
#include "app/model/TextReader.h"

#include <algorithm>
#include <numeric>

namespace
{

// The file as lines of code units: bytes, or UTF-16 units in either order.
class TRawLines
{
public:
    // Sets the unit size, the byte order and the first byte after any signature; the first line
    // starts there.
    TRawLines(QByteArrayView file, int encoding)
        : FData(reinterpret_cast<const uchar*>(file.data()))
        , FSize(file.size())
        , FEncoding(encoding)
    {
        FUnit = IsUtf16() ? 2 : 1;
        FBigEndian = encoding == EncodingUtf16Be || encoding == EncodingUtf16BeNoMark;
        // Signatures are skipped as the reader skips them.
        if (FUnit == 2 && FSize >= 2 && UnitAt(0) == 0xFEFF)
            FStart = 2;
        else if (encoding == EncodingUtf8)
            FStart = std::min<qsizetype>(3, FSize);
        else if (encoding == EncodingUtf8NoMark && file.startsWith("\xEF\xBB\xBF"))
            FStart = 3;
        // Drops a trailing odd byte of UTF-16 so UnitAt never reads a half unit: with start 2 and
        // size 9, (9 − 2) % 2 is 1, so the size becomes 8.
        FSize -= (FSize - FStart) % FUnit;
        FLineStart = FStart;
    }

    // Moves to line k (not before the line it is on); false past the last line.
    bool SeekLine(qsizetype k)
    {
        // Moves only forward. A CR, an LF or a CR LF pair each end one line, so "\r\n" is one
        // break and "\n\r" is two.
        while (FLine < k) {
            if (FLineStart >= FSize)
                return false;
            qsizetype at = LineEnd(FLineStart);
            if (at < FSize) {
                const bool cr = UnitAt(at) == '\r';
                at += FUnit;
                if (cr && at < FSize && UnitAt(at) == '\n')
                    at += FUnit;
            }
            FLineStart = at;
            ++FLine;
        }
        // A line that would start exactly at the end of the file, after a final break, counts as
        // absent.
        return FLineStart < FSize;
    }

    qsizetype LineStart() const { return FLineStart; }
    qsizetype LineEnd(qsizetype from) const
    {
        qsizetype at = from;
        while (at < FSize) {
            const unsigned unit = UnitAt(at);
            if (unit == '\r' || unit == '\n')
                break;
            at += FUnit;
        }
        return at;
    }

    // Where the character that begins at byte at (below end) ends.
    qsizetype NextChar(qsizetype at, qsizetype end) const
    {
        const uchar b = FData[at];
        switch (FEncoding) {
        case EncodingUtf16Le:
        case EncodingUtf16Be:
        case EncodingUtf16LeNoMark:
        case EncodingUtf16BeNoMark: {
            const unsigned unit = UnitAt(at);
            // A high surrogate followed inside the line by a low one is one 4-byte character; an
            // unpaired unit is a character of 2 bytes.
            if (unit >= 0xD800 && unit < 0xDC00 && at + 4 <= end) {
                const unsigned low = UnitAt(at + 2);
                if (low >= 0xDC00 && low < 0xE000)
                    return at + 4;
            }
            return at + 2;
        }
        case EncodingUtf8:
        case EncodingUtf8NoMark: {
            // The lead byte gives the length: below C2 it is 1, C2–DF 2, E0–EF 3, F0–F4 4, above
            // that 1. Continuation bytes are taken only while they match 10xxxxxx, so a broken
            // sequence ends early. E4 B8 AD steps 3 bytes.
            const int length = b < 0xC2 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 1;
            qsizetype next = at + 1;
            while (next < end && next < at + length && (FData[next] & 0xC0) == 0x80)
                ++next;
            return next;
        }
        case EncodingBig5:
            // A Big5 lead byte from 81 to FE takes the next byte as well when it is still inside
            // the line.
            return b >= 0x81 && b <= 0xFE && at + 1 < end ? at + 2 : at + 1;
        default:
            // Other encodings are stepped with the same NextCharEnd routine that is used on the
            // decoded text.
            return NextCharEnd(reinterpret_cast<const char*>(FData), at, end);
        }
    }

private:
    bool IsUtf16() const
    {
        return FEncoding == EncodingUtf16Le || FEncoding == EncodingUtf16Be || FEncoding == EncodingUtf16LeNoMark
            || FEncoding == EncodingUtf16BeNoMark;
    }
    unsigned UnitAt(qsizetype at) const
    {
        if (FUnit == 1)
            return FData[at];
        // The bytes 4E 2D read as 0x4E2D in big-endian order and as 0x2D4E in little-endian order.
        return FBigEndian ? unsigned(FData[at]) << 8 | FData[at + 1] : unsigned(FData[at + 1]) << 8 | FData[at];
    }

    const uchar* FData;
    qsizetype FSize;
    int FEncoding;
    int FUnit = 1;
    bool FBigEndian = false;
    qsizetype FStart = 0;
    qsizetype FLine = 0;
    qsizetype FLineStart = 0;
};

// Indexes of items in the order of their lines, so the file is walked once.
template <typename T, typename LineOf> std::vector<size_t> ByLine(std::span<const T> items, LineOf lineOf)
{
    // The stable sort keeps items on the same line in input order: lines [5, 2, 5] give the order
    // [1, 0, 2].
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(
        order.begin(), order.end(), [&](size_t a, size_t b) { return lineOf(items[a]) < lineOf(items[b]); });
    return order;
}

} // namespace

std::vector<std::optional<TFilePlace>> FilePlacesOf(
    QByteArrayView file, int encoding, const TSourceText& text, std::span<const TLinePos> positions)
{
    std::vector<std::optional<TFilePlace>> places(positions.size());
    TRawLines raw(file, encoding);
    for (size_t i : ByLine(positions, [](const TLinePos& p) { return p.LineIndex; })) {
        const TLinePos pos = positions[i];
        // A position out of range, or on a line the file lacks, keeps its empty result.
        if (pos.LineIndex < 0 || pos.LineIndex >= text.LineCount() || pos.Offset < 0 || !raw.SeekLine(pos.LineIndex))
            continue;
        const QByteArrayView line = text.Line(pos.LineIndex);
        if (pos.Offset > line.size())
            continue;
        qsizetype chars = 0;
        // Counts the decoded characters that begin before the offset, so an offset inside a
        // character counts that character too.
        for (qsizetype at = 0; at < pos.Offset; at = NextCharEnd(line.data(), at, line.size()))
            ++chars;
        const qsizetype start = raw.LineStart();
        const qsizetype end = raw.LineEnd(start);
        qsizetype at = start;
        // Steps the same number of characters through the raw line; if the line runs out first,
        // the position gets no place.
        for (; chars > 0 && at < end; --chars)
            at = raw.NextChar(at, end);
        if (chars > 0)
            continue;
        // The offset is in bytes from the line's start, and the first line starts after the
        // signature, so the signature is never counted.
        places[i] = TFilePlace { pos.LineIndex, at - start };
    }
    return places;
}

std::vector<std::optional<TLinePos>> PositionsOf(
    QByteArrayView file, int encoding, const TSourceText& text, std::span<const TFilePlace> places)
{
    std::vector<std::optional<TLinePos>> positions(places.size());
    TRawLines raw(file, encoding);
    for (size_t i : ByLine(places, [](const TFilePlace& p) { return p.Line; })) {
        const TFilePlace place = places[i];
        if (place.Line < 0 || place.Line >= text.LineCount() || place.Offset < 0 || !raw.SeekLine(place.Line))
            continue;
        const qsizetype start = raw.LineStart();
        const qsizetype end = raw.LineEnd(start);
        // An offset past the raw line's length gives nothing.
        if (place.Offset > end - start)
            continue;
        // A place inside a character of this encoding goes to that character.
        qsizetype chars = 0;
        // Counts the characters that end at or before the offset. For the UTF-8 line E4 B8 AD 41,
        // offset 2 counts 0 and offset 3 counts 1.
        for (qsizetype at = start; at < end;) {
            const qsizetype next = raw.NextChar(at, end);
            if (next - start > place.Offset)
                break;
            at = next;
            ++chars;
        }
        const QByteArrayView line = text.Line(place.Line);
        qsizetype offset = 0;
        // Walks the same count of characters in the decoded line; a decoded line with fewer
        // characters gives nothing.
        for (; chars > 0 && offset < line.size(); --chars)
            offset = NextCharEnd(line.data(), offset, line.size());
        if (chars > 0)
            continue;
        positions[i] = TLinePos { int32_t(offset), place.Line };
    }
    return positions;
}
