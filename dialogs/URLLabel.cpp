/*
 * Gives the link label its look and its click handling, and paints the separator line. The label
 * keeps its address and shows it as a plain-text tooltip. On a left-button release inside the
 * label, it hands the address to the shell, but only if IsOpenableAddress accepts it.
 */
#include "dialogs/URLLabel.h"

#include "app/library/Shell.h"
#include "app/view/PlainToolTip.h"
#include "common/UrlPolicy.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

TURLLabel::TURLLabel(TShell& shell, QWidget* parent)
    : QLabel(parent)
    , FShell(shell)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(palette);
    QFont font = this->font();
    font.setUnderline(true);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Addresses come from the banner's list: markup in them is shown, not obeyed.
    setTextFormat(Qt::PlainText);
}

void TURLLabel::SetLink(const QString& link)
{
    FLink = link;
    setToolTip(PlainToolTip(link));
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler runs first. Because the open waits for the release and checks that the
    // pointer is still inside, a press dragged off the label opens nothing.
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (IsOpenableAddress(FLink))
        FShell.OpenURL(FLink);
}

TSeparator::TSeparator(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
}

// The gradient runs along the width, so only the horizontal position sets the colour of the
// one-pixel line.
void TSeparator::paintEvent(QPaintEvent*)
{
    // Dark in the middle, fading into the dialog's ground at both ends.
    QLinearGradient gradient(0, 0, width(), 0);
    const QColor ground = palette().color(QPalette::Window);
    gradient.setColorAt(0, ground);
    gradient.setColorAt(0.5, QColor(120, 140, 160));
    gradient.setColorAt(1, ground);
    QPainter painter(this);
    painter.fillRect(rect(), gradient);
}
