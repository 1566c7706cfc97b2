// The find bar: the whole book is searched on a worker thread while the user
// types, the match shown is lit on its page, and find next and previous go
// round the ends of the book.

#include "app/StatusPane.h"
#include "app/UnitFolvane.h"
#include "app/model/PageConversion.h"
#include "app/view/FindBar.h"
#include "app/view/PageListModel.h"
#include "app/view/PagePublicMsg.h"
#include "common/Gbk.h"

#include <algorithm>
#include <climits>

namespace
{

// A reader of a converted book types what is shown, while the text may be in
// the other script: both are searched.
QString OtherScriptQuery(const QString& query, int mode)
{
    if (mode == ConvertNone)
        return {};
    const int back = mode == ConvertToSimplified ? ConvertToTraditional : ConvertToSimplified;
    const QString other = FromGbk(ConvertByMode(ToGbk(query), back));
    return other == query ? QString() : other;
}

void InvalidatePages(TPageView& view, std::span<const TLineHighlight> highlights)
{
    for (const TLineHighlight& h : highlights)
        view.InvalidatePage(h.Page);
}

} // namespace

void TFrmFolvane::OpenFindBar()
{
    FindBar->OpenBar();
    // Reopened on the query it was closed with: search again from the page being read.
    if (!FindBar->Query().isEmpty() && FMatches.empty() && !FTextSearch->Running())
        FindBarQueryChanged(FindBar->Query());
}

void TFrmFolvane::CloseFindBar()
{
    FindBar->hide();
    FindBarClosed();
}

void TFrmFolvane::FindBarClosed()
{
    FTextSearch->Cancel();
    ClearMatches();
    RzStatusPane2->SetCaption(QString());
    ScrollBoxPages->setFocus();
}

void TFrmFolvane::ResetSearch()
{
    FTextSearch->Cancel();
    // The pages the highlights were in went with the old book.
    FHighlights.clear();
    FMatches.clear();
    FMatchIndex = -1;
    // Matches belong to one book; the query stays in the bar for Ctrl+F to search the new one.
    FindBar->hide();
}

void TFrmFolvane::ClearMatches()
{
    SetHighlights(FDocument->MutablePages(), {});
    InvalidatePages(*ScrollBoxPages, FHighlights);
    FHighlights.clear();
    FMatches.clear();
    FMatchIndex = -1;
}

void TFrmFolvane::FindBarQueryChanged(const QString& query)
{
    FTextSearch->Cancel();
    ClearMatches();
    RzStatusPane2->SetCaption(QString());
    if (query.isEmpty()) {
        FindBar->SetCount(-1, 0);
        return;
    }
    if (!FDocument->Source()) {
        TextSearchFinished(query, {});
        return;
    }
    FindBar->SetSearching();
    FTextSearch->Start(FDocument->Source(), query, OtherScriptQuery(query, FPageListModel->ConvertMode()));
}

void TFrmFolvane::TextSearchFinished(const QString& query, const std::vector<TTextMatch>& matches)
{
    // An answer to a query the user has typed over, or to a closed bar, is stale.
    if (query != FindBar->Query() || FindBar->isHidden())
        return;
    ClearMatches();
    FMatches = matches;
    if (FMatches.empty()) {
        FindBar->SetCount(-1, 0);
        RzStatusPane2->SetCaption(TFindBar::NotFoundText());
        return;
    }
    // The first match from the page being read, as a reader expects of a search.
    const TPages& pages = FDocument->Pages();
    const int current = FDocument->CurPage() - 1;
    const TLinePos from = current >= 0 && current < int(pages.size()) ? pages.Start(size_t(current)) : TLinePos {};
    ShowMatch(FirstMatchFrom(FMatches, from));
}

void TFrmFolvane::ShowMatch(int index)
{
    if (index < 0 || index >= int(FMatches.size()) || !FDocument->Source())
        return;
    TPages& pages = FDocument->MutablePages();
    const std::vector<TLineHighlight> now = HighlightsOf(pages, *FDocument->Source(), FMatches[size_t(index)]);
    SetHighlights(pages, now);
    InvalidatePages(*ScrollBoxPages, FHighlights);
    InvalidatePages(*ScrollBoxPages, now);
    FHighlights = now;
    FMatchIndex = index;
    FindBar->SetCount(index, int(FMatches.size()));
    if (now.empty())
        return;
    GoToPage(now.front().Page);
    ScrollLineIntoView(now.front().Page, now.front().Line);
}

void TFrmFolvane::FindStep(bool forward)
{
    if (FindBar->isHidden()) {
        OpenFindBar();
        return;
    }
    // While the search runs its answer shows the first match; a query without one says so again.
    if (FMatches.empty()) {
        if (!FindBar->Query().isEmpty() && !FTextSearch->Running())
            RzStatusPane2->SetCaption(TFindBar::NotFoundText());
        return;
    }
    const TMatchStep step = StepMatch(FMatches, FMatchIndex, forward);
    RzStatusPane2->SetCaption(step.Wrapped ? TFindBar::WrappedText(forward) : QString());
    ShowMatch(step.Index);
}

void TFrmFolvane::ScrollLineIntoView(int pageIndex, int line)
{
    const std::optional<TPageBox> box = PageViewBox(pageIndex);
    if (!box)
        return;
    // Lines stack as the renderer draws them: each kind its own height, the spacing between.
    const TOnePage& page = FDocument->Pages()[size_t(pageIndex)];
    const auto lineHeight = [&](int i) {
        const int kind = page.LineKind[size_t(i)];
        return FLineFonts[kind == 2 ? 2 : 1].Height;
    };
    qint64 top = box->Top + page.TopMargin;
    for (int i = 0; i < line && i < LinesPerPage; ++i)
        top += lineHeight(i) + PagePublicMsg.LineSpacing;
    const int height = lineHeight(std::clamp(line, 0, LinesPerPage - 1));
    const qint64 viewTop = ScrollBoxPages->VertPosition();
    if (top >= viewTop && top + height <= viewTop + ScrollBoxPages->ClientHeight())
        return;
    // Centred, so the middle of the view, which makes a page current, lies on the match's page.
    const qint64 position = top - (ScrollBoxPages->ClientHeight() - height) / 2;
    ScrollBoxPages->SetVertPosition(std::max<qint64>(position, 0));
}
