#include "app/PaintAfterPage.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

TPaintAfterPage::TPaintAfterPage(QWidget* held, QWidget* pageArea, std::function<bool()> hasPage)
    : QObject(held)
    , FHeld(held)
    , FPageArea(pageArea)
    , FHasPage(std::move(hasPage))
{
    held->installEventFilter(this);
    pageArea->installEventFilter(this);
}

bool TPaintAfterPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return false;
    if (watched == FHeld)
        return true;
    if (watched != FPageArea || FReleased || !FHasPage())
        return false;
    if (FPageShown) {
        // Paints back to back without the event loop in between (a scroll
        // loop) hold the list no longer: it is painted with the next one.
        Release();
        return false;
    }
    // The page goes to the screen with this paint; the list follows on the
    // next turn of the event loop.
    FPageShown = true;
    QTimer::singleShot(0, this, &TPaintAfterPage::Release);
    return false;
}

void TPaintAfterPage::Release()
{
    if (FReleased)
        return;
    FReleased = true;
    if (FHeld) {
        FHeld->removeEventFilter(this);
        FHeld->update();
    }
    if (FPageArea)
        FPageArea->removeEventFilter(this);
    deleteLater();
}
