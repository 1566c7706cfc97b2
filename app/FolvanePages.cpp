// The reading area's page slots, the current page, the status line and the
// page list selection.

#include "app/ControlTag.h"
#include "app/StatusPane.h"
#include "app/UnitFolvane.h"
#include "app/model/PageConversion.h"
#include "app/view/PageListModel.h"
#include "app/view/PagePublicMsg.h"
#include "app/view/PageRenderer.h"

#include <QItemSelectionModel>
#include <QLocale>
#include <QTreeView>

#include <cmath>

namespace
{

// a / b rounded to the nearest integer, ties to even.
qint64 RoundDiv(qint64 a, qint64 b)
{
    return static_cast<qint64>(std::nearbyint(static_cast<long double>(a) / static_cast<long double>(b)));
}

int ClampToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

} // namespace

int TFrmFolvane::PageViewCount() const
{
    return FDocument->PageCount();
}

std::optional<TPageBox> TFrmFolvane::PageViewBox(int index) const
{
    if (index < 0 || index >= PageViewCount())
        return std::nullopt;
    return FDocument->Pages().Box(size_t(index));
}

QImage TFrmFolvane::RenderPageView(int index)
{
    TOnePage& page = FDocument->MutablePages()[index];
    // A page takes the chosen script when it is drawn for the reading area.
    ApplyPageConversion(page);
    QImage image(page.Width, page.Height, QImage::Format_RGB32);
    // The shadow strip blends over the reading area's own colour.
    image.fill(ScrollBoxPages->BackgroundColor());
    DrawPage(image, page, index, FLineFonts, PagePublicMsg, true, true, FSettings->Values().ShowMarkInPage, FAAFont);
    return image;
}

void TFrmFolvane::PageViewPainted(int, const QRect&)
{
    // The current page follows the scroll position, never a paint.
}

int TFrmFolvane::PageLeftEdge() const
{
    return std::max(PageGap, (ScrollBoxPages->width() - PageGap - FDocument->Pages().Width()) / 2);
}

qint64 TFrmFolvane::CreatePageView(int pageIndex, bool create, qint64 top)
{
    // Every box lies in its slot, so top only tells the caller where the next one begins.
    TPages& pages = FDocument->MutablePages();
    if (create && !pages.HasBox(size_t(pageIndex))) {
        pages.SetBoxLeft(PageLeftEdge());
        pages.AddBox(size_t(pageIndex));
    }
    return top + pages.Height() + PageGap;
}

void TFrmFolvane::EnsurePageViews(int pageIndex)
{
    TPages& pages = FDocument->MutablePages();
    if (pages.empty() || !pages.HasBox(0))
        return;
    const int count = PageViewCount();
    bool created = false;
    for (int n : { pageIndex, pageIndex + 1, pageIndex - 1 }) {
        if (n < 0 || n >= count || pages.HasBox(size_t(n)))
            continue;
        pages.AddBox(size_t(n));
        created = true;
    }
    if (created)
        ScrollBoxPages->viewport()->update();
}

void TFrmFolvane::ScrollBoxPagesCanResize()
{
    const TPages& pages = FDocument->Pages();
    if (ScrollBoxPages->Tag < 0 || pages.empty() || !pages.HasBox(0))
        return;
    const qint64 slot = pages.Slot();
    const qint64 v = ScrollBoxPages->VertPosition();
    EnsurePageViews(static_cast<int>(v / slot + 1));
    // A view taller than two pages would otherwise show empty slots below them.
    const int last = static_cast<int>((v + ScrollBoxPages->ClientHeight()) / slot);
    for (int n = static_cast<int>(v / slot + 3); n <= last + 1; n += 3)
        EnsurePageViews(n);
    UpdateCurPage();
}

void TFrmFolvane::ScrollBoxPagesResize()
{
    CenterPageViews();
}

void TFrmFolvane::UpdateCurPage()
{
    const TPages& pages = FDocument->Pages();
    if (pages.empty() || !pages.HasBox(0))
        return;
    const TPageBox first = *pages.Box(0);
    const qint64 middle = ScrollBoxPages->VertPosition() + ScrollBoxPages->ClientHeight() / 2;
    const qint64 slot = qint64(first.Height) + PageGap;
    FDocument->SetCurPage(
        CurrentPageAt(middle, first.Top, slot, first.Height, FDocument->PageCount(), FDocument->CurPage()));
    const int current = FDocument->CurPage();
    if (current > 0)
        FDocument->SetLineInPage(
            int((middle - first.Top - (current - 1) * slot - PageTopMargin) / std::max(1, LineStep())));
}

void TFrmFolvane::GoToLine(int pageIndex, int line)
{
    GoToPage(pageIndex);
    const std::optional<TPageBox> box = PageViewBox(pageIndex);
    if (!box || line <= 0)
        return;
    const qint64 lineMiddle = box->Top + PageTopMargin + qint64(line) * LineStep() + LineStep() / 2;
    ScrollBoxPages->SetVertPosition(std::max<qint64>(0, lineMiddle - ScrollBoxPages->ClientHeight() / 2));
    FDocument->SetCurPage(pageIndex + 1);
    FDocument->SetLineInPage(line);
}

void TFrmFolvane::ScrollBoxPagesClick()
{
    ScrollBoxPages->setFocus();
}

void TFrmFolvane::ScrollBoxPagesEnter()
{
    RzStatusPane2->SetCaption(QStringLiteral("可使用PageUp、PageDown键翻屏 "));
}

void TFrmFolvane::ScrollBoxPagesExit()
{
    RzStatusPane2->SetCaption(QString());
}

void TFrmFolvane::CenterPageViews()
{
    ScrollBoxPages->DisableAutoRange();
    FDocument->MutablePages().SetBoxLeft(PageLeftEdge());
    ScrollBoxPages->EnableAutoRange();
    ScrollBoxPages->viewport()->update();
}

QString TFrmFolvane::StatusText() const
{
    const int rows = FDocument->PageCount();
    const int current = FDocument->CurPage();
    const int percent = rows > 0 ? static_cast<int>(std::nearbyint(current * 100.0 / rows)) : 0;
    return QString::number(current) + u'/' + QString::number(rows) + QStringLiteral("页 约")
        + QLocale().toString(qlonglong(FDocument->TotalChars())) + QStringLiteral("字 已读") + QString::number(percent)
        + QStringLiteral("% ");
}

void TFrmFolvane::ShowCurPage()
{
    RzStatusPane1->SetCaption(StatusText());
    const int pageIndex = FDocument->CurPage() - 1;
    if (pageIndex >= 0 && pageIndex < FPageListModel->rowCount() && SelectedPageRow() != pageIndex) {
        const int tag = Tag(RzListViewPages);
        SetTag(RzListViewPages, -1);
        SelectPageRow(pageIndex);
        SetTag(RzListViewPages, tag);
    }
}

int TFrmFolvane::SelectedPageRow() const
{
    const QModelIndexList rows = RzListViewPages->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFrmFolvane::SelectPageRow(int row)
{
    const QModelIndex index = FPageListModel->index(row, 0);
    RzListViewPages->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    RzListViewPages->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void TFrmFolvane::RzListViewPagesSelectItem(int row)
{
    if (Tag(RzListViewPages) < 0)
        return;
    bool isNumber = false;
    int n = FPageListModel->Caption(row).toInt(&isNumber);
    if (!isNumber)
        n = 1;
    if (n == FDocument->CurPage())
        return;
    GoToPage(n - 1);
}

void TFrmFolvane::GoToPage(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= FDocument->PageCount())
        return;
    EnsurePageViews(pageIndex);
    ScrollPageIntoView(pageIndex, PageGap, PageGap);
    // The page asked for is the one being read, also where it is shorter
    // than half the view and the middle line already lies below it.
    FDocument->SetCurPage(pageIndex + 1);
}

void TFrmFolvane::ScrollPageIntoView(int pageIndex, int dx, int dy)
{
    const std::optional<TPageBox> box = PageViewBox(pageIndex);
    if (!box)
        return;
    const qint64 hpos = ScrollBoxPages->HorzPosition();
    const qint64 vpos = ScrollBoxPages->VertPosition();
    const qint64 clientWidth = ScrollBoxPages->ClientWidth();
    const qint64 clientHeight = ScrollBoxPages->ClientHeight();
    const qint64 left = box->Left - hpos;
    const qint64 top = box->Top - vpos;
    qint64 right = left + box->Width;
    qint64 bottom = top + box->Height;

    if (left < 0) {
        ScrollBoxPages->SetHorzPosition(ClampToInt(hpos + left - dx));
    } else if (right > clientWidth) {
        if (right - left > clientWidth)
            right = left + clientWidth;
        ScrollBoxPages->SetHorzPosition(ClampToInt(hpos + right - clientWidth - dx));
    }
    if (top < 0) {
        ScrollBoxPages->SetVertPosition(vpos + top - dy);
    } else if (bottom > clientHeight) {
        if (bottom - top > clientHeight)
            bottom = top + clientHeight;
        ScrollBoxPages->SetVertPosition(vpos + bottom - clientHeight - dy);
    }
}

void TFrmFolvane::RelayoutPages()
{
    ++FRelayoutCount;
    PreparePaper(false);
    ScrollBoxPages->InvalidateAll();
    TPages& pages = FDocument->MutablePages();
    if (pages.empty())
        return;

    int current = FDocument->CurPage() - 1;
    const qint64 oldSlot = pages.Slot();
    if (current < 0 || current >= PageViewCount() || !pages.HasBox(size_t(current))) {
        // No page has been current yet: keep the page at the top of the view in place.
        current = std::clamp<int>(static_cast<int>(ScrollBoxPages->VertPosition() / oldSlot), 0, PageViewCount() - 1);
        EnsurePageViews(current);
    }
    const std::optional<TPageBox> oldBox = pages.Box(size_t(current));
    const qint64 oldLeft = oldBox ? oldBox->Left - ScrollBoxPages->HorzPosition() : 0;
    const qint64 oldTop = oldBox ? oldBox->Top - ScrollBoxPages->VertPosition() : 0;
    const qint64 oldHeight = pages.Height();
    const qint64 oldWidth = pages.Width();

    // The boxes move under the view: the current page waits until they are in place.
    ScrollBoxPages->Tag = -1;
    ScrollBoxPages->DisableAutoRange();
    ScrollBoxPages->SetVertPosition(0);
    ScrollBoxPages->SetHorzPosition(0);

    pages.SetSize(
        PageWidthFor(FLineFonts[1]), PageHeightFor(FLineFonts[1], FLineFonts[2], 0, PagePublicMsg.LineSpacing));
    pages.SetBoxLeft(PageLeftEdge());
    ScrollBoxPages->EnableAutoRange();

    const qint64 dx = RoundDiv(oldLeft * pages.Width(), oldWidth);
    const qint64 dy = RoundDiv(oldTop * pages.Height(), oldHeight);
    ScrollPageIntoView(current, ClampToInt(dx), ClampToInt(dy));
    ScrollBoxPages->Tag = 0;
    ScrollBoxPagesCanResize();
    ScrollBoxPages->viewport()->update();
}
