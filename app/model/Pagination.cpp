#include "app/model/Pagination.h"

#include "app/model/SourceLines.h"
#include "common/FolvaneFun.h"
#include "common/Gbk.h"

#include <algorithm>
#include <bit>

namespace
{

// Answers, for positions that only move forward, whether a byte of a line
// begins a double-byte character; the words are made as the queries move on,
// so a line needs no buffer of its own.
class TLeadScan
{
public:
    TLeadScan(const uchar* line, qsizetype length)
        : FLine(line)
        , FLength(length)
    {
    }

    bool IsLead(qsizetype i)
    {
        while (FWord < (i >> 6)) {
            const qsizetype at = ++FWord * 64;
            FLeads = at + 64 <= FLength ? FBits.Next(FLine + at) : FBits.NextTail(FLine + at, FLength - at);
        }
        return FLeads >> (i & 63) & 1;
    }

private:
    const uchar* FLine;
    qsizetype FLength;
    qsizetype FWord = -1;
    uint64_t FLeads = 0;
    TGbkLeadBits FBits;
};

// The same over a whole text: lead bits of lines whose bytes follow a line
// end are those of the text, since a line end is no lead byte and a run of
// lead-range bytes cannot reach across it. So one pass over the text serves
// every line, and the characters of a line follow from the lead bits before
// its start and its end. Pairs whose second byte is a digit (four-byte
// characters, or what looks like their halves) are counted the same way:
// where there are none, the pair rule alone decides.
class TTextLeadScan
{
public:
    TTextLeadScan(const uchar* text, qsizetype length)
        : FText(text)
        , FLength(length)
    {
    }

    bool IsLead(qsizetype i)
    {
        MoveTo(i >> 6);
        return FLeads >> (i & 63) & 1;
    }

    // Lead bits at positions below i (i at most the text's length).
    int64_t LeadsBefore(qsizetype i)
    {
        if (i >= FLength) {
            MoveTo((FLength - 1) >> 6);
            return FBits.LeadCount();
        }
        MoveTo(i >> 6);
        return FBefore + std::popcount(FLeads & ((uint64_t(1) << (i & 63)) - 1));
    }

    // Digit pairs at positions below i, as LeadsBefore.
    int64_t DigitPairsBefore(qsizetype i)
    {
        if (i >= FLength) {
            MoveTo((FLength - 1) >> 6);
            return FDigits == 0 ? FDigitBefore : FDigitBefore + std::popcount(FDigits);
        }
        MoveTo(i >> 6);
        const uint64_t below = FDigits & ((uint64_t(1) << (i & 63)) - 1);
        return below == 0 ? FDigitBefore : FDigitBefore + std::popcount(below);
    }

    // Whether a digit pair begins at one of the bytes from..to (to included,
    // at most three bytes before it, in this word or the one before).
    bool DigitPairNear(qsizetype from, qsizetype to)
    {
        MoveTo(to >> 6);
        if ((FDigits | FPrevDigits) == 0)
            return false;
        for (qsizetype i = std::max<qsizetype>(from, 0); i <= to; ++i) {
            const uint64_t word = (i >> 6) == FWord ? FDigits : FPrevDigits;
            if (word >> (i & 63) & 1)
                return true;
        }
        return false;
    }

private:
    void MoveTo(qsizetype word)
    {
        while (FWord < word) {
            FBefore = FBits.LeadCount();
            if (FDigits != 0)
                FDigitBefore += std::popcount(FDigits);
            FPrevDigits = FDigits;
            const qsizetype at = ++FWord * 64;
            FLeads = at + 64 <= FLength ? FBits.Next(FText + at) : FBits.NextTail(FText + at, FLength - at);
            FDigits = GbkDigitPairs(FText + at, FLength - at, FLeads, FBits);
        }
    }

    const uchar* FText;
    qsizetype FLength;
    qsizetype FWord = -1;
    uint64_t FLeads = 0;
    uint64_t FDigits = 0;
    uint64_t FPrevDigits = 0;
    int64_t FBefore = 0;
    int64_t FDigitBefore = 0;
    TGbkLeadBits FBits;
};

// The last character boundary within n bytes of start (a character longer
// than n is a piece of its own), walking from start, which is a boundary.
int32_t WalkPiece(QByteArrayView line, qsizetype start, int n)
{
    qsizetype end = start;
    for (;;) {
        const qsizetype next = end + GbkCharLength(line, end);
        if (next > start + n)
            break;
        end = next;
    }
    if (end == start)
        end = start + GbkCharLength(line, start);
    return int32_t(end - start);
}

// Whether a line holds a pair whose second byte is a digit.
bool HasDigitPairs(QByteArrayView line)
{
    const auto* p = reinterpret_cast<const uchar*>(line.data());
    TGbkLeadBits bits;
    for (qsizetype at = 0; at < line.size(); at += 64) {
        const qsizetype left = line.size() - at;
        const uint64_t leads = left >= 64 ? bits.Next(p + at) : bits.NextTail(p + at, left);
        if (GbkDigitPairs(p + at, left, leads, bits) != 0)
            return true;
    }
    return false;
}

// Cuts a line that may hold four-byte characters, character by character:
// each piece ends at the last character boundary within n bytes, and a
// character longer than n is a piece of its own.
void WalkPieces(QByteArrayView line, int n, auto&& add)
{
    const qsizetype length = line.size();
    qsizetype start = 0;
    while (start + n < length) {
        const int32_t piece = WalkPiece(line, start, n);
        add(int32_t(start), piece);
        start += piece;
    }
    if (start < length || length == 0)
        add(int32_t(start), int32_t(length - start));
}

int PieceBytes(int n)
{
    // A page keeps the length of each line in one byte.
    return std::clamp(n, 1, 255);
}

// Length of a piece that is not the last of its line: n bytes, one less
// when byte n begins a double-byte character. With n = 1 that character is
// the piece.
int32_t PieceLength(bool endsOnLeadByte, int n)
{
    if (!endsOnLeadByte)
        return n;
    return n > 1 ? n - 1 : 2;
}

void ForEachPiece(QByteArrayView line, int n, auto&& add)
{
    n = PieceBytes(n);
    const qsizetype length = line.size();
    if (n >= length) {
        add(0, int32_t(length));
        return;
    }
    if (HasDigitPairs(line)) {
        WalkPieces(line, n, add);
        return;
    }
    TLeadScan scan(reinterpret_cast<const uchar*>(line.data()), length);
    qsizetype start = 0;
    while (start + n < length) {
        const int32_t piece = PieceLength(scan.IsLead(start + n - 1), n);
        add(int32_t(start), piece);
        start += piece;
    }
    if (start < length)
        add(int32_t(start), int32_t(length - start));
}

} // namespace

void CutByBytes(QByteArrayList& pieces, QList<int32_t>& offsets, QByteArrayView line, int n)
{
    pieces.clear();
    offsets.clear();
    ForEachPiece(line, n, [&](int32_t offset, int32_t length) {
        pieces.append(line.sliced(offset, length).toByteArray());
        offsets.append(offset);
    });
}

void CutByBytes(std::vector<TPiece>& pieces, QByteArrayView line, int n)
{
    pieces.clear();
    ForEachPiece(line, n, [&](int32_t offset, int32_t length) { pieces.push_back({ offset, length }); });
}

int ClassifyLine(QByteArrayView)
{
    return 1;
}

qsizetype CutWindow(size_t pieces, int n)
{
    // A piece is at most n bytes, or one character of up to four; the
    // character after the last piece decides where that piece ends.
    return qsizetype(pieces) * std::max(PieceBytes(n), 4) + 8;
}

int CutPiecesFrom(std::span<TPiece> pieces, QByteArrayView rest, bool lineEnds, int32_t from, int n)
{
    if (pieces.empty() || (rest.isEmpty() && from > 0))
        return 0;
    const QByteArrayView part = lineEnds ? rest : rest.first(std::min(rest.size(), CutWindow(pieces.size(), n)));
    int count = 0;
    ForEachPiece(part, n, [&](int32_t offset, int32_t length) {
        // Without the line's end the last piece of the part is no real one.
        if (count >= int(pieces.size()) || (!lineEnds && offset + length >= part.size()))
            return;
        pieces[size_t(count++)] = { from + offset, length };
    });
    return count;
}

int CutPiecesFrom(std::span<TPiece> pieces, QByteArrayView line, int32_t from, int n)
{
    if (from > line.size())
        return 0;
    return CutPiecesFrom(pieces, line.sliced(from), true, from, n);
}

bool BuildPages(TPages& pages, const TTextFile& text, const TLineFont& bodyFont, const TLineFont& secondFont,
    int lineSpacing, int32_t& totalChars, const std::atomic<bool>* cancel)
{
    return BuildPages(pages, text.Text, bodyFont, secondFont, lineSpacing, totalChars, cancel);
}

bool BuildPages(TPages& pages, const QByteArray& text, const TLineFont& bodyFont, const TLineFont& secondFont,
    int lineSpacing, int32_t& totalChars, const std::atomic<bool>* cancel)
{
    const int n = PieceBytes(bodyFont.MaxBytes);
    // Pages and line marks are gathered here and handed over at the end:
    // a book of empty lines makes this loop run a hundred million times.
    std::vector<TLinePos> starts;
    starts.reserve(size_t(text.size() / (LinesPerPage * 40) + 16));
    std::vector<TLineMark> marks;
    marks.reserve(size_t(text.size() / 2048 + 16));
    qsizetype lastMark = 0;
    int linesOnPage = LinesPerPage;
    int32_t lineIndex = 0;
    auto addPiece = [&](int32_t start) {
        if (linesOnPage == LinesPerPage) {
            starts.push_back({ start, lineIndex });
            linesOnPage = 0;
        }
        ++linesOnPage;
    };
    int64_t chars = 0;
    const auto* bytes = reinterpret_cast<const uchar*>(text.constData());
    TTextLeadScan textScan(bytes, text.size());
    bool calledOff = false;
    ForEachSourceLine(text, [&](qsizetype lineStart, qsizetype lineLength) {
        if (TSourceText::WantsMark(lineIndex, lineStart, lastMark)) {
            // Every few thousand lines, whether the book is still wanted.
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                calledOff = true;
                return false;
            }
            marks.push_back({ lineIndex, int32_t(lineStart) });
            lastMark = lineStart;
        }
        if (lineLength == 0) {
            addPiece(0);
            ++lineIndex;
            return true;
        }
        // The scan only moves forward: what lies before the line is asked first.
        const int64_t leadsBefore = textScan.LeadsBefore(lineStart);
        const int64_t digitsBefore = textScan.DigitPairsBefore(lineStart);
        if (lineLength <= n) {
            addPiece(0);
        } else {
            qsizetype start = 0;
            for (;;) {
                addPiece(int32_t(start));
                if (start + n >= lineLength)
                    break;
                int32_t length = 0;
                if (textScan.DigitPairNear(lineStart + start + n - 3, lineStart + start + n - 1))
                    // A four-byte character may cross the cut.
                    length = WalkPiece(QByteArrayView(text.constData() + lineStart, lineLength), start, n);
                else
                    length = PieceLength(textScan.IsLead(lineStart + start + n - 1), n);
                start += length;
                // At one byte a line, a double-byte character may end the line exactly.
                if (start >= lineLength)
                    break;
            }
        }
        const qsizetype end = lineStart + lineLength;
        // A lead byte in the last place has no trail byte: a character by itself.
        const int64_t lonely = textScan.IsLead(end - 1) ? 1 : 0;
        if (textScan.DigitPairsBefore(end) != digitsBefore)
            chars += GbkCharCount(QByteArrayView(text.constData() + lineStart, lineLength));
        else
            chars += lineLength - (textScan.LeadsBefore(end) - leadsBefore - lonely);
        ++lineIndex;
        return true;
    });
    if (calledOff) {
        pages = TPages();
        totalChars = 0;
        return false;
    }
    totalChars = int32_t(chars);
    starts.shrink_to_fit();
    marks.shrink_to_fit();
    pages.Reset(std::make_shared<const TSourceText>(text, std::move(marks), lineIndex), std::move(starts), n,
        PageWidthFor(bodyFont), PageHeightFor(bodyFont, secondFont, 0, lineSpacing));
    return true;
}

void RemoveLastPage(TPages& pages)
{
    pages.PopBack();
}

void GatherPageText(QByteArrayList& target, const TSourceText& text, int32_t startOffset, int32_t startLine,
    int32_t endLine, int32_t endOffset)
{
    if (startLine > endLine || startLine < 0 || endLine >= text.LineCount())
        return;
    // Bytes from..to of a line, to included, kept within the line.
    auto add = [&](QByteArrayView line, int32_t from, int32_t to) {
        from = std::clamp<int32_t>(from, 0, int32_t(line.size()));
        to = std::clamp<int32_t>(to, from - 1, int32_t(line.size()) - 1);
        target.append(line.sliced(from, to - from + 1).toByteArray());
    };
    qsizetype start = text.LineStart(startLine);
    for (int32_t k = startLine; k <= endLine; ++k) {
        const QByteArrayView line = text.LineAt(start);
        add(line, k == startLine ? startOffset : 0, k == endLine ? endOffset : INT32_MAX - 1);
        start = text.StartAfter(start, line.size());
    }
}

QByteArrayList SourceTextOf(const TOnePage& page, const TSourceText& text, int maxBytes)
{
    QByteArrayList result;
    const int count = page.Lines.count();
    if (count == 0)
        return result;
    const TLinePos first = page.LinePos[0];
    const TLinePos last = page.LinePos[count - 1];
    if (last.LineIndex < 0 || last.LineIndex >= text.LineCount())
        return result;
    // The page's own copy of its last line may have been converted; the
    // source tells where that line really ends.
    std::array<TPiece, 1> piece;
    const int32_t lastLength
        = CutPiecesFrom(piece, text.Line(last.LineIndex), last.Offset, maxBytes) == 1 ? piece[0].Length : 0;
    GatherPageText(result, text, first.Offset, first.LineIndex, last.LineIndex, last.Offset + lastLength - 1);
    return result;
}

int FindPageOfPos(const TPages& pages, const QString& position)
{
    const qsizetype slash = position.indexOf(u'/');
    if (slash < 0)
        return -1;
    bool ok = false;
    int32_t offset = position.first(slash).toInt(&ok);
    if (!ok)
        offset = 0;
    int32_t lineIndex = position.sliced(slash + 1).toInt(&ok);
    if (!ok)
        lineIndex = 0;
    const TLinePos pos { offset, lineIndex };

    // Pages begin in increasing order: the last one that begins at or before pos.
    const std::vector<TLinePos>& starts = pages.Starts();
    const auto after = std::upper_bound(starts.begin(), starts.end(), pos);
    if (after == starts.begin())
        return -1;
    const int found = int(after - starts.begin()) - 1;
    if (after == starts.end()) {
        const TOnePage& last = pages[size_t(found)];
        const int count = last.Lines.count();
        if (count > 0) {
            const TLinePos line = last.LinePos[count - 1];
            const qsizetype lineEnd = line.Offset + last.Lines.original(count - 1).size();
            const bool inside = pos.LineIndex == line.LineIndex && pos.Offset < lineEnd;
            if (pos > line && !inside)
                return -1;
        }
    }
    return found;
}
QByteArray PageFirstText(const TOnePage& page)
{
    for (int i = 0; i < page.Lines.count(); ++i) {
        const QByteArrayView trimmed = TrimBytes(page.Lines.at(i));
        if (!trimmed.isEmpty())
            return trimmed.toByteArray();
    }
    return {};
}
