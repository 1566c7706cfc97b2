#include "app/library/PlaceAnchors.h"

#include "app/library/BookmarkStore.h"
#include "app/library/NeedleScan.h"
#include "app/library/SourceText.h"
#include "app/model/SourceLines.h"
#include "common/Gbk.h"
#include "common/ScriptFold.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>

namespace
{

// A run of blank lines longer than this ends a walk for context.
constexpr int MaxLinesWalked = 64;
// A needle of this many characters is rarely found twice in a book.
constexpr int NeedleChars = 8;
// A shorter run of text (a heading's number) is too common to look for.
constexpr size_t MinNeedleChars = 3;
// Needles tried on either side of a position whose first one failed.
constexpr size_t MaxNeedlesEach = 3;
// Inserted lines inside the context (an advertisement) must not hide the
// text around it: the context compared is this many times the anchor.
constexpr int ContextSpread = 3;
// Hits looked at in one window; a needle found more often than this near
// the position is not worth looking at further.
constexpr int MaxHitsPerWindow = 256;
constexpr qsizetype FirstWindow = 32 * 1024;
// How far either side of where a position is expected it is looked for
// before the pass over the whole text; further when the positions found
// leave where it is uncertain, up to MaxSpread more.
constexpr qsizetype NearReach = 1024 * 1024;
constexpr qsizetype MaxSpread = 4 * 1024 * 1024;
constexpr qsizetype CloseReach = 256 * 1024;
// Positions looked for near in vain before the rest goes to the pass.
constexpr int MaxSearchesInVain = 3;
// The pieces of an anchor looked for in the pass over the whole text: the
// longer, the further the pass strides; shorter runs are left out.
constexpr size_t ScanChars = 12;
constexpr size_t MinScanChars = 10;
// The ends of these paragraphs before a position stand in for it when its
// own text is gone: dense near it, where the nearest survivor usually is.
constexpr int BackParagraphs[] = { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32 };
constexpr int FarthestBack = 32;

bool IsAnchorChar(char32_t c)
{
    if (QChar::isSpace(c))
        return false;
    const QChar::Category category = QChar::category(c);
    return category != QChar::Other_Control && category != QChar::Other_Format;
}

// One character kept for comparing: its bytes [At, End) in the working form.
struct TKept {
    qsizetype At = 0;
    qsizetype End = 0;
    char32_t Ch = 0;
};
using TKeptList = std::vector<TKept>;

char32_t DecodeChar(const char* data, qsizetype at, qsizetype end)
{
    if (end - at == 1)
        return uchar(data[at]);
    const QString text = FromGbk(QByteArrayView(data + at, end - at));
    if (text.isEmpty())
        return 0xFFFD;
    if (text.size() > 1 && text[0].isHighSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

// Appends the kept characters of bytes [from, to) of text, from a character
// start, until out holds limit of them.
void AppendKept(const QByteArray& text, qsizetype from, qsizetype to, size_t limit, TKeptList& out)
{
    const char* data = text.constData();
    for (qsizetype at = from; at < to && out.size() < limit;) {
        const qsizetype end = NextCharEnd(data, at, to);
        const char32_t ch = DecodeChar(data, at, end);
        if (IsAnchorChar(ch))
            out.push_back({ at, end, ch });
        at = end;
    }
}

// A byte below the digits, or between them and the trail range, is never
// part of a longer character, so a character starts after it.
bool IsSingleByteChar(uchar b)
{
    return b < 0x30 || (b > 0x39 && b < 0x40);
}

// A character start at or before to - reach, or lineStart: a long line need
// not be walked from its beginning.
qsizetype CharStartBefore(const char* data, qsizetype lineStart, qsizetype to, qsizetype reach)
{
    for (qsizetype i = to - reach; i > lineStart; --i)
        if (IsSingleByteChar(uchar(data[i - 1])))
            return i;
    return lineStart;
}

bool IsCharStart(const TSourceText& source, qsizetype at)
{
    const char* data = source.Text.constData();
    const TLineSpan line = source.LineHolding(at);
    qsizetype walk = CharStartBefore(data, line.Start, at, 0);
    while (walk < at)
        walk = NextCharEnd(data, walk, source.Text.size());
    return walk == at;
}

// The first count kept characters from byte from on, across line ends.
TKeptList KeptForward(const TSourceText& source, qsizetype from, size_t count)
{
    TKeptList out;
    const qsizetype size = source.Text.size();
    if (from < 0 || from >= size || count == 0)
        return out;
    TLineSpan line = source.LineHolding(from);
    qsizetype at = from;
    for (int lines = 0; out.size() < count && lines < MaxLinesWalked; ++lines) {
        AppendKept(source.Text, at, line.Start + line.Length, count, out);
        const qsizetype next = source.StartAfter(line.Start, line.Length);
        if (next >= size)
            break;
        line = { line.Index + 1, next, source.LineAt(next).size() };
        at = next;
    }
    return out;
}

// The last count kept characters before byte to, in text order.
TKeptList KeptBackward(const TSourceText& source, qsizetype to, size_t count)
{
    TKeptList out;
    to = std::min(to, source.Text.size());
    if (to <= 0 || count == 0)
        return out;
    const char* data = source.Text.constData();
    TLineSpan line = source.LineHolding(to - 1);
    qsizetype end = std::min(to, line.Start + line.Length);
    for (int lines = 0; out.size() < count && lines < MaxLinesWalked; ++lines) {
        const size_t wanted = count - out.size();
        TKeptList piece;
        const qsizetype start = CharStartBefore(data, line.Start, end, qsizetype(wanted) * 4 + 8);
        AppendKept(source.Text, start, end, SIZE_MAX, piece);
        // Blanks between there and the end: the whole line then.
        if (piece.size() < wanted && start > line.Start) {
            piece.clear();
            AppendKept(source.Text, line.Start, end, SIZE_MAX, piece);
        }
        const size_t take = std::min(wanted, piece.size());
        out.insert(out.begin(), piece.end() - qsizetype(take), piece.end());
        if (line.Start == 0)
            break;
        line = source.LineHolding(line.Start - 1);
        end = line.Start + line.Length;
    }
    return out;
}

// The characters compared, each folded to one script: a new edition may have
// been converted between Simplified and Traditional characters.
std::u32string CharsOf(const TKeptList& kept, const TScriptFold& fold)
{
    std::u32string chars;
    chars.reserve(kept.size());
    for (const TKept& k : kept)
        chars.push_back(fold.Simplified(k.Ch));
    return chars;
}

// Where blanks or a line end stood between two kept characters, the stored
// text holds a paragraph separator (itself a blank, so never kept): a needle
// must not span it, since the new edition's bytes have something there.
constexpr char32_t GapMark = 0x2029;

QString TextOf(const TKeptList& kept)
{
    std::u32string chars;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0 && kept[i - 1].End != kept[i].At)
            chars.push_back(GapMark);
        chars.push_back(kept[i].Ch);
    }
    return QString::fromStdU32String(chars);
}

// An anchor text as compared: gap marks left out and every character folded
// to one script (Original keeps them as stored); its runs without a gap; and
// the needles to look for near the position: the runs cut into pieces of at
// most NeedleChars. Runs and needles are given by first character and length.
struct TAnchorChars {
    std::u32string Chars;
    std::u32string Original;
    std::vector<std::pair<size_t, size_t>> Runs;
    std::vector<std::pair<size_t, size_t>> Needles;
};

TAnchorChars AnchorChars(const QString& text, const TScriptFold& fold)
{
    TAnchorChars anchor;
    size_t runStart = 0;
    auto endRun = [&] {
        const size_t end = anchor.Chars.size();
        if (end > runStart)
            anchor.Runs.emplace_back(runStart, end - runStart);
        for (size_t at = runStart; at < end; at += NeedleChars) {
            const size_t length = std::min<size_t>(NeedleChars, end - at);
            if (length >= MinNeedleChars)
                anchor.Needles.emplace_back(at, length);
        }
        runStart = end;
    };
    for (const char32_t c : text.toStdU32String()) {
        if (c == GapMark) {
            endRun();
        } else {
            anchor.Original.push_back(c);
            anchor.Chars.push_back(fold.Simplified(c));
        }
    }
    endRun();
    return anchor;
}

// The pieces of the runs looked for in the pass over the whole text: longer
// than the needles, so the pass strides further; a run's last piece ends
// where the run ends.
std::vector<std::pair<size_t, size_t>> ScanPieces(const TAnchorChars& anchor)
{
    std::vector<std::pair<size_t, size_t>> pieces;
    for (const auto& [start, length] : anchor.Runs) {
        if (length < MinScanChars)
            continue;
        if (length <= ScanChars) {
            pieces.emplace_back(start, length);
            continue;
        }
        for (size_t at = 0; at + ScanChars <= length; at += ScanChars)
            pieces.emplace_back(start + at, ScanChars);
        if (length % ScanChars != 0)
            pieces.emplace_back(start + length - ScanChars, ScanChars);
    }
    return pieces;
}

// The bytes a piece of an anchor may have in the new edition: as stored,
// folded to Simplified, and in Traditional characters.
std::vector<QByteArray> FormsOf(const TAnchorChars& anchor, size_t first, size_t length, const TScriptFold& fold)
{
    const QString simplified = QString::fromStdU32String(anchor.Chars.substr(first, length));
    const QString texts[] = { QString::fromStdU32String(anchor.Original.substr(first, length)), simplified,
        fold.Traditional(simplified) };
    std::vector<QByteArray> forms;
    for (const QString& text : texts) {
        QByteArray bytes = ToGbk(text);
        if (std::find(forms.begin(), forms.end(), bytes) == forms.end())
            forms.push_back(std::move(bytes));
    }
    return forms;
}

// Length of the longest common subsequence: how much of an anchor survives
// in a context where characters were changed, dropped or inserted.
int CommonChars(const std::u32string& a, const std::u32string& b)
{
    std::vector<int> row(b.size() + 1, 0);
    for (char32_t ca : a) {
        int diagonal = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            const int above = row[j + 1];
            row[j + 1] = ca == b[j] ? diagonal + 1 : std::max(row[j + 1], row[j]);
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Whether at least 60% (or 75%, strict) of the anchor's characters survive.
bool Survives(int common, size_t anchorChars, bool strict = false)
{
    return anchorChars > 0 && common * (strict ? 4 : 10) >= int(anchorChars) * (strict ? 3 : 6);
}

TTextAnchor AnchorAt(const TSourceText& source, qsizetype at)
{
    TTextAnchor anchor;
    anchor.At = at;
    anchor.Before = TextOf(KeptBackward(source, at, AnchorBeforeChars));
    anchor.After = TextOf(KeptForward(source, at, AnchorAfterChars));
    qsizetype start = source.LineHolding(std::min(at, source.Text.size() - 1)).Start;
    int paragraphs = 0;
    const int* wanted = std::begin(BackParagraphs);
    for (int lines = 0; start > 0 && wanted != std::end(BackParagraphs) && lines < 64 * FarthestBack; ++lines) {
        const TLineSpan line = source.LineHolding(start - 1);
        start = line.Start;
        const TKeptList last = KeptBackward(source, line.Start + line.Length, AnchorBackChars);
        if (last.empty() || last.back().End <= line.Start || ++paragraphs < *wanted)
            continue;
        anchor.Back.emplace_back(at - last.back().End, TextOf(last));
        ++wanted;
    }
    return anchor;
}

qsizetype OffsetOf(const TSourceText& source, TLinePos pos)
{
    return source.LineStart(pos.LineIndex) + pos.Offset;
}

TLinePos PosOf(const TSourceText& source, qsizetype at)
{
    const TLineSpan line = source.LineHolding(at);
    return { int32_t(std::min(at - line.Start, line.Length)), int32_t(line.Index) };
}

// Where an anchor was found: the position, and where the reader lands (the
// position, or the nearest text before it that survived).
struct TLanding {
    qsizetype At = 0;
    qsizetype Land = 0;
    int Score = 0;
    bool Own = true; // found by the text at or just before the position
    bool Exact = true; // the text at the position itself is there
    // No other place near it matches as well: text that repeats (a filler
    // line) places a position, but does not show that this is the same book.
    bool Unique = true;
};

using TVerify = std::function<std::optional<TLanding>(qsizetype hit)>;

// The first place of needle in [from, to), or to.
const char* FindBytes(const char* from, const char* to, const QByteArray& needle)
{
    if (to - from < needle.size())
        return to;
#if defined(__GLIBC__)
    // glibc's memmem skips by pairs of bytes, several times faster on
    // Chinese text than a byte-wise Horspool.
    const void* found = memmem(from, size_t(to - from), needle.constData(), size_t(needle.size()));
    return found ? static_cast<const char*>(found) : to;
#else
    return std::search(from, to, std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
#endif
}

// The best of the landings offered: the highest score, and of those the
// nearest to where the position was expected.
class TBestLanding
{
public:
    explicit TBestLanding(qsizetype predicted)
        : FPredicted(predicted)
    {
    }

    void Offer(const std::optional<TLanding>& landing)
    {
        if (!landing)
            return;
        const qsizetype distance = std::abs(landing->At - FPredicted);
        if (FBest && landing->Score == FBest->Score && landing->At != FBest->At)
            FBest->Unique = false;
        if (!FBest || landing->Score > FBest->Score || (landing->Score == FBest->Score && distance < FDistance)) {
            const bool unique = !FBest || landing->Score > FBest->Score ? landing->Unique : FBest->Unique;
            FBest = landing;
            FBest->Unique = unique;
            FDistance = distance;
        }
    }

    const std::optional<TLanding>& Best() const { return FBest; }

private:
    qsizetype FPredicted = 0;
    std::optional<TLanding> FBest;
    qsizetype FDistance = 0;
};

// The best landing that verify accepts among the hits of the needles (the
// forms of one piece of text), looked for in windows widening around
// predicted until they reach that far on either side, or cover the text.
std::optional<TLanding> SearchAround(const QByteArray& text, const std::vector<QByteArray>& needles,
    qsizetype predicted, qsizetype reach, const TVerify& verify)
{
    const qsizetype size = text.size();
    predicted = std::clamp<qsizetype>(predicted, 0, size);
    const char* data = text.constData();
    qsizetype doneLo = predicted;
    qsizetype doneHi = predicted;
    for (qsizetype window = FirstWindow;; window *= 2) {
        const qsizetype lo = std::max<qsizetype>(0, predicted - window);
        const qsizetype hi = std::min(size, predicted + window);
        TBestLanding best(predicted);
        for (const QByteArray& needle : needles) {
            if (needle.isEmpty())
                continue;
            int hits = 0;
            // The part left of what was searched, then the part right of it;
            // the needle may straddle either edge.
            const std::pair<qsizetype, qsizetype> parts[] = { { lo, std::min(size, doneLo + needle.size() - 1) },
                { std::max(lo, doneHi - needle.size() + 1), hi } };
            for (const auto& [from, to] : parts) {
                for (const char* at = data + from; at < data + to && hits < MaxHitsPerWindow;) {
                    const char* found = FindBytes(at, data + to, needle);
                    if (found == data + to)
                        break;
                    ++hits;
                    at = found + 1;
                    best.Offer(verify(found - data));
                }
            }
        }
        if (best.Best())
            return best.Best();
        if ((lo == 0 && hi == size) || window >= reach)
            return std::nullopt;
        doneLo = lo;
        doneHi = hi;
    }
}

// Where a position is looked for near: the place the shift of the nearest
// position found puts it, and how far either side of it to look.
struct TGuess {
    qsizetype At = 0;
    qsizetype Reach = NearReach;
};

// Finds anchors of one edition in the text of another: near where each is
// expected first, then by the hits of one pass over the whole text.
class TAnchorFinder
{
public:
    TAnchorFinder(const TSourceText& source, const TScriptFold& fold)
        : FSource(source)
        , FFold(fold)
    {
    }

    // By needle k of the text after the position, near guess.
    std::optional<TLanding> ByAfter(const TTextAnchor& anchor, size_t k, TGuess guess) const
    {
        const TAnchorChars after = AnchorChars(anchor.After, FFold);
        if (k >= after.Needles.size())
            return std::nullopt;
        const auto [first, length] = after.Needles[k];
        return Near(FormsOf(after, first, length, FFold), guess,
            [&, first = first](qsizetype hit) { return AfterAt(anchor, after, first, hit); });
    }

    // By needle k of the text before the position, counted from its end.
    std::optional<TLanding> ByBefore(const TTextAnchor& anchor, size_t k, TGuess guess) const
    {
        const TAnchorChars before = AnchorChars(anchor.Before, FFold);
        if (k >= before.Needles.size())
            return std::nullopt;
        const auto [first, length] = before.Needles[before.Needles.size() - 1 - k];
        return Near(FormsOf(before, first, length, FFold), guess, [&, first = first, length = length](qsizetype hit) {
            return BeforeAt(anchor, before, first, length, hit);
        });
    }

    // By the end of a paragraph before the position, which must still end one.
    std::optional<TLanding> ByBack(const std::pair<qint64, QString>& back, TGuess guess) const
    {
        const TAnchorChars text = AnchorChars(back.second, FFold);
        if (text.Needles.empty())
            return std::nullopt;
        // The paragraph's own last characters.
        const size_t first = text.Needles.back().first;
        guess.At -= back.first + qsizetype(text.Chars.size() - first) * 2;
        return Near(FormsOf(text, first, text.Chars.size() - first, FFold), guess,
            [&](qsizetype hit) { return BackAt(text, first, hit); });
    }

    // Looks in one pass for every piece of the anchors' text, the paragraph
    // ends before them too; the Scanned searches then take their hits.
    void Scan(const std::vector<const TTextAnchor*>& anchors)
    {
        for (const TTextAnchor* anchor : anchors) {
            for (const QString* text : { &anchor->After, &anchor->Before }) {
                const TAnchorChars chars = AnchorChars(*text, FFold);
                for (const auto& [first, length] : ScanPieces(chars))
                    AddForms(FormsOf(chars, first, length, FFold));
            }
            for (const auto& back : anchor->Back) {
                const TAnchorChars chars = AnchorChars(back.second, FFold);
                if (const auto last = LastScanPiece(chars))
                    AddForms(FormsOf(chars, last->first, last->second, FFold));
            }
        }
        FScan.Run(FSource.Text);
    }

    bool HasScanned() const { return FScan.HasRun(); }

    std::optional<TLanding> ScannedByAfter(const TTextAnchor& anchor, qsizetype predicted) const
    {
        const TAnchorChars after = AnchorChars(anchor.After, FFold);
        TBestLanding best(predicted);
        for (const auto& [first, length] : ScanPieces(after))
            best.Offer(Scanned(FormsOf(after, first, length, FFold), predicted,
                [&, first = first](qsizetype hit) { return AfterAt(anchor, after, first, hit); }));
        return best.Best();
    }

    std::optional<TLanding> ScannedByBefore(const TTextAnchor& anchor, qsizetype predicted) const
    {
        const TAnchorChars before = AnchorChars(anchor.Before, FFold);
        TBestLanding best(predicted);
        for (const auto& [first, length] : ScanPieces(before))
            best.Offer(Scanned(
                FormsOf(before, first, length, FFold), predicted, [&, first = first, length = length](qsizetype hit) {
                    return BeforeAt(anchor, before, first, length, hit);
                }));
        return best.Best();
    }

    std::optional<TLanding> ScannedByBack(const std::pair<qint64, QString>& back, qsizetype predicted) const
    {
        const TAnchorChars text = AnchorChars(back.second, FFold);
        const auto last = LastScanPiece(text);
        if (!last)
            return std::nullopt;
        return Scanned(FormsOf(text, last->first, last->second, FFold), predicted - back.first,
            [&](qsizetype hit) { return BackAt(text, last->first, hit); });
    }

    TLinePos PosOf(qsizetype at) const { return ::PosOf(FSource, at); }

private:
    std::optional<TLanding> Near(const std::vector<QByteArray>& forms, TGuess guess, const TVerify& verify) const
    {
        return SearchAround(FSource.Text, forms, guess.At, guess.Reach, verify);
    }

    std::optional<TLanding> Scanned(
        const std::vector<QByteArray>& forms, qsizetype predicted, const TVerify& verify) const
    {
        TBestLanding best(predicted);
        for (const QByteArray& form : forms)
            if (const std::vector<qsizetype>* hits = FScan.Hits(form))
                for (const qsizetype hit : *hits)
                    best.Offer(verify(hit));
        return best.Best();
    }

    void AddForms(const std::vector<QByteArray>& forms)
    {
        for (const QByteArray& form : forms)
            FScan.Add(form);
    }

    // A paragraph end is looked for by its last characters only.
    static std::optional<std::pair<size_t, size_t>> LastScanPiece(const TAnchorChars& text)
    {
        const std::vector<std::pair<size_t, size_t>> pieces = ScanPieces(text);
        if (pieces.empty() || pieces.back().first + pieces.back().second != text.Chars.size())
            return std::nullopt;
        return pieces.back();
    }

    // The needle at hit holds the anchor's text after the position from its
    // character first on.
    std::optional<TLanding> AfterAt(
        const TTextAnchor& anchor, const TAnchorChars& after, size_t first, qsizetype hit) const
    {
        if (!IsCharStart(FSource, hit))
            return std::nullopt;
        qsizetype at = hit;
        if (first > 0) {
            // What the anchor holds before the needle must be there too,
            // or a needle of common text would be found anywhere.
            const TKeptList back = KeptBackward(FSource, hit, first);
            if (back.empty() || !Survives(CommonChars(after.Chars.substr(0, first), CharsOf(back, FFold)), first))
                return std::nullopt;
            at = back.front().At;
        }
        const int afterCommon
            = CommonChars(after.Chars, CharsOf(KeptForward(FSource, at, after.Chars.size() * ContextSpread), FFold));
        if (!Survives(afterCommon, after.Chars.size()))
            return std::nullopt;
        const std::u32string before = AnchorChars(anchor.Before, FFold).Chars;
        const int beforeCommon
            = CommonChars(before, CharsOf(KeptBackward(FSource, at, before.size() * ContextSpread), FFold));
        return TLanding { at, at, afterCommon + beforeCommon, true, true };
    }

    // The needle at hit holds characters [first, first + length) of the
    // anchor's text before the position.
    std::optional<TLanding> BeforeAt(
        const TTextAnchor& anchor, const TAnchorChars& beforeChars, size_t first, size_t length, qsizetype hit) const
    {
        const std::u32string& before = beforeChars.Chars;
        if (!IsCharStart(FSource, hit))
            return std::nullopt;
        const TKeptList rest = KeptForward(FSource, hit, before.size() - first);
        if (rest.size() < before.size() - first)
            return std::nullopt;
        const size_t tail = before.size() - first - length;
        const TKeptList tailChars(rest.end() - qsizetype(tail), rest.end());
        if (tail > 0 && !Survives(CommonChars(before.substr(first + length), CharsOf(tailChars, FFold)), tail))
            return std::nullopt;
        const TKept& last = rest.back();
        const int beforeCommon
            = CommonChars(before, CharsOf(KeptBackward(FSource, last.End, before.size() * ContextSpread), FFold));
        if (!Survives(beforeCommon, before.size()))
            return std::nullopt;
        const std::u32string after = AnchorChars(anchor.After, FFold).Chars;
        const TKeptList next = KeptForward(FSource, last.End, after.size() * ContextSpread);
        const int afterCommon = CommonChars(after, CharsOf(next, FFold));
        const bool exact = after.empty() || Survives(afterCommon, after.size());
        const qsizetype at = next.empty() ? last.End : next.front().At;
        return TLanding { at, exact ? at : last.At, afterCommon + beforeCommon, true, exact };
    }

    // The needle at hit holds a paragraph's last characters, from its
    // character first on; they must still end a line.
    std::optional<TLanding> BackAt(const TAnchorChars& backChars, size_t first, qsizetype hit) const
    {
        const std::u32string& text = backChars.Chars;
        if (!IsCharStart(FSource, hit))
            return std::nullopt;
        const TKeptList needleChars = KeptForward(FSource, hit, text.size() - first);
        if (needleChars.empty() || !OnlyBlanksAfter(needleChars.back().End))
            return std::nullopt;
        const int common
            = CommonChars(text, CharsOf(KeptBackward(FSource, needleChars.back().End, text.size() * 2), FFold));
        if (!Survives(common, text.size(), true))
            return std::nullopt;
        const qsizetype last = needleChars.back().At;
        return TLanding { last, last, common, false, false };
    }

    // Whether the line holding at has nothing but blanks from at on.
    bool OnlyBlanksAfter(qsizetype at) const
    {
        if (at >= FSource.Text.size())
            return true;
        const TLineSpan line = FSource.LineHolding(at);
        const TKeptList kept = KeptForward(FSource, at, 1);
        return kept.empty() || kept.front().At >= line.Start + line.Length;
    }

    const TSourceText& FSource;
    const TScriptFold& FFold;
    TNeedleScan FScan;
};

// One position of the old record on its way to the new pages.
struct TTrip {
    const TTextAnchor* Anchor = nullptr;
    std::optional<TLanding> Landing;
};

bool AnyFound(const std::vector<TTrip>& trips)
{
    return std::any_of(trips.begin(), trips.end(), [](const TTrip& t) { return t.Landing.has_value(); });
}

TGuess Predicted(const std::vector<TTrip>& trips, const TTextAnchor& anchor)
{
    const TTrip* nearest = nullptr;
    for (const TTrip& trip : trips)
        if (trip.Landing && trip.Landing->Own
            && (!nearest || std::abs(trip.Anchor->At - anchor.At) < std::abs(nearest->Anchor->At - anchor.At)))
            nearest = &trip;
    if (!nearest)
        return { anchor.At, NearReach };
    // Text put on top shifts every position alike; other line ends or
    // advertisement lines shift them in proportion to how far in they are.
    // Looked for between the two.
    const qsizetype shift = nearest->Landing->At - nearest->Anchor->At;
    const qsizetype alike = anchor.At + shift;
    const qsizetype proportional = nearest->Anchor->At > 0
        ? anchor.At + qsizetype(double(shift) * double(anchor.At) / double(nearest->Anchor->At))
        : alike;
    const qsizetype spread = std::min<qsizetype>(std::abs(proportional - alike) / 2, MaxSpread);
    return { (alike + proportional) / 2, NearReach + spread };
}

} // namespace

QString AnchorText(const QString& text)
{
    QString kept;
    for (const char32_t c : text.toStdU32String())
        if (IsAnchorChar(c))
            kept += QString::fromUcs4(&c, 1);
    return kept;
}

TBookAnchors MakeBookAnchors(const QString& key, const TPages& pages, int curPage, int lineInPage)
{
    TBookAnchors anchors;
    anchors.Key = key;
    anchors.Record = BuildMarkValue(pages, curPage);
    const TSourceText* source = pages.Source().get();
    if (!source || pages.empty())
        return anchors;
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages.Bookmarked(i))
            anchors.Marks.push_back(AnchorAt(*source, OffsetOf(*source, pages.Start(i))));
    if (curPage > 1 && size_t(curPage) <= pages.size()) {
        const TOnePage& page = pages[size_t(curPage - 1)];
        anchors.LineInPage = std::clamp(lineInPage, 0, std::max(0, page.Lines.count() - 1));
        anchors.ReadingPoint = AnchorAt(*source, OffsetOf(*source, pages.Start(size_t(curPage - 1))));
        anchors.MiddleLine = AnchorAt(*source, OffsetOf(*source, page.LinePos[size_t(anchors.LineInPage)]));
    }
    return anchors;
}

TCarriedPlace CarryPlaceOver(const TBookAnchors& old, const TPages& pages)
{
    TCarriedPlace carried;
    const TSourceText* source = pages.Source().get();
    if (!source || pages.empty())
        return carried;
    TAnchorFinder finder(*source, SharedScriptFold());

    std::vector<TTrip> trips;
    for (const TTextAnchor& mark : old.Marks)
        trips.push_back({ &mark, std::nullopt });
    if (old.ReadingPoint)
        trips.push_back({ &*old.ReadingPoint, std::nullopt });
    if (old.MiddleLine)
        trips.push_back({ &*old.MiddleLine, std::nullopt });
    // In text order, so each search starts from the shift of the one before.
    std::vector<TTrip*> order;
    for (TTrip& trip : trips)
        order.push_back(&trip);
    std::stable_sort(
        order.begin(), order.end(), [](const TTrip* a, const TTrip* b) { return a->Anchor->At < b->Anchor->At; });

    // First each position by the text right after it, near where it is
    // expected: an edition of the same book finds most of them at once.
    // Another book finds none; after a few it is given up, and never costs
    // a pass over the whole text. The first one, nearest the top where a
    // shift is least, is looked for in proportion to how far in it is.
    int searched = 0;
    for (TTrip* trip : order) {
        if (searched++ == MaxSearchesInVain && !AnyFound(trips))
            return carried;
        TGuess guess = Predicted(trips, *trip->Anchor);
        if (searched == 1)
            guess.Reach += std::min(trip->Anchor->At / 8, MaxSpread);
        trip->Landing = finder.ByAfter(*trip->Anchor, 0, guess);
    }
    if (!AnyFound(trips))
        return carried;
    // A position whose first needle was not found near is one whose text
    // changed right there, or moved far: its other needles are looked for
    // close by only, and the pass finds what moved.
    const auto closeBy = [&](const TTextAnchor& anchor) {
        TGuess guess = Predicted(trips, anchor);
        guess.Reach = std::min(guess.Reach, CloseReach);
        return guess;
    };
    for (TTrip* trip : order) {
        for (size_t k = 1; !trip->Landing && k < MaxNeedlesEach; ++k)
            trip->Landing = finder.ByAfter(*trip->Anchor, k, closeBy(*trip->Anchor));
        for (size_t k = 0; !trip->Landing && k < MaxNeedlesEach; ++k)
            trip->Landing = finder.ByBefore(*trip->Anchor, k, closeBy(*trip->Anchor));
    }
    // The same book: what was not found near is looked for in one pass over
    // the whole text, all of it at once, the paragraph ends before it too.
    const auto lostTrips = [&] {
        std::vector<const TTextAnchor*> lost;
        for (const TTrip* trip : order)
            if (!trip->Landing)
                lost.push_back(trip->Anchor);
        return lost;
    };
    const auto scanLost = [&] {
        const std::vector<const TTextAnchor*> lost = lostTrips();
        if (lost.empty() || finder.HasScanned())
            return;
        finder.Scan(lost);
        for (TTrip* trip : order) {
            if (!trip->Landing)
                trip->Landing = finder.ScannedByAfter(*trip->Anchor, Predicted(trips, *trip->Anchor).At);
            if (!trip->Landing)
                trip->Landing = finder.ScannedByBefore(*trip->Anchor, Predicted(trips, *trip->Anchor).At);
        }
    };
    // Another book may share a few lines with this one (a site's header on
    // top of both, filler lines): at least half of the positions must be
    // found by their own text, and one of them in one place only.
    const auto sameBook = [&] {
        const auto own
            = std::count_if(trips.begin(), trips.end(), [](const TTrip& t) { return t.Landing.has_value(); });
        const bool unique = std::any_of(
            trips.begin(), trips.end(), [](const TTrip& t) { return t.Landing.has_value() && t.Landing->Unique; });
        return own * 2 >= qsizetype(trips.size()) && unique;
    };
    if (!sameBook())
        scanLost();
    if (!sameBook())
        return carried;
    carried.Found = true;
    // A position whose own text is gone goes to the nearest paragraph end
    // before it that survived, looked for near; one moved far, or whose
    // paragraphs went with it, is looked for in the pass.
    for (TTrip* trip : order)
        for (size_t k = 0; !trip->Landing && k < trip->Anchor->Back.size(); ++k)
            trip->Landing = finder.ByBack(trip->Anchor->Back[k], Predicted(trips, *trip->Anchor));
    scanLost();
    for (TTrip* trip : order)
        for (size_t k = 0; !trip->Landing && k < trip->Anchor->Back.size(); ++k)
            trip->Landing = finder.ScannedByBack(trip->Anchor->Back[k], Predicted(trips, *trip->Anchor).At);

    auto pageOf = [&](const TTrip& trip) { return PageOfSourcePos(pages, finder.PosOf(trip.Landing->Land)); };
    for (const TTrip& trip : trips)
        carried.Approximated = carried.Approximated || (trip.Landing && !trip.Landing->Exact);

    std::vector<int> marked;
    for (size_t i = 0; i < old.Marks.size(); ++i)
        if (trips[i].Landing)
            marked.push_back(pageOf(trips[i]));
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    for (const int page : marked) {
        if (!carried.Record.isEmpty())
            carried.Record += u'|';
        carried.Record += PositionText(pages.Start(size_t(page)));
    }

    const TTrip* reading = old.ReadingPoint ? &trips[old.Marks.size()] : nullptr;
    const TTrip* middle = old.MiddleLine ? &trips[trips.size() - 1] : nullptr;
    int readingPage = reading && reading->Landing ? pageOf(*reading) : -1;
    if (middle && middle->Landing) {
        const int middlePage = pageOf(*middle);
        if (readingPage < 0)
            readingPage = middlePage;
        if (middlePage > readingPage) {
            carried.LineInPage = LinesPerPage - 1;
        } else if (middlePage == readingPage) {
            const TOnePage& page = pages[size_t(middlePage)];
            const TLinePos pos = finder.PosOf(middle->Landing->Land);
            for (int i = 0; i < page.Lines.count() && page.LinePos[size_t(i)] <= pos; ++i)
                carried.LineInPage = i;
        }
    }
    if (readingPage > 0)
        carried.Record += u'^' + PositionText(pages.Start(size_t(readingPage)));
    return carried;
}
