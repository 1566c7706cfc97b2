#pragma once
// At start the reading area and the page list both draw a book's text for
// the first time, and the first drawing of each glyph in a size is what
// costs. The page is what the reader waits for, so the list's rows are drawn
// one frame after the first page: a TPaintAfterPage holds the paints of the
// held widget (its background is still filled) until the reading area has
// painted while a book is open, then lets the widget paint (on the next turn
// of the event loop, or with the reading area's next paint, whichever comes
// first) and goes away.

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class TPaintAfterPage : public QObject
{
public:
    // hasPage says whether a book is open; both widgets must outlive the
    // object or take it with them (it is a child of held).
    TPaintAfterPage(QWidget* held, QWidget* pageArea, std::function<bool()> hasPage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Release();

    QPointer<QWidget> FHeld;
    QPointer<QWidget> FPageArea;
    std::function<bool()> FHasPage;
    bool FPageShown = false;
    bool FReleased = false;
};
