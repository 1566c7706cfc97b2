#include "app/view/PageView.h"

#include "app/library/BookDocument.h"
#include "app/model/PageConversion.h"
#include "app/view/AniCursor.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

// A screen of pages and its neighbours; more buys nothing but memory.
constexpr int CacheCapacity = 12;
// The largest value the vertical bar takes before it is scaled. Half the int
// range, since styles add the page step to the range in int.
constexpr qint64 MaxVertBarValue = INT_MAX / 2;
constexpr int ScrollStep = 20;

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

TPageView::TPageView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    SetBackgroundColor(FBackground);
}

void TPageView::SetBackgroundColor(const QColor& color)
{
    FBackground = color;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, color);
    viewport()->setPalette(pal);
    InvalidateAll();
}

void TPageView::ShowPageCursor(bool overPage)
{
    if (!FPageCursor || overPage == FPageCursorShown)
        return;
    FPageCursorShown = overPage;
    if (overPage) {
        FPageCursor->Attach(viewport());
    } else {
        FPageCursor->Detach(viewport());
        viewport()->unsetCursor();
    }
}

int TPageView::HorzPosition() const
{
    return horizontalScrollBar()->value();
}
void TPageView::SetHorzPosition(int value)
{
    horizontalScrollBar()->setValue(value);
}
int TPageView::ClientWidth() const
{
    return viewport()->width();
}
int TPageView::ClientHeight() const
{
    return viewport()->height();
}

void TPageView::UpdateRange()
{
    if (FAutoRangeSuspended > 0)
        return;
    qint64 right = 0;
    qint64 bottom = 0;
    const int count = PageCount();
    // Slots only grow downwards, so the lowest existing box is found from the end.
    for (int i = count - 1; i >= 0; --i) {
        if (const std::optional<TPageBox> box = PageBox(i)) {
            bottom = box->Top + box->Height;
            break;
        }
    }
    if (const std::optional<TPageBox> first = PageBox(0))
        right = first->Left + first->Width;
    horizontalScrollBar()->setRange(0, static_cast<int>(std::clamp<qint64>(right - ClientWidth(), 0, INT_MAX)));
    horizontalScrollBar()->setPageStep(ClientWidth());
    horizontalScrollBar()->setSingleStep(ScrollStep);

    FVertMaximum = std::max<qint64>(0, bottom - ClientHeight());
    FVertBarMaximum = static_cast<int>(std::min(FVertMaximum, MaxVertBarValue));
    const bool scaled = FVertBarMaximum != FVertMaximum;
    QScrollBar* bar = verticalScrollBar();
    // A range that shrinks under the value moves the bar: SyncVertBar below
    // decides where the content goes.
    FSyncingVertBar = true;
    bar->setRange(0, FVertBarMaximum);
    bar->setPageStep(scaled ? std::max(1, ContentToBar(ClientHeight())) : ClientHeight());
    bar->setSingleStep(scaled ? std::max(1, ContentToBar(ScrollStep)) : ScrollStep);
    FSyncingVertBar = false;
    SyncVertBar();
}

void TPageView::SetVertPosition(qint64 value)
{
    FVertPosition = value;
    SyncVertBar();
}

qint64 TPageView::BarToContent(int value) const
{
    if (FVertBarMaximum == FVertMaximum)
        return value;
    if (value >= FVertBarMaximum)
        return FVertMaximum;
    return std::llround(static_cast<long double>(value) * FVertMaximum / FVertBarMaximum);
}

int TPageView::ContentToBar(qint64 position) const
{
    if (FVertBarMaximum == FVertMaximum)
        return static_cast<int>(std::clamp<qint64>(position, 0, FVertBarMaximum));
    return static_cast<int>(std::llround(static_cast<long double>(position) * FVertBarMaximum / FVertMaximum));
}

// Clamps the position to the range, puts the bar where it shows, and moves
// the content when it has moved: a step too small to move a scaled bar still
// scrolls.
void TPageView::SyncVertBar()
{
    FVertPosition = std::clamp<qint64>(FVertPosition, 0, FVertMaximum);
    FSyncingVertBar = true;
    verticalScrollBar()->setValue(ContentToBar(FVertPosition));
    FSyncingVertBar = false;
    if (FVertPosition == FShownVert)
        return;
    ShowVertPosition();
    PagesMoved();
}

void TPageView::ShowVertPosition()
{
    const qint64 delta = FShownVert - FVertPosition;
    FShownVert = FVertPosition;
    // Small steps blit what stays on screen and paint only the strip uncovered.
    if (delta != 0 && std::abs(delta) < viewport()->height())
        viewport()->scroll(0, static_cast<int>(delta));
    else if (delta != 0)
        viewport()->update();
}

void TPageView::InvalidatePage(int index)
{
    FCache.remove({ FDocument ? FDocument->Serial() : 0, index });
    viewport()->update();
}

void TPageView::InvalidateAll()
{
    FCache.clear();
    viewport()->update();
}

QRect TPageView::BoxRectInViewport(const TPageBox& box) const
{
    const qint64 top = box.Top - FShownVert;
    return QRect(box.Left - HorzPosition(), static_cast<int>(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)),
        box.Width, box.Height);
}

std::pair<int, int> TPageView::CandidatePages(int viewportTop, int viewportBottom) const
{
    const int count = PageCount();
    const std::optional<TPageBox> first = PageBox(0);
    if (!first)
        return { 0, -1 };
    const qint64 slot = Slot();
    const qint64 top = qint64(viewportTop) + FShownVert - first->Top;
    const qint64 bottom = qint64(viewportBottom) + FShownVert - first->Top;
    const qint64 from = std::max<qint64>(0, top / slot - 1);
    const qint64 to = std::min<qint64>(count - 1, bottom / slot + 1);
    return { static_cast<int>(from), static_cast<int>(to) };
}

int TPageView::PageAt(const QPoint& viewportPoint) const
{
    const auto [from, to] = CandidatePages(viewportPoint.y(), viewportPoint.y());
    for (int i = from; i <= to; ++i) {
        const std::optional<TPageBox> box = PageBox(i);
        if (box && BoxRectInViewport(*box).contains(viewportPoint))
            return i;
    }
    return -1;
}

const QImage& TPageView::PageImage(int index)
{
    // Keyed by the book: a picture of another book, or of this one read in
    // another encoding, is never found here.
    const TCacheKey key { FDocument->Serial(), index };
    auto it = FCache.find(key);
    if (it != FCache.end())
        return *it;
    EvictFarFrom(index);
    ++FRenderCount;
    TOnePage page = FDocument->Pages()[size_t(index)];
    ApplyPageConversion(page);
    return *FCache.insert(key, FClient->RenderPageView(page, index));
}

void TPageView::EvictFarFrom(int index)
{
    const quint64 book = FDocument ? FDocument->Serial() : 0;
    // Pictures of an earlier book go first.
    FCache.removeIf([book](const auto& entry) { return entry.key().Book != book; });
    while (FCache.size() >= CacheCapacity) {
        auto farthest = FCache.begin();
        for (auto it = FCache.begin(); it != FCache.end(); ++it)
            if (std::abs(it.key().Page - index) > std::abs(farthest.key().Page - index))
                farthest = it;
        FCache.erase(farthest);
    }
}

void TPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    painter.fillRect(dirty, FBackground);
    if (!FClient || !FDocument)
        return;
    const auto [from, to] = CandidatePages(dirty.top(), dirty.bottom());
    for (int i = from; i <= to; ++i) {
        const std::optional<TPageBox> box = PageBox(i);
        if (!box)
            continue;
        const QRect rect = BoxRectInViewport(*box);
        // A box outside the uncovered strip is not painted, as with a real window.
        if (!rect.intersects(dirty))
            continue;
        painter.drawImage(rect.topLeft(), PageImage(i));
    }
}

void TPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    CenterPageViews();
    UpdateRange();
    PagesMoved();
}

void TPageView::scrollContentsBy(int dx, int dy)
{
    if (dy != 0) {
        // The bar moved by our own hand: SyncVertBar does the rest.
        if (FSyncingVertBar)
            return;
        // The reader moved the bar: its value, scaled back, is the position.
        FVertPosition = BarToContent(verticalScrollBar()->value());
        ShowVertPosition();
    } else {
        viewport()->scroll(dx, 0);
    }
    PagesMoved();
}

void TPageView::mousePressEvent(QMouseEvent* event)
{
    const int page = PageAt(event->position().toPoint());
    FPressedOnBackground = page < 0;
    // The pressed page keeps the mouse until release, as a window with capture would.
    FPressedPage = page;
    if (page >= 0)
        emit PageMousePressed(page, event);
}

void TPageView::mouseMoveEvent(QMouseEvent* event)
{
    const int page = PageAt(event->position().toPoint());
    ShowPageCursor(page >= 0 || FPressedPage >= 0);
    const int target = FPressedPage >= 0 ? FPressedPage : page;
    if (target >= 0)
        emit PageMouseMoved(target, event);
}

void TPageView::mouseReleaseEvent(QMouseEvent* event)
{
    const int page = PageAt(event->position().toPoint());
    const int target = FPressedPage >= 0 ? FPressedPage : page;
    if (target >= 0) {
        emit PageMouseReleased(target, event);
    } else if (FPressedOnBackground) {
        emit BackgroundClicked();
    }
    FPressedOnBackground = false;
    FPressedPage = -1;
}

void TPageView::wheelEvent(QWheelEvent* event)
{
    emit WheelTurned(event);
    event->accept();
}

void TPageView::keyPressEvent(QKeyEvent* event)
{
    // PageUp and PageDown belong to the window, which sees them first.
    event->ignore();
}

void TPageView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    emit FocusEntered();
}

void TPageView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    emit FocusLeft();
}

void TPageView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TPageView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TPageView::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    emit FilesDropped(paths);
}

void TPageView::SetDocument(TBookDocument* document)
{
    if (FDocument)
        FDocument->disconnect(this);
    FDocument = document;
    if (!document)
        return;
    connect(document, &TBookDocument::BookChanged, this, &TPageView::ShowBook);
    connect(document, &TBookDocument::PagesLaidOut, this, &TPageView::RelayoutPages);
    connect(document, &TBookDocument::MarkChanged, this, &TPageView::InvalidatePage);
    connect(document, &TBookDocument::ScriptChanged, this, &TPageView::InvalidateAll);
    connect(document, &TBookDocument::HighlightsChanged, this, &TPageView::ShowHighlights);
    ShowBook();
}

int TPageView::PageCount() const
{
    // Boxes are made for the book shown; a book swapped in meanwhile waits for ShowBook.
    return FDocument ? std::min<int>(FDocument->PageCount(), int(FBoxed.size())) : 0;
}

std::optional<TPageBox> TPageView::PageBox(int index) const
{
    if (index < 0 || index >= PageCount() || !FBoxed[size_t(index)])
        return std::nullopt;
    return TPageBox { FBoxLeft, PageGap + qint64(index) * Slot(), FPageWidth, FPageHeight };
}

int TPageView::PageLeftEdge() const
{
    return std::max(PageGap, (width() - PageGap - FPageWidth) / 2);
}

int TPageView::LineStep() const
{
    const TLineMetrics metrics = FClient ? FClient->PageViewLineMetrics() : TLineMetrics {};
    return metrics.Body + metrics.Spacing;
}

namespace
{

// Range updates wait while many slots move at once.
class TRangeHold
{
public:
    explicit TRangeHold(int& suspended)
        : FSuspended(suspended)
    {
        ++FSuspended;
    }
    ~TRangeHold() { --FSuspended; }
    TRangeHold(const TRangeHold&) = delete;
    TRangeHold& operator=(const TRangeHold&) = delete;

private:
    int& FSuspended;
};

} // namespace

void TPageView::ShowBook()
{
    FCache.clear();
    const int count = FDocument ? FDocument->PageCount() : 0;
    FPlacing = true;
    {
        TRangeHold hold(FAutoRangeSuspended);
        SetVertPosition(0);
        SetHorzPosition(0);
        FBoxed.assign(size_t(count), false);
        FPageWidth = count > 0 ? FDocument->Pages().Width() : 0;
        FPageHeight = count > 0 ? FDocument->Pages().Height() : 0;
        FBoxLeft = PageLeftEdge();
        // The first ten pages and the last get their boxes; the rest as the view nears them.
        for (int i = 0; i < count && i < 10; ++i)
            FBoxed[size_t(i)] = true;
        if (count > 10)
            FBoxed[size_t(count - 1)] = true;
    }
    UpdateRange();
    FPlacing = false;
    viewport()->update();
    // The start page is current already; the view goes there.
    if (count > 0 && FDocument->CurPage() > 0)
        GoToLine(FDocument->CurPage() - 1, FDocument->LineInPage());
    PagesMoved();
}

void TPageView::RelayoutPages()
{
    FCache.clear();
    viewport()->update();
    const int count = PageCount();
    if (count == 0)
        return;
    int current = FDocument->CurPage() - 1;
    const qint64 oldSlot = Slot();
    if (current < 0 || current >= count || !FBoxed[size_t(current)]) {
        // No page has been current yet: keep the page at the top of the view in place.
        current = std::clamp<int>(static_cast<int>(FVertPosition / oldSlot), 0, count - 1);
        EnsurePageViews(current);
    }
    const std::optional<TPageBox> oldBox = PageBox(current);
    const qint64 oldLeft = oldBox ? oldBox->Left - HorzPosition() : 0;
    const qint64 oldTop = oldBox ? oldBox->Top - FVertPosition : 0;
    const qint64 oldHeight = std::max(1, FPageHeight);
    const qint64 oldWidth = std::max(1, FPageWidth);

    // The boxes move under the view: the current page waits until they are in place.
    FPlacing = true;
    {
        TRangeHold hold(FAutoRangeSuspended);
        SetVertPosition(0);
        SetHorzPosition(0);
        FPageWidth = FDocument->Pages().Width();
        FPageHeight = FDocument->Pages().Height();
        FBoxLeft = PageLeftEdge();
    }
    UpdateRange();
    const qint64 dx = RoundDiv(oldLeft * FPageWidth, oldWidth);
    const qint64 dy = RoundDiv(oldTop * FPageHeight, oldHeight);
    ScrollPageIntoView(current, ClampToInt(dx), ClampToInt(dy));
    FPlacing = false;
    PagesMoved();
    viewport()->update();
}

void TPageView::ShowHighlights(const std::vector<int>& pages)
{
    for (int page : pages)
        InvalidatePage(page);
}

void TPageView::CenterPageViews()
{
    FBoxLeft = PageLeftEdge();
    UpdateRange();
    viewport()->update();
}

void TPageView::EnsurePageViews(int pageIndex)
{
    const int count = PageCount();
    if (count == 0 || !FBoxed[0])
        return;
    bool created = false;
    for (int n : { pageIndex, pageIndex + 1, pageIndex - 1 }) {
        if (n < 0 || n >= count || FBoxed[size_t(n)])
            continue;
        FBoxed[size_t(n)] = true;
        created = true;
    }
    if (created)
        viewport()->update();
}

void TPageView::PagesMoved()
{
    if (FPlacing || PageCount() == 0 || !FBoxed[0])
        return;
    const qint64 slot = Slot();
    const qint64 v = FVertPosition;
    EnsurePageViews(static_cast<int>(v / slot + 1));
    // A view taller than two pages would otherwise show empty slots below them.
    const int last = static_cast<int>((v + ClientHeight()) / slot);
    for (int n = static_cast<int>(v / slot + 3); n <= last + 1; n += 3)
        EnsurePageViews(n);
    UpdateCurPage();
}

void TPageView::UpdateCurPage()
{
    const std::optional<TPageBox> first = PageBox(0);
    if (!first)
        return;
    const qint64 middle = FVertPosition + ClientHeight() / 2;
    FDocument->SetCurPage(CurrentPageAt(middle, first->Top, Slot(), FPageHeight, PageCount(), FDocument->CurPage()));
    const int current = FDocument->CurPage();
    if (current > 0)
        FDocument->SetLineInPage(
            int((middle - first->Top - (current - 1) * Slot() - PageTopMargin) / std::max(1, LineStep())));
}

void TPageView::GoToPage(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= PageCount())
        return;
    EnsurePageViews(pageIndex);
    ScrollPageIntoView(pageIndex, PageGap, PageGap);
    // The page asked for is the one being read, also where it is shorter
    // than half the view and the middle line already lies below it.
    FDocument->SetCurPage(pageIndex + 1);
}

void TPageView::GoToLine(int pageIndex, int line)
{
    GoToPage(pageIndex);
    const std::optional<TPageBox> box = PageBox(pageIndex);
    if (!box || line <= 0)
        return;
    const int step = LineStep();
    const qint64 lineMiddle = box->Top + PageTopMargin + qint64(line) * step + step / 2;
    SetVertPosition(std::max<qint64>(0, lineMiddle - ClientHeight() / 2));
    FDocument->SetCurPage(pageIndex + 1);
    FDocument->SetLineInPage(line);
}

void TPageView::ShowLine(int pageIndex, int line)
{
    GoToPage(pageIndex);
    ScrollLineIntoView(pageIndex, line);
}

void TPageView::ScrollPageIntoView(int pageIndex, int dx, int dy)
{
    const std::optional<TPageBox> box = PageBox(pageIndex);
    if (!box)
        return;
    const qint64 hpos = HorzPosition();
    const qint64 vpos = FVertPosition;
    const qint64 clientWidth = ClientWidth();
    const qint64 clientHeight = ClientHeight();
    const qint64 left = box->Left - hpos;
    const qint64 top = box->Top - vpos;
    qint64 right = left + box->Width;
    qint64 bottom = top + box->Height;

    if (left < 0) {
        SetHorzPosition(ClampToInt(hpos + left - dx));
    } else if (right > clientWidth) {
        if (right - left > clientWidth)
            right = left + clientWidth;
        SetHorzPosition(ClampToInt(hpos + right - clientWidth - dx));
    }
    if (top < 0) {
        SetVertPosition(vpos + top - dy);
    } else if (bottom > clientHeight) {
        if (bottom - top > clientHeight)
            bottom = top + clientHeight;
        SetVertPosition(vpos + bottom - clientHeight - dy);
    }
}

qint64 TPageView::LineTop(const TPageBox& box, int pageIndex, int line) const
{
    // Lines stack as the renderer draws them: each kind its own height, the spacing between.
    const TLineMetrics metrics = FClient ? FClient->PageViewLineMetrics() : TLineMetrics {};
    const TOnePage& page = FDocument->Pages()[size_t(pageIndex)];
    qint64 top = box.Top + page.TopMargin;
    for (int i = 0; i < line && i < LinesPerPage; ++i)
        top += (page.LineKind[size_t(i)] == 2 ? metrics.Second : metrics.Body) + metrics.Spacing;
    return top;
}

void TPageView::ShowLineAtTop(int pageIndex, int line)
{
    GoToPage(pageIndex);
    const std::optional<TPageBox> box = PageBox(pageIndex);
    if (!box)
        return;
    // A line's height of room above it, so the heading does not touch the edge.
    SetVertPosition(std::max<qint64>(0, LineTop(*box, pageIndex, line) - LineStep()));
    FDocument->SetLineInPage(line);
    FDocument->SetCurPage(pageIndex + 1);
}

std::optional<std::pair<int, int>> TPageView::LineAt(int viewportY) const
{
    const int page = PageAt(QPoint(FBoxLeft - HorzPosition() + FPageWidth / 2, viewportY));
    const std::optional<TPageBox> box = PageBox(page);
    if (!box)
        return std::nullopt;
    const qint64 y = FShownVert + viewportY - box->Top - PageTopMargin;
    return std::pair { page, int(std::clamp<qint64>(y / std::max(1, LineStep()), 0, LinesPerPage - 1)) };
}

void TPageView::ScrollLineIntoView(int pageIndex, int line)
{
    const std::optional<TPageBox> box = PageBox(pageIndex);
    if (!box)
        return;
    const TLineMetrics metrics = FClient ? FClient->PageViewLineMetrics() : TLineMetrics {};
    const TOnePage& page = FDocument->Pages()[size_t(pageIndex)];
    const qint64 top = LineTop(*box, pageIndex, line);
    const int height
        = page.LineKind[size_t(std::clamp(line, 0, LinesPerPage - 1))] == 2 ? metrics.Second : metrics.Body;
    if (top >= FVertPosition && top + height <= FVertPosition + ClientHeight())
        return;
    // Centred, so the middle of the view, which makes a page current, lies on the line's page.
    SetVertPosition(std::max<qint64>(top - (ClientHeight() - height) / 2, 0));
}
