#include "app/library/TextSearch.h"

#include "common/Gbk.h"

#include <algorithm>
#include <cstring>

namespace {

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

qsizetype FindByte(const char* text, char byte, qsizetype from, qsizetype to)
{
    if (from >= to)
        return -1;
    const void* hit = std::memchr(text + from, byte, size_t(to - from));
    return hit ? static_cast<const char*>(hit) - text : -1;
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
    // memchr needs one exact byte: the last that does not fold. A needle of
    // letters only looks for both cases of its first.
    FAnchor = 0;
    for (qsizetype i = n - 1; i >= 0; --i)
        if (!FFolds[size_t(i)]) {
            FAnchor = i;
            break;
        }
}

bool TNeedle::MatchesAt(const char* text) const
{
    const qsizetype n = FBytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char t = text[i];
        if (t == FBytes[i])
            continue;
        if (!FFolds[size_t(i)] || char(t | 0x20) != FFolded[i])
            return false;
    }
    return true;
}

qsizetype TNeedle::FindAnchor(const char* text, qsizetype size, qsizetype from, qsizetype to) const
{
    if (!FFolds[size_t(FAnchor)])
        return FindByte(text, FBytes[FAnchor], from, to);
    const char lower = FFolded[FAnchor];
    const char upper = char(lower & ~0x20);
    if (FNextLower < from) {
        FNextLower = FindByte(text, lower, from, size);
        if (FNextLower < 0)
            FNextLower = size;
    }
    if (FNextUpper < from) {
        FNextUpper = FindByte(text, upper, from, size);
        if (FNextUpper < 0)
            FNextUpper = size;
    }
    const qsizetype hit = std::min(FNextLower, FNextUpper);
    return hit < to ? hit : -1;
}

qsizetype TNeedle::Find(const char* text, qsizetype size, qsizetype from, qsizetype to) const
{
    const qsizetype n = FBytes.size();
    if (n == 0)
        return -1;
    to = std::min(to, size - n + 1);
    for (qsizetype start = from; start < to;) {
        const qsizetype anchor = FindAnchor(text, size, start + FAnchor, to + FAnchor);
        if (anchor < 0)
            return -1;
        const qsizetype candidate = anchor - FAnchor;
        if (MatchesAt(text + candidate))
            return candidate;
        start = candidate + 1;
    }
    return -1;
}

bool StartsCharacter(const char* text, qsizetype lineStart, qsizetype pos)
{
    // Back to a byte that surely ends a character: below the lead range, no
    // digit (the second and fourth bytes of a four-byte character are
    // digits) and not the third byte of a four-byte character.
    qsizetype sync = pos;
    while (sync > lineStart) {
        const auto b = static_cast<uchar>(text[sync - 1]);
        if (b < 0x81 && !IsDigit(b)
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

std::vector<TTextMatch> FindMatches(const TSourceText& text, QByteArrayView needle, QByteArrayView otherNeedle,
    const std::atomic<bool>* cancel)
{
    std::vector<TTextMatch> matches;
    const char* data = text.Text.constData();
    const qsizetype size = text.Text.size();
    const auto& lines = text.Lines;
    if (lines.empty())
        return matches;
    std::vector<TNeedle> needles;
    for (QByteArrayView bytes : {needle, otherNeedle})
        if (!bytes.isEmpty() && (needles.empty() || bytes != needle))
            needles.emplace_back(bytes.toByteArray());
    if (needles.empty())
        return matches;

    // Each needle's next occurrence; the earlier of them is taken next.
    std::vector<qsizetype> next(needles.size(), -1);
    qsizetype line = 0;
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
                if (next[i] >= 0 && (best < 0 || next[i] < best)) {
                    best = next[i];
                    which = i;
                }
            }
            if (best < 0)
                break;
            const qsizetype length = needles[which].Size();
            // Lines come in order: move on to the one holding best.
            line = std::upper_bound(lines.begin() + line, lines.end(), best,
                       [](qsizetype p, const TSourceLine& l) { return p < l.Start; })
                - lines.begin() - 1;
            const TSourceLine& l = lines[size_t(std::max<qsizetype>(line, 0))];
            if (line >= 0 && best + length <= qsizetype(l.Start) + l.Length
                && StartsCharacter(data, l.Start, best)) {
                matches.push_back({int32_t(line), int32_t(best - l.Start), int32_t(length)});
                pos = best + length;
            } else {
                pos = best + 1;
            }
            line = std::max<qsizetype>(line, 0);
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
        return {forward ? 0 : count - 1, false};
    if (forward)
        return current + 1 < count ? TMatchStep{current + 1, false} : TMatchStep{0, true};
    return current > 0 ? TMatchStep{current - 1, false} : TMatchStep{count - 1, true};
}

int FirstMatchFrom(std::span<const TTextMatch> matches, TLinePos pos)
{
    if (matches.empty())
        return -1;
    const auto it = std::lower_bound(matches.begin(), matches.end(), pos, [](const TTextMatch& m, const TLinePos& p) {
        return TLinePos{m.Offset, m.Line} < p;
    });
    return it == matches.end() ? 0 : int(it - matches.begin());
}

std::vector<TLineHighlight> HighlightsOf(const TPages& pages, const TSourceText& text, const TTextMatch& match)
{
    std::vector<TLineHighlight> pieces;
    if (match.Line < 0 || match.Line >= text.LineCount())
        return pieces;
    const TLinePos start{match.Offset, match.Line};
    int page = PageOfSourcePos(pages, start);
    if (page < 0)
        return pieces;
    const int32_t matchEnd = match.Offset + match.Length;
    const int32_t lineLength = text.Lines[size_t(match.Line)].Length;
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
            pieces.push_back({page, i, int8_t(from - at.Offset), int8_t(to - at.Offset)});
        if (!nextPage)
            break;
        if (last)
            ++page;
        p = nextPage;
        i = nextLine;
    }
    return pieces;
}

void SetHighlights(TPages& pages, std::span<const TLineHighlight> old, std::span<const TLineHighlight> now)
{
    for (const TLineHighlight& h : old)
        if (h.Page >= 0 && h.Page < int(pages.size()) && h.Line >= 0 && h.Line < LinesPerPage) {
            pages[size_t(h.Page)].HiStart[size_t(h.Line)] = 0;
            pages[size_t(h.Page)].HiEnd[size_t(h.Line)] = 0;
        }
    for (const TLineHighlight& h : now)
        if (h.Page >= 0 && h.Page < int(pages.size()) && h.Line >= 0 && h.Line < LinesPerPage) {
            pages[size_t(h.Page)].HiStart[size_t(h.Line)] = h.Start;
            pages[size_t(h.Page)].HiEnd[size_t(h.Line)] = h.End;
        }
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
