/*
 * Paints the tool bar panel at a fixed height of 68 pixels. The second picture fills a strip 229
 * pixels wide at the right edge. The first picture is rendered 64 pixels wide and drawn scaled
 * over everything to the left of that strip.
 */
#include "app/TopPanel.h"

#include <QPainter>

namespace
{

constexpr int ImageTop2Width = 229;

} // namespace

TTopPanel::TTopPanel(QWidget* parent)
    : QWidget(parent)
    , FImageTop1(QStringLiteral(":/icons/top1.svg"))
    , FImageTop2(QStringLiteral(":/icons/top2.svg"))
{
    setObjectName(QStringLiteral("RzPanelTop"));
    setFixedHeight(68);
}

void TTopPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect right(width() - ImageTop2Width, 0, ImageTop2Width, height());
    painter.drawPixmap(QRect(0, 0, right.left(), height()), FImageTop1.pixmap(QSize(64, height())));
    painter.drawPixmap(right, FImageTop2.pixmap(right.size()));
}
