#pragma once
// The decoded text of a book and its source lines. Lines end at CR, LF or
// CR LF, and a final line end adds no empty line. The lines are not kept one
// by one, since a book of empty lines would need several times its own size
// for them: a sparse table of line starts, one every few lines or kilobytes,
// finds any line with a short scan.

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// Offset of the first CR or LF in text[from, to), or to.
qsizetype FindLineBreak(const char* text, qsizetype from, qsizetype to);

// One entry of the sparse table: a line and where it starts.
struct TLineMark {
    int32_t Line = 0;
    int32_t Start = 0;
};

// One line: its index, where it starts, its length without the line end.
struct TLineSpan {
    qsizetype Index = 0;
    qsizetype Start = 0;
    qsizetype Length = 0;
};

class TSourceText
{
public:
    TSourceText() = default;
    // Indexes text, which must hold no NUL (the reader cuts it there).
    explicit TSourceText(QByteArray text);

    QByteArray Text;

    qsizetype LineCount() const { return FLineCount; }
    qsizetype LineStart(qsizetype k) const;
    QByteArrayView Line(qsizetype k) const { return LineAt(LineStart(k)); }
    // The line that begins at byte start, line end excluded.
    QByteArrayView LineAt(qsizetype start) const;
    // Where the line after one of length bytes beginning at start begins.
    qsizetype StartAfter(qsizetype start, qsizetype length) const
    {
        qsizetype at = start + length;
        if (at >= Text.size())
            return Text.size();
        const char* data = Text.constData();
        if (data[at] == '\r' && at + 1 < Text.size() && data[at + 1] == '\n')
            ++at;
        return at + 1;
    }
    // The line that holds byte at (a line end belongs to the line it ends);
    // the last line for at past the end.
    TLineSpan LineHolding(qsizetype at) const;

    // Calls f(index, start, line) for every line in order, until it returns false.
    template <typename F> void ForEachLine(F&& f) const
    {
        qsizetype start = 0;
        for (qsizetype k = 0; k < FLineCount; ++k) {
            const QByteArrayView line = LineAt(start);
            if (!f(k, start, line))
                return;
            start = StartAfter(start, line.size());
        }
    }

    // A table made by another walk over the lines: marks in order, the
    // first for line 0 (when there are lines), each taken where WantsMark says.
    TSourceText(QByteArray text, std::vector<TLineMark> marks, qsizetype lineCount);
    static bool WantsMark(qsizetype line, qsizetype start, qsizetype lastMarkStart)
    {
        return (line & (LinesPerMark - 1)) == 0 || start - lastMarkStart > BytesPerMark;
    }

private:
    // Where the line after the one beginning at start begins; the text's size
    // after the last line.
    qsizetype NextLineStart(qsizetype start) const;

    static constexpr qsizetype LinesPerMark = 32;
    static constexpr qsizetype BytesPerMark = 4096;

    std::vector<TLineMark> FMarks;
    qsizetype FLineCount = 0;
};

using TSourceTextPtr = std::shared_ptr<const TSourceText>;

// Bits i set where byte i of the count (at most 64) at text is CR, and LF.
struct TLineBreakBits {
    uint64_t Cr = 0;
    uint64_t Lf = 0;
};
TLineBreakBits LineBreakBits(const char* text, qsizetype count);

// Walks the lines of text, calling f(start, length) for each, in order; an f
// that returns bool stops the walk by returning false. The line ends are
// found 64 bytes at a time, so a book of empty lines costs no more than a
// step per line.
template <typename F> void ForEachSourceLine(QByteArrayView text, F&& f)
{
    const char* data = text.data();
    const qsizetype size = text.size();
    qsizetype lineStart = 0;
    uint64_t crBefore = 0; // a CR in the last byte of the block before
    for (qsizetype block = 0; block < size; block += 64) {
        const TLineBreakBits bits = LineBreakBits(data + block, std::min<qsizetype>(64, size - block));
        // The LF of a CR LF ends nothing more.
        uint64_t breaks = bits.Cr | (bits.Lf & ~(bits.Cr << 1 | crBefore));
        crBefore = bits.Cr >> 63;
        for (; breaks != 0; breaks &= breaks - 1) {
            const qsizetype at = block + std::countr_zero(breaks);
            if constexpr (std::is_same_v<std::invoke_result_t<F, qsizetype, qsizetype>, bool>) {
                if (!f(lineStart, at - lineStart))
                    return;
            } else {
                f(lineStart, at - lineStart);
            }
            lineStart = at + 1;
            if (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n')
                ++lineStart;
        }
    }
    if (lineStart < size)
        f(lineStart, size - lineStart);
}
