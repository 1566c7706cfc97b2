/*
 * Finds line ends in decoded text, and builds and queries the sparse line table. FindLineBreak
 * looks for the next CR or LF from an offset. LineBreakBits gives CR and LF bit masks of a block
 * for ForEachSourceLine. The constructor walks every line once to record marks. LineStart and
 * LineHolding then binary-search the marks, by line or by byte, and step forward with
 * FindLineBreak and StartAfter.
 */
#include "app/model/SourceLines.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

qsizetype FindLineBreak(const char* text, qsizetype from, qsizetype to)
{
    auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
    // Empty lines are common enough to be answered before the wide compare.
    if (from < to && isBreak(text[from]))
        return from;
#if defined(__SSE2__)
    // One compare finds every byte up to CR (0x0D); the few other control
    // bytes among them, a tab say, are passed over one by one.
    const __m128i cr = _mm_set1_epi8('\r');
    for (; from + 32 <= to; from += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from + 16));
        // min(a, CR) equals a exactly for bytes at most 0x0D taken unsigned, so GBK high bytes and
        // all printable ASCII leave their bits clear.
        uint32_t low = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(a, cr), a)))
            | uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(b, cr), b))) << 16;
        // Clearing the lowest set bit each time visits candidates in byte order, so the first
        // break found is the earliest.
        for (; low != 0; low &= low - 1) {
            const qsizetype at = from + std::countr_zero(low);
            if (isBreak(text[at]))
                return at;
        }
    }
#endif
    // This loop handles the tail of under 32 bytes, or the whole range without SSE2.
    for (; from < to; ++from)
        if (isBreak(text[from]))
            return from;
    return to;
}

TLineBreakBits LineBreakBits(const char* text, qsizetype count)
{
    TLineBreakBits bits;
#if defined(__SSE2__)
    // Only a full 64-byte block takes the vector path. Loading four 16-byte lanes from a shorter
    // block would read past count.
    if (count == 64) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * i));
            // Each 16-bit lane mask is shifted to bits 16*i, so bit j of Cr and Lf matches byte j
            // of the block.
            bits.Cr |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))) << (16 * i);
            bits.Lf |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))) << (16 * i);
        }
        return bits;
    }
#endif
    for (qsizetype i = 0; i < count; ++i) {
        if (text[i] == '\r')
            bits.Cr |= uint64_t(1) << i;
        else if (text[i] == '\n')
            bits.Lf |= uint64_t(1) << i;
    }
    return bits;
}

TSourceText::TSourceText(QByteArray text)
    : Text(std::move(text))
{
    qsizetype lastMark = 0;
    ForEachSourceLine(Text, [&](qsizetype start, qsizetype) {
        if (WantsMark(FLineCount, start, lastMark)) {
            FMarks.push_back({ int32_t(FLineCount), int32_t(start) });
            lastMark = start;
        }
        ++FLineCount;
    });
    // The table does not grow after construction, so the spare capacity is released.
    FMarks.shrink_to_fit();
}

TSourceText::TSourceText(QByteArray text, std::vector<TLineMark> marks, qsizetype lineCount)
    : Text(std::move(text))
    , FMarks(std::move(marks))
    , FLineCount(lineCount)
{
}

qsizetype TSourceText::LineStart(qsizetype k) const
{
    // Empty text has no marks, and there every line starts at 0.
    if (k <= 0 || FMarks.empty())
        return 0;
    // Past the last line the answer is the text's size, the same value NextLineStart gives after
    // the last line.
    if (k >= FLineCount)
        return Text.size();
    const auto after = std::upper_bound(
        FMarks.begin(), FMarks.end(), k, [](qsizetype line, const TLineMark& m) { return line < m.Line; });
    const TLineMark& mark = *(after - 1);
    qsizetype start = mark.Start;
    for (qsizetype line = mark.Line; line < k; ++line)
        start = NextLineStart(start);
    return start;
}

QByteArrayView TSourceText::LineAt(qsizetype start) const
{
    const qsizetype end = FindLineBreak(Text.constData(), start, Text.size());
    return { Text.constData() + start, end - start };
}

qsizetype TSourceText::NextLineStart(qsizetype start) const
{
    return StartAfter(start, FindLineBreak(Text.constData(), start, Text.size()) - start);
}

TLineSpan TSourceText::LineHolding(qsizetype at) const
{
    if (FMarks.empty())
        return {};
    // The search finds the last mark starting at or before at.
    const auto after = std::upper_bound(
        FMarks.begin(), FMarks.end(), at, [](qsizetype byte, const TLineMark& m) { return byte < m.Start; });
    const TLineMark& mark = *(after - 1);
    TLineSpan span { mark.Line, mark.Start, LineAt(mark.Start).size() };
    for (;;) {
        const qsizetype next = StartAfter(span.Start, span.Length);
        if (next > at || span.Index + 1 >= FLineCount)
            return span;
        span = { span.Index + 1, next, LineAt(next).size() };
    }
}
