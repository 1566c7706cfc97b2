#pragma once
// The reading area: one scroll area that paints the page slots itself, so a
// book of 100,000 pages costs no more widgets than a book of ten. It is a
// view of the open book (TBookDocument): it follows the book's signals, keeps
// where the pages sit on screen, makes the page in the middle of the view the
// current one, and keeps the place when the pages change size. Rendered pages
// are kept in a small cache keyed by the book and the page; scrolling blits
// and paints only the strip it uncovers.

#include "app/model/PageModel.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QCursor>
#include <QHash>
#include <QImage>
#include <QPointer>

#include <optional>
#include <vector>

class TAnimatedCursor;
class TBookDocument;

// Heights of the two line kinds and the spacing between lines, as drawn.
struct TLineMetrics {
    int Body = 0;
    int Second = 0;
    int Spacing = 0;
};

// What the reading area asks of the window that holds the drawing settings.
class TPageViewClient
{
public:
    virtual ~TPageViewClient() = default;
    // page holds the lines as they are to be shown (script applied).
    virtual QImage RenderPageView(const TOnePage& page, int index) const = 0;
    virtual TLineMetrics PageViewLineMetrics() const = 0;
};

class TPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TPageView(QWidget* parent = nullptr);

    void SetClient(TPageViewClient* client) { FClient = client; }
    void SetDocument(TBookDocument* document);
    void SetBackgroundColor(const QColor& color);
    QColor BackgroundColor() const { return FBackground; }
    // The animated hand shown over the pages; the default cursor elsewhere.
    void SetPageCursor(TAnimatedCursor* cursor) { FPageCursor = cursor; }

    int HorzPosition() const;
    void SetHorzPosition(int value);
    // The vertical position is a 64-bit count of content pixels: a book of
    // millions of pages is taller than a scroll bar's int can count, so the
    // bar shows the position scaled where the content would overflow it, and
    // equals it everywhere else.
    qint64 VertPosition() const { return FVertPosition; }
    qint64 VertMaximum() const { return FVertMaximum; }
    void SetVertPosition(qint64 value);
    void ScrollBy(qint64 dy) { SetVertPosition(FVertPosition + dy); }
    int ClientWidth() const;
    int ClientHeight() const;

    // Where page index sits in the content, once it has a slot; none before.
    std::optional<TPageBox> PageBox(int index) const;
    // Scrolls page index into view, 20 pixels from the edge it comes from.
    void GoToPage(int pageIndex);
    // The page, with its display line at the middle of the view when it can be.
    void GoToLine(int pageIndex, int line);
    // The page, and its display line within the view (centred when it was not).
    void ShowLine(int pageIndex, int line);
    // The page, with its display line at the top of the view: a heading and
    // the text after it.
    void ShowLineAtTop(int pageIndex, int line);
    // The page and display line at a height of the viewport (the line a
    // heading shown at the top stands on is at LineStep() * 3 / 2); none over a gap.
    std::optional<std::pair<int, int>> LineAt(int viewportY) const;
    // One display line and the spacing after it, in pixels.
    int LineStep() const;
    void CenterPageViews();

    void InvalidatePage(int index);
    void InvalidateAll();
    int CachedPageCount() const { return static_cast<int>(FCache.size()); }
    int RenderCount() const { return FRenderCount; }

    // Page index under a viewport point, or -1 over the background.
    int PageAt(const QPoint& viewportPoint) const;

signals:
    void BackgroundClicked();
    void FocusEntered();
    void FocusLeft();
    void PageMousePressed(int page, QMouseEvent* event);
    void PageMouseMoved(int page, QMouseEvent* event);
    void PageMouseReleased(int page, QMouseEvent* event);
    void WheelTurned(QWheelEvent* event);
    void FilesDropped(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct TCacheKey {
        quint64 Book = 0;
        int Page = 0;
        friend bool operator==(const TCacheKey&, const TCacheKey&) = default;
        friend size_t qHash(const TCacheKey& key, size_t seed = 0) { return qHashMulti(seed, key.Book, key.Page); }
    };

    // Document signals
    void ShowBook();
    void RelayoutPages();
    void ShowHighlights(const std::vector<int>& pages);

    int PageCount() const;
    int PageLeftEdge() const;
    qint64 Slot() const { return qint64(FPageHeight) + PageGap; }
    void EnsurePageViews(int pageIndex);
    // After every scroll and resize: the slots near the view get their boxes
    // and the page at the middle line becomes the current one.
    void PagesMoved();
    void UpdateCurPage();
    void ScrollPageIntoView(int pageIndex, int dx, int dy);
    void ScrollLineIntoView(int pageIndex, int line);
    // Where display line line of page pageIndex begins, in content pixels.
    qint64 LineTop(const TPageBox& box, int pageIndex, int line) const;

    void UpdateRange();
    void SyncVertBar();
    void ShowVertPosition();
    qint64 BarToContent(int value) const;
    int ContentToBar(qint64 position) const;
    QRect BoxRectInViewport(const TPageBox& box) const;
    std::pair<int, int> CandidatePages(int viewportTop, int viewportBottom) const;
    const QImage& PageImage(int index);
    void EvictFarFrom(int index);
    void ShowPageCursor(bool overPage);

    TPageViewClient* FClient = nullptr;
    QPointer<TBookDocument> FDocument;
    QColor FBackground { 157, 157, 157 };
    TAnimatedCursor* FPageCursor = nullptr;
    bool FPageCursorShown = false;
    QHash<TCacheKey, QImage> FCache;

    // Slots that have a box, the common left edge and the page size the
    // boxes were laid out for; the size changes only through RelayoutPages.
    std::vector<bool> FBoxed;
    int FBoxLeft = PageGap;
    int FPageWidth = 0;
    int FPageHeight = 0;
    // While a book is being shown or laid out again, moving the view makes no boxes
    // and no page current.
    bool FPlacing = false;

    qint64 FVertPosition = 0;
    qint64 FVertMaximum = 0;
    // The position the viewport's pixels show; it trails FVertPosition only
    // while the bar is being brought into line.
    qint64 FShownVert = 0;
    // Largest scroll bar value; below FVertMaximum when the bar is scaled.
    int FVertBarMaximum = 0;
    bool FSyncingVertBar = false;
    int FAutoRangeSuspended = 0;
    int FRenderCount = 0;
    bool FPressedOnBackground = false;
    int FPressedPage = -1;
};
