/*
 * Builds the about box and the picture across its top. AboutBanner paints a 360 x 66 pixmap: a
 * gradient sky, a translucent wave, the book from DrawBook, the name with a highlight copy under
 * it, the version line and the free-edition badge. The dialog shows that pixmap in a label of the
 * same size and places every other widget at fixed coordinates. Two link labels hand the homepage
 * and the mail address to the shell, and OK accepts. ShowAboutDialog runs the dialog modally on
 * the stack.
 */
#include "dialogs/UnitAbout.h"

#include "app/view/PagePublicMsg.h"
#include "common/ProductInfo.h"
#include "dialogs/URLLabel.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

namespace
{

// The constructor passes it through RgbFromColorRef before using it as the dialog's window colour.
constexpr int DialogGround = 16183522; // 0x00BBGGRR, a pale blue

// An open book, the reader's emblem, drawn at the banner's left.
void DrawBook(QPainter& painter, const QRectF& box)
{
    const qreal midX = box.center().x();
    const QPen edge(QColor(40, 90, 140), 1.5);
    // side is -1 for the left leaf and +1 for the right, so one recipe mirrors the leaf about
    // midX. For the banner's box at x 14, width 46, midX is 37 and outer is 14 or 60.
    for (const int side : { -1, 1 }) {
        QPainterPath leaf;
        const qreal outer = midX + side * box.width() / 2;
        leaf.moveTo(midX, box.top() + 6);
        // The top edge starts 6 px below the box top at the spine, is pulled up by control points
        // on the top line, and ends 4 px down at the outer edge.
        leaf.cubicTo(midX + side * box.width() * 0.2, box.top(), outer - side * 6, box.top(), outer, box.top() + 4);
        leaf.lineTo(outer, box.bottom() - 4);
        leaf.cubicTo(
            outer - side * 6, box.bottom() - 8, midX + side * box.width() * 0.2, box.bottom() - 8, midX, box.bottom());
        leaf.closeSubpath();
        painter.setPen(edge);
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawPath(leaf);
        painter.setPen(QPen(QColor(120, 160, 200), 1));
        for (int line = 1; line <= 4; ++line) {
            // Four ruled lines divide the leaf height, less 14 px, into fifths. With the banner's
            // 38-px box the step is 4.8, so the lines sit at top + 10.8, 15.6, 20.4 and 25.2.
            const qreal y = box.top() + 6 + line * (box.height() - 14) / 5;
            // Each line stops 5 px short of both the spine and the outer edge.
            const qreal from = midX + side * 5;
            const qreal to = outer - side * 5;
            painter.drawLine(QPointF(from, y), QPointF(to, y));
        }
    }
}

} // namespace

QPixmap AboutBanner()
{
    // The gradient fill below covers every pixel, so the pixmap's initial content never shows.
    QPixmap banner(360, 66);
    QPainter painter(&banner);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // The gradient runs diagonally from the top-left corner to the bottom-right corner.
    QLinearGradient sky(0, 0, 360, 66);
    sky.setColorAt(0, QColor(150, 196, 232));
    sky.setColorAt(1, QColor(226, 240, 250));
    painter.fillRect(banner.rect(), sky);
    // A soft wave across the lower edge.
    QPainterPath wave;
    // The wave starts at y 50 on the left, curves to y 46 on the right and closes along the bottom
    // edge. Its alpha of 110 lightens the sky rather than hiding it.
    wave.moveTo(0, 50);
    wave.cubicTo(90, 38, 220, 66, 360, 46);
    wave.lineTo(360, 66);
    wave.lineTo(0, 66);
    wave.closeSubpath();
    painter.fillPath(wave, QColor(255, 255, 255, 110));

    // The book fills x 14 to 60, which leaves room for the name starting at x 72.
    DrawBook(painter, QRectF(14, 13, 46, 38));

    QFont name(QStringLiteral("DejaVu Serif"));
    name.setPixelSize(28);
    name.setBold(true);
    painter.setFont(name);
    // This translucent white copy sits one pixel right and down and is drawn first, so it shows as
    // a highlight under the dark name drawn over it.
    painter.setPen(QColor(255, 255, 255, 160));
    painter.drawText(QRectF(73, 9, 200, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillmere"));
    painter.setPen(QColor(25, 70, 120));
    painter.drawText(QRectF(72, 8, 200, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillmere"));

    QFont small(QStringLiteral("宋体"));
    small.setPixelSize(12);
    painter.setFont(small);
    painter.setPen(QColor(40, 80, 120));
    painter.drawText(QRectF(74, 44, 200, 16), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("文本阅读器  版本 ") + ProductVersion);

    // The free-edition badge at the right.
    const QRectF badge(286, 20, 60, 24);
    painter.setPen(QPen(QColor(200, 90, 40), 1.5));
    painter.setBrush(QColor(255, 244, 225));
    // The badge spans x 286 to 346, leaving 14 px to the banner's right edge.
    painter.drawRoundedRect(badge, 6, 6);
    QFont badgeFont(QStringLiteral("宋体"));
    badgeFont.setPixelSize(14);
    badgeFont.setBold(true);
    painter.setFont(badgeFont);
    painter.setPen(QColor(190, 70, 20));
    painter.drawText(badge, Qt::AlignCenter, QStringLiteral("免费版"));
    return banner;
}

TFrmAbout::TFrmAbout(TShell& shell, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(360, 226);
    // Without this, the palette's Window colour would not be painted behind the children.
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QColor(RgbFromColorRef(DialogGround)));
    setPalette(ground);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The label is the same size as the pixmap, so the banner is shown unscaled.
    Image1->setGeometry(0, 0, 360, 66);
    Image1->setPixmap(AboutBanner());

    Label7 = new QLabel(QStringLiteral("Homepage:"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setGeometry(28, 86, 72, 16);
    RzURLLabel1 = new TURLLabel(shell, this);
    RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
    RzURLLabel1->setGeometry(100, 86, 240, 16);
    RzURLLabel1->setText(ProductHomePage);
    RzURLLabel1->SetLink(ProductHomePage);

    Label8 = new QLabel(QStringLiteral("Email:"), this);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setGeometry(28, 110, 72, 16);
    RzURLLabel2 = new TURLLabel(shell, this);
    RzURLLabel2->setObjectName(QStringLiteral("RzURLLabel2"));
    RzURLLabel2->setGeometry(100, 110, 240, 16);
    RzURLLabel2->setText(ProductEmail);
    // The caption shows the bare address, while the link handed to the shell carries the mailto:
    // prefix.
    RzURLLabel2->SetLink(QStringLiteral("mailto:") + ProductEmail);

    Label2 = new QLabel(ProductLegalNotice, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(28, 142, 316, 14);

    RzSeparator1 = new TSeparator(this);
    RzSeparator1->setObjectName(QStringLiteral("RzSeparator1"));
    // The height of 1 matches the fixed height TSeparator sets for itself.
    RzSeparator1->setGeometry(10, 180, 340, 1);

    RzButton1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    RzButton1->setGeometry(270, 192, 75, 25);
    RzButton1->setDefault(true);
    connect(RzButton1, &QPushButton::clicked, this, &QDialog::accept);

    // This call comes after the widgets exist because FormCreate sets Label2's font.
    FormCreate();
}

void TFrmAbout::FormCreate()
{
    // Children without a font of their own inherit this one; Label2 is then set smaller.
    setFont(QFont(QStringLiteral("宋体"), 9));
    // The notice is the small print.
    Label2->setFont(QFont(QStringLiteral("宋体"), 8));
    // The box is centred on the primary screen's available area. With no screen, the window keeps
    // whatever placement it was given.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ShowAboutDialog(QWidget* parent, TShell& shell)
{
    // The dialog lives on the stack, so it and its children are destroyed when exec returns.
    TFrmAbout dialog(shell, parent);
    dialog.exec();
}
