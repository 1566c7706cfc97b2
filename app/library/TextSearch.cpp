#include "app/library/TextSearch.h"

#include "common/CH_Functions.h"
#include "common/Gbk.h"

#include <algorithm>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

// The scan polls its cancel flag once per chunk: a few milliseconds of work.
constexpr qsizetype SearchChunk = qsizetype(4) << 20;

bool IsAsciiLetter(uchar b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

bool IsDigit(uchar b)
{
    return b >= 0x30 && b <= 0x39;
}

} // namespace

TNeedle::TNeedle(QByteArray bytes)
    : FBytes(std::move(bytes))
    , FFolded(FBytes)
    , FFolds(size_t(FBytes.size()), false)
{
    const qsizetype n = FBytes.size();
    for (qsizetype at = 0; at < n;) {
        const qsizetype next = NextCharEnd(FBytes.constData(), at, n);
        const auto b = static_cast<uchar>(FBytes[at]);
        if (next == at + 1 && IsAsciiLetter(b)) {
            FFolds[size_t(at)] = true;
            FFolded[at] = char(b | 0x20);
        }
        at = next;
    }
}

bool TNeedle::MatchesAt(const char* text) const
{
    const qsizetype n = FBytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char t = text[i];
        if (t == FBytes[i])
            continue;
        // x | 0x20 is a lower-case letter only for that letter in either case.
        if (!FFolds[size_t(i)] || char(t | 0x20) != FFolded[i])
            return false;
    }
    return true;
}

qsizetype TNeedle::Find(const char* text, qsizetype size, qsizetype from, qsizetype to) const
{
    const qsizetype n = FBytes.size();
    if (n == 0)
        return -1;
    to = std::min(to, size - n + 1);
    // Candidates have the needle's first and last byte in place (folded where
    // they fold), 16 positions at a time: far fewer than the places of any
    // one byte, which in Chinese text recurs every few dozen bytes.
    const qsizetype gap = n - 1;
    const char first = FFolded[0];
    const char last = FFolded[gap];
    const char firstFold = FFolds[0] ? 0x20 : 0;
    const char lastFold = FFolds[size_t(gap)] ? 0x20 : 0;
    qsizetype s = from;
#ifdef __SSE2__
    const __m128i firstWant = _mm_set1_epi8(first);
    const __m128i lastWant = _mm_set1_epi8(last);
    const __m128i firstOr = _mm_set1_epi8(firstFold);
    const __m128i lastOr = _mm_set1_epi8(lastFold);
    for (; s + 16 <= to; s += 16) {
        const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + s)), firstOr);
        const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + s + gap)), lastOr);
        auto mask
            = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, firstWant), _mm_cmpeq_epi8(b, lastWant))));
        while (mask) {
            const qsizetype candidate = s + std::countr_zero(mask);
            if (MatchesAt(text + candidate))
                return candidate;
            mask &= mask - 1;
        }
    }
#endif
    for (; s < to; ++s)
        if (char(text[s] | firstFold) == first && char(text[s + gap] | lastFold) == last && MatchesAt(text + s))
            return s;
    return -1;
}

namespace
{

bool InLeadRange(uchar b)
{
    return b >= 0x81 && b <= 0xFE;
}

// Start of the run of lead-range bytes that ends just before pos, no
// further back than lineStart. Chinese text is one such run from the start
// of its paragraph, so it is searched 16 bytes at a time.
qsizetype LeadRunStart(const char* text, qsizetype lineStart, qsizetype pos)
{
    qsizetype at = pos;
#ifdef __SSE2__
    // As signed bytes the lead range 0x81..0xFE is -127..-2.
    const __m128i below = _mm_set1_epi8(-128);
    const __m128i above = _mm_set1_epi8(-1);
    while (at - 16 >= lineStart) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at - 16));
        const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(bytes, below), _mm_cmplt_epi8(bytes, above));
        const auto other = unsigned(~_mm_movemask_epi8(lead)) & 0xFFFFu;
        if (other)
            return at - 16 + (31 - std::countl_zero(other)) + 1;
        at -= 16;
    }
#endif
    while (at > lineStart && InLeadRange(static_cast<uchar>(text[at - 1])))
        --at;
    return at;
}

} // namespace

bool StartsCharacter(const char* text, qsizetype lineStart, qsizetype pos)
{
    // A byte outside the lead range ends a character, unless it is a digit
    // (second or fourth byte of a four-byte character) or the byte after a
    // lead byte and a digit (the third). After such a byte the lead-range
    // bytes pair up into characters, so pos begins one when the run of them
    // before it is even.
    const qsizetype run = LeadRunStart(text, lineStart, pos);
    const auto before = [&](qsizetype k) { return static_cast<uchar>(text[run - k]); };
    const bool sure = run == lineStart
        || (!IsDigit(before(1)) && !(run - 3 >= lineStart && IsDigit(before(2)) && IsGbkLeadByte(before(3))));
    if (sure)
        return (pos - run) % 2 == 0;
    // Near four-byte characters: back to a byte that surely ends one, then
    // step forward character by character.
    qsizetype sync = run;
    while (sync > lineStart) {
        const auto b = static_cast<uchar>(text[sync - 1]);
        if (!InLeadRange(b) && !IsDigit(b)
            && !(sync - 3 >= lineStart && IsDigit(static_cast<uchar>(text[sync - 2]))
                && IsGbkLeadByte(static_cast<uchar>(text[sync - 3]))))
            break;
        --sync;
    }
    qsizetype at = sync;
    while (at < pos)
        at = NextCharEnd(text, at, pos + 4);
    return at == pos;
}

QByteArray NeedleOf(const QString& query)
{
    if (query.isEmpty())
        return {};
    QByteArray bytes = ToGbk(query);
    if (FromGbk(bytes) != query)
        return {};
    return bytes;
}

std::vector<QByteArray> NeedlesOf(const QString& query, TSearchScripts scripts)
{
    std::vector<QByteArray> needles;
    const QByteArray typed = NeedleOf(query);
    if (typed.isEmpty())
        return needles;
    needles.push_back(typed);
    if (scripts == TSearchScripts::AsTyped)
        return needles;
    for (QByteArray converted : { ToSimplified(typed), ToTraditional(typed) })
        if (!converted.isEmpty() && std::find(needles.begin(), needles.end(), converted) == needles.end())
            needles.push_back(std::move(converted));
    return needles;
}

std::vector<TTextMatch> FindMatches(
    const TSourceText& text, QByteArrayView needle, QByteArrayView otherNeedle, const std::atomic<bool>* cancel)
{
    const QByteArray both[] = { needle.toByteArray(), otherNeedle.toByteArray() };
    return FindMatches(text, both, cancel);
}

std::vector<TTextMatch> FindMatches(
    const TSourceText& text, std::span<const QByteArray> needleBytes, const std::atomic<bool>* cancel)
{
    std::vector<TTextMatch> matches;
    const char* data = text.Text.constData();
    const qsizetype size = text.Text.size();
    if (text.LineCount() == 0)
        return matches;
    std::vector<TNeedle> needles;
    for (size_t i = 0; i < needleBytes.size(); ++i) {
        const QByteArray& bytes = needleBytes[i];
        if (!bytes.isEmpty()
            && std::find(needleBytes.begin(), needleBytes.begin() + i, bytes) == needleBytes.begin() + i)
            needles.emplace_back(bytes);
    }
    if (needles.empty())
        return matches;

    // Each needle's next occurrence; the earlier of them is taken next.
    std::vector<qsizetype> next(needles.size(), -1);
    TLineSpan line { -1, 0, -1 };
    qsizetype pos = 0;
    for (qsizetype chunk = 0; chunk < size; chunk += SearchChunk) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return matches;
        const qsizetype chunkEnd = std::min(size, chunk + SearchChunk);
        for (;;) {
            qsizetype best = -1;
            size_t which = 0;
            for (size_t i = 0; i < needles.size(); ++i) {
                if (next[i] < pos)
                    next[i] = needles[i].Find(data, size, pos, chunkEnd);
                if (next[i] >= 0
                    && (best < 0 || next[i] < best || (next[i] == best && needles[i].Size() > needles[which].Size()))) {
                    best = next[i];
                    which = i;
                }
            }
            if (best < 0)
                break;
            const qsizetype length = needles[which].Size();
            // Matches come in order: the line holding best is this one or a later one.
            if (line.Index < 0 || best >= text.StartAfter(line.Start, line.Length))
                line = text.LineHolding(best);
            if (best + length <= line.Start + line.Length && StartsCharacter(data, line.Start, best)) {
                matches.push_back({ int32_t(line.Index), int32_t(best - line.Start), int32_t(length) });
                pos = best + length;
            } else {
                pos = best + 1;
            }
        }
        pos = std::max(pos, chunkEnd);
    }
    return matches;
}

TMatchStep StepMatch(std::span<const TTextMatch> matches, int current, bool forward)
{
    const int count = int(matches.size());
    if (count == 0)
        return {};
    if (current < 0 || current >= count)
        return { forward ? 0 : count - 1, false };
    if (forward)
        return current + 1 < count ? TMatchStep { current + 1, false } : TMatchStep { 0, true };
    return current > 0 ? TMatchStep { current - 1, false } : TMatchStep { count - 1, true };
}

int FirstMatchFrom(std::span<const TTextMatch> matches, TLinePos pos)
{
    if (matches.empty())
        return -1;
    const auto it = std::lower_bound(matches.begin(), matches.end(), pos, [](const TTextMatch& m, const TLinePos& p) {
        return TLinePos { m.Offset, m.Line } < p;
    });
    return it == matches.end() ? 0 : int(it - matches.begin());
}

std::vector<TLineHighlight> HighlightsOf(const TPages& pages, const TSourceText& text, const TTextMatch& match)
{
    std::vector<TLineHighlight> pieces;
    if (match.Line < 0 || match.Line >= text.LineCount())
        return pieces;
    const TLinePos start { match.Offset, match.Line };
    int page = PageOfSourcePos(pages, start);
    if (page < 0)
        return pieces;
    const int32_t matchEnd = match.Offset + match.Length;
    const int32_t lineLength = int32_t(text.Line(match.Line).size());
    // The display line holding the start, then on while the match goes on.
    int i = 0;
    const TOnePage* p = &pages[size_t(page)];
    while (i + 1 < p->Lines.count() && !(start < p->LinePos[i + 1]))
        ++i;
    for (;;) {
        const TLinePos& at = p->LinePos[i];
        if (at.LineIndex != match.Line || at.Offset >= matchEnd)
            break;
        // The display line's end: the next piece of the same source line, or its end.
        int32_t end = lineLength;
        const bool last = i + 1 >= p->Lines.count();
        const TOnePage* nextPage = last ? (page + 1 < int(pages.size()) ? &pages[size_t(page + 1)] : nullptr) : p;
        const int nextLine = last ? 0 : i + 1;
        if (nextPage && nextPage->LinePos[nextLine].LineIndex == match.Line)
            end = nextPage->LinePos[nextLine].Offset;
        const int32_t from = std::max(match.Offset, at.Offset);
        const int32_t to = std::min(matchEnd, end);
        if (from < to)
            pieces.push_back({ page, i, int8_t(from - at.Offset), int8_t(to - at.Offset) });
        if (!nextPage)
            break;
        if (last)
            ++page;
        p = nextPage;
        i = nextLine;
    }
    return pieces;
}

void SetHighlights(TPages& pages, std::span<const TLineHighlight> now)
{
    std::vector<TLineHighlight> kept;
    for (const TLineHighlight& h : now)
        if (h.Page >= 0 && h.Page < int(pages.size()) && h.Line >= 0 && h.Line < LinesPerPage)
            kept.push_back(h);
    pages.SetHighlights(std::move(kept));
}

TTextSearch::TTextSearch(QObject* parent)
    : QObject(parent)
    , FJobs(new TJobThread(QStringLiteral("TextSearch"), this))
{
}

void TTextSearch::Start(TSourceTextPtr text, const QString& query, const QString& otherQuery)
{
    FJobs->Cancel();
    if (!text)
        return;
    FJobs->Run([this, text = std::move(text), query, needle = NeedleOf(query), other = NeedleOf(otherQuery)](
                   const std::atomic<bool>& cancelled) -> TJobThread::TDelivery {
        auto matches = std::make_shared<std::vector<TTextMatch>>(FindMatches(*text, needle, other, &cancelled));
        return [this, query, matches] { emit Finished(query, *matches); };
    });
}

void TTextSearch::Start(TSourceTextPtr text, const QString& query, TSearchScripts scripts)
{
    FJobs->Cancel();
    if (!text)
        return;
    FJobs->Run(
        [this, text = std::move(text), query, scripts](const std::atomic<bool>& cancelled) -> TJobThread::TDelivery {
            const std::vector<QByteArray> needles = NeedlesOf(query, scripts);
            auto matches = std::make_shared<std::vector<TTextMatch>>(FindMatches(*text, needles, &cancelled));
            return [this, query, matches] { emit Finished(query, *matches); };
        });
}
