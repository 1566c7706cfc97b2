// Moving through the book: page buttons, keys, wheel, dragging the pages and
// auto-scroll, which goes on into the next file of the file list.

#include "app/TopPanel.h"
#include "app/UnitFolvane.h"
#include "app/library/ChapterPlaces.h"
#include "app/view/FindBar.h"
#include "app/view/PageList.h"
#include "app/view/PagePublicMsg.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace
{

constexpr int WheelNotch = 120;
constexpr int WheelStepPixels = 20;

} // namespace

namespace
{

// What a user does to act on a book: held while a book opens.
bool IsUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Keys a list uses itself: they move in the list that has the focus.
bool IsListKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TFrmFolvane::eventFilter(QObject* watched, QEvent* event)
{
    if (FLoader->Running() && IsUserInput(event)) {
        // Shortcuts go to their actions, not to a widget.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Shortcut || (widget && widget->window() == this)) {
            // Esc calls the read off.
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                CancelRead();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // The window previews keys before the widget they go to, once per key:
        // a key passed on to the parents comes by again as the same event.
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const bool passedOn = key == FPreviewedKey && key->timestamp() == FPreviewedTime && FPreviewedWidget && widget
            && widget != FPreviewedWidget && widget->isAncestorOf(FPreviewedWidget);
        // Text fields keep their keys, and lists the keys that move in them;
        // in the page list those keys move in the book, which the list follows.
        const auto* list = qobject_cast<QAbstractItemView*>(widget);
        const bool listKey
            = list && list != PageList->View() && IsListKey(key->key()) && key->modifiers() == Qt::NoModifier;
        if (widget && widget->window() == this && !passedOn && !qobject_cast<QLineEdit*>(widget) && !listKey) {
            FPreviewedKey = key;
            FPreviewedTime = key->timestamp();
            FPreviewedWidget = widget;
            // A reading key acts once: the list or track bar with the focus does not move as well.
            if (FormKeyDown(key))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TFrmFolvane::FormKeyDown(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int lineStep = ScrollBoxPages->LineStep();
    const int screen = ScrollBoxPages->ClientHeight() - lineStep;
    const auto scrollBy = [this](int dy) { ScrollBoxPages->ScrollBy(dy); };
    if (modifiers == Qt::ControlModifier) {
        if (event->key() == Qt::Key_O)
            BtnLastClick();
        else if (event->key() == Qt::Key_F)
            OpenFindBar();
        else if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)
            ChapterStep(event->key() == Qt::Key_Down);
        else
            return false;
        return true;
    }
    if (event->key() == Qt::Key_F3 && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
        FindStep(modifiers == Qt::NoModifier);
        return true;
    }
    if (modifiers != Qt::NoModifier && !(modifiers == Qt::ShiftModifier && event->key() == Qt::Key_Space))
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Reading aloud and auto-scroll stop first, then the find bar closes; the next Esc leaves full screen.
        if (IsReadingAloud())
            StopReadingAloud();
        else if (TimerScroll->isActive())
            BtnAutoScrollClick();
        else if (FindBar->isVisible())
            CloseFindBar();
        else if (FFullScreen)
            ToggleFullScreen();
        else
            return false;
        return true;
    case Qt::Key_F5:
        M_ReadAloudClick();
        return true;
    case Qt::Key_F11:
        ToggleFullScreen();
        return true;
    case Qt::Key_F9:
        M_NightModeClick();
        return true;
    case Qt::Key_PageDown:
        scrollBy(screen);
        return true;
    case Qt::Key_PageUp:
        scrollBy(-screen);
        return true;
    case Qt::Key_Space:
        scrollBy(modifiers == Qt::ShiftModifier ? -screen : screen);
        return true;
    case Qt::Key_Down:
        scrollBy(lineStep);
        return true;
    case Qt::Key_Up:
        scrollBy(-lineStep);
        return true;
    case Qt::Key_Home:
        BtnFirstClick();
        return true;
    case Qt::Key_End:
        RzToolButton3Click();
        return true;
    default:
        return false;
    }
}

void TFrmFolvane::ChapterStep(bool forward)
{
    // From the line where a heading brought to the top stands.
    const std::optional<std::pair<int, int>> line = ScrollBoxPages->LineAt(ScrollBoxPages->LineStep() * 3 / 2);
    if (!line)
        return;
    const std::vector<TChapterHeading>& headings = FDocument->Chapters();
    const TLinePos at = PositionOf(FDocument->Pages(), line->first, line->second);
    const int chapter = forward ? NextChapter(headings, at) : PreviousChapter(headings, at);
    if (chapter < 0)
        return;
    const TChapterPlace place = PlaceOfHeading(FDocument->Pages(), headings[size_t(chapter)].Line);
    if (place.Page >= 0)
        ScrollBoxPages->ShowLineAtTop(place.Page, place.Line);
}

void TFrmFolvane::ChapterPanelPatternWanted()
{
    TBookChapters* chapters = FDocument->ChapterList();
    if (!FDocument->IsOpen() || !chapters->Ready())
        return;
    const quint64 book = FDocument->Serial();
    const std::optional<QString> pattern
        = FPrompter->PickChapterPattern(this, FDocument->Source(), chapters->BookChoice().Pattern);
    if (pattern && FDocument->Serial() == book)
        chapters->UsePattern(*pattern);
}

void TFrmFolvane::ToggleFullScreen()
{
    FFullScreen = !FFullScreen;
    // The reading area alone: every other part of the window steps aside.
    const std::initializer_list<QWidget*> parts = { RzPanelTop, Splitter1, menuBar(), statusBar() };
    for (QWidget* part : parts)
        part->setVisible(!FFullScreen);
    if (FFullScreen) {
        FWindowStateBeforeFullScreen = windowState();
        showFullScreen();
    } else {
        setWindowState(FWindowStateBeforeFullScreen);
    }
    ScrollBoxPages->setFocus();
}

void TFrmFolvane::FormMouseWheel(QWheelEvent* event)
{
    // 20 pixels a notch, whatever the platform's setting; fine-grained wheels add up to notches.
    FWheelDelta += event->angleDelta().y();
    while (FWheelDelta >= WheelNotch || FWheelDelta <= -WheelNotch) {
        const bool towardsUser = FWheelDelta < 0;
        ScrollBoxPages->SetVertPosition(
            ScrollBoxPages->VertPosition() + (towardsUser ? WheelStepPixels : -WheelStepPixels));
        FWheelDelta += towardsUser ? WheelNotch : -WheelNotch;
    }
}

void TFrmFolvane::PageViewMouseDown(int, QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        FDragX = pos.x();
        FDragY = pos.y();
        FDragging = true;
    }
    ScrollBoxPages->setFocus();
}

void TFrmFolvane::PageViewMouseMove(int, QMouseEvent* event)
{
    if (!FDragging)
        return;
    // Viewport coordinates do not move while scrolling, so the text follows the mouse exactly.
    const QPoint pos = event->position().toPoint();
    ScrollBoxPages->SetHorzPosition(ScrollBoxPages->HorzPosition() + FDragX - pos.x());
    ScrollBoxPages->SetVertPosition(ScrollBoxPages->VertPosition() + FDragY - pos.y());
    FDragX = pos.x();
    FDragY = pos.y();
}

void TFrmFolvane::PageViewMouseUp(int, QMouseEvent*)
{
    FDragging = false;
}

void TFrmFolvane::BtnFirstClick()
{
    PageList->SelectRow(0);
}

void TFrmFolvane::BtnUpClick()
{
    const int current = FDocument->CurPage();
    if (current >= 2)
        PageList->SelectRow(current - 2);
}

void TFrmFolvane::BtnDownClick()
{
    const int current = FDocument->CurPage();
    if (current >= 0)
        PageList->SelectRow(current);
}

void TFrmFolvane::RzToolButton3Click()
{
    PageList->SelectRow(PageList->RowCount() - 1);
}

void TFrmFolvane::BtnAutoScrollClick()
{
    if (FDocument->PageCount() == 0) {
        BtnAutoScroll->setChecked(false);
    } else {
        if (TimerScroll->isActive())
            TimerScroll->stop();
        else
            TimerScroll->start();
        BtnAutoScroll->setChecked(TimerScroll->isActive());
    }
    const bool down = BtnAutoScroll->isChecked();
    BtnAutoScroll->setToolTip(down ? QStringLiteral("取消自动滚屏") : QStringLiteral("自动滚屏"));
    M_AutoScroll->setText(down ? QStringLiteral("取消自动滚屏(&S)") : QStringLiteral("自动滚屏(&S)"));
}

void TFrmFolvane::TimerScrollTimer()
{
    const qint64 old = ScrollBoxPages->VertPosition();
    ScrollBoxPages->ScrollBy(ScrollBoxPages->LineStep());
    if (ScrollBoxPages->VertPosition() != old)
        return;
    if (!FSettings->Values().AutoOpenNext) {
        BtnAutoScrollClick();
        return;
    }
    const QString open = FDocument->Path();
    int next = -1;
    for (int row = 0; row < RzListViewFiles->topLevelItemCount(); ++row)
        if (RzListViewFiles->topLevelItem(row)->data(0, FullPathRole).toString() == open) {
            next = row + 1;
            break;
        }
    if (next < 0 || next >= RzListViewFiles->topLevelItemCount()) {
        BtnAutoScrollClick();
        return;
    }
    QTreeWidgetItem* item = RzListViewFiles->topLevelItem(next);
    RzListViewFiles->setCurrentItem(item);
    RzListViewFiles->scrollToItem(item);
    // No step may run against the half-built view of the next book.
    TimerScroll->stop();
    OpenTextFile(item->data(0, FullPathRole).toString(), true, [this](bool opened) {
        TimerScroll->start();
        if (!opened)
            BtnAutoScrollClick();
    });
}
