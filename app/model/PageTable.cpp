/*
 * Keeps a book's pages as their start positions, with per-page marks, highlights and a conversion
 * mode. Indexing goes through Made, which looks a page up in the FMade cache or cuts its lines
 * anew from the source text, then stamps it with a clock tick. On every access, Refresh copies the
 * current size, mark, mode and highlights into the page, so setters never touch made pages. Forget
 * evicts pages not used recently once the cache reaches 256 entries.
 */
#include "app/model/PageModel.h"
#include "app/model/Pagination.h"
#include "app/model/SourceLines.h"

#include <span>

struct TPages::TMade {
    // Used holds the FClock value of the page's last access, which Forget compares against.
    TOnePage Page;
    uint64_t Used = 0;
};

TPages::TPages() = default;
TPages::~TPages() = default;
TPages::TPages(TPages&& other) noexcept = default;
TPages& TPages::operator=(TPages&& other) noexcept = default;

TOnePage& TPages::operator[](size_t i)
{
    return Made(i);
}

const TOnePage& TPages::operator[](size_t i) const
{
    return Made(i);
}

void TPages::Reset(std::shared_ptr<const TSourceText> source, std::vector<TLinePos> starts, int maxBytes, int32_t width,
    int32_t height)
{
    FSource = std::move(source);
    FStarts = std::move(starts);
    // Highlights and made pages belong to the old pages, so they are dropped along with the marks.
    FMarked.assign(FStarts.size(), false);
    FHighlights.clear();
    FMade.clear();
    FMaxBytes = maxBytes;
    FWidth = width;
    FHeight = height;
    FConvertMode = 0;
}

void TPages::Append(TLinePos start)
{
    FStarts.push_back(start);
    FMarked.push_back(false);
}

void TPages::PopBack()
{
    if (FStarts.empty())
        return;
    // The made entry is erased so that a later Append at this index cannot return a cached page
    // with stale lines.
    FMade.erase(FStarts.size() - 1);
    FStarts.pop_back();
    FMarked.pop_back();
}

void TPages::SetSize(int32_t width, int32_t height)
{
    FWidth = width;
    FHeight = height;
}

void TPages::SetBookmarked(size_t i, bool marked)
{
    FMarked[i] = marked;
}

void TPages::SetHighlights(std::vector<TLineHighlight> highlights)
{
    FHighlights = std::move(highlights);
}

TOnePage& TPages::Made(size_t i) const
{
    auto found = FMade.find(i);
    if (found == FMade.end()) {
        // Forget runs before the insert and keeps any page used within the last 128 accesses.
        // Example: at FClock 300, an entry with Used 172 is erased (172 + 128 <= 300), while one
        // with Used 173 stays.
        Forget();
        auto made = std::make_unique<TMade>();
        Make(made->Page, i);
        // Each page sits behind a unique_ptr, so a rehash of the map does not move it, and earlier
        // references remain valid.
        found = FMade.emplace(i, std::move(made)).first;
    }
    found->second->Used = ++FClock;
    TOnePage& page = found->second->Page;
    Refresh(page, i);
    return page;
}

void TPages::Forget() const
{
    if (FMade.size() < 2 * size_t(MadePagesKept))
        return;
    std::erase_if(FMade, [this](const auto& entry) { return entry.second->Used + MadePagesKept <= FClock; });
}

void TPages::Make(TOnePage& page, size_t i) const
{
    page.Lines.clear();
    if (!FSource)
        return;
    page.Lines.setBuffer(FSource->Text);
    const TLinePos first = FStarts[i];
    std::array<TPiece, LinesPerPage> pieces;
    const char* text = FSource->Text.constData();
    const qsizetype size = FSource->Text.size();
    int count = 0;
    qsizetype start = FSource->LineStart(first.LineIndex);
    int32_t offset = first.Offset;
    for (qsizetype k = first.LineIndex; count < LinesPerPage && k < FSource->LineCount(); ++k) {
        // Only as much of the line as the page can take is looked at.
        const std::span<TPiece> wanted = std::span(pieces).first(size_t(LinesPerPage - count));
        const qsizetype from = std::min(start + offset, size);
        // Only a window of the line is read. For 40 pieces at 80 bytes that is 40*80 + 8 = 3208
        // bytes.
        const qsizetype limit = std::min(size, from + CutWindow(wanted.size(), FMaxBytes));
        const qsizetype end = FindLineBreak(text, from, limit);
        // When neither a break nor the text's end falls within the window, the line goes on past
        // it. The pieces then fill the page, and the loop stops at 455.
        const bool lineEnds = end < limit || limit == size;
        const int kind = ClassifyLine(QByteArrayView(text + start, end - start));
        const int made = CutPiecesFrom(wanted, QByteArrayView(text + from, end - from), lineEnds, offset, FMaxBytes);
        for (int p = 0; p < made; ++p) {
            // Piece offsets count from the line's start, not from the window, so the buffer
            // position is start plus offset.
            const int at = page.Lines.append(start + pieces[size_t(p)].Offset, pieces[size_t(p)].Length);
            page.LinePos[size_t(at)] = { pieces[size_t(p)].Offset, int32_t(k) };
            page.LineKind[size_t(at)] = int8_t(kind);
        }
        count += made;
        if (!lineEnds)
            break;
        start = FSource->StartAfter(start, end - start);
        offset = 0;
    }
    // This is true only when the next page begins partway into a line, so the last page is always
    // false.
    page.EndsInLine = i + 1 < FStarts.size() && FStarts[i + 1].Offset > 0;
}

void TPages::Refresh(TOnePage& page, size_t i) const
{
    page.Width = FWidth;
    page.Height = FHeight;
    page.Bookmarked = FMarked[i];
    page.ConvertMode = FConvertMode;
    // Cached pages are reused, so the old highlights are cleared first; a later highlight for the
    // same line overwrites an earlier one.
    page.HiStart.fill(0);
    page.HiEnd.fill(0);
    for (const TLineHighlight& h : FHighlights)
        if (h.Page == int(i) && h.Line >= 0 && h.Line < LinesPerPage) {
            page.HiStart[size_t(h.Line)] = h.Start;
            page.HiEnd[size_t(h.Line)] = h.End;
        }
}
