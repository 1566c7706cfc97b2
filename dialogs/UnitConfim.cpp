/*
 * Builds the bookmark confirmation box and runs its count-down. The constructor draws the question
 * bubble, places the widgets at fixed coordinates, and starts Timer1 after FormCreate has set the
 * count to 3. Each tick lowers the count and rewrites the OK caption; the tick that takes the
 * count below 1 stops the timer and accepts. Cancel rejects, and ConfirmSetMark runs the dialog
 * modally and reports whether it was accepted.
 */
#include "dialogs/UnitConfim.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace
{

// A blue question mark in a white speech bubble, on a transparent ground.
QPixmap QuestionBubble()
{
    QPixmap pixmap(33, 33);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addEllipse(QRectF(2.5, 2.5, 28, 23));
    QPainterPath tail;
    tail.moveTo(9, 21);
    tail.lineTo(6, 31);
    tail.lineTo(16, 24);
    tail.closeSubpath();
    painter.setPen(QPen(QColor(90, 110, 130), 1));
    painter.setBrush(Qt::white);
    // The ellipse and the tail are united into one path, so a single outline is drawn with no seam
    // where they overlap.
    painter.drawPath(bubble.united(tail));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(19);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(30, 100, 200));
    // The text is laid out in the ellipse's rectangle, so the mark is centred in the bubble rather
    // than in the whole 33 x 33 pixmap.
    painter.drawText(QRectF(2.5, 2.5, 28, 23), Qt::AlignCenter, QStringLiteral("?"));
    return pixmap;
}

} // namespace

TFrmConfim::TFrmConfim(QWidget* parent, int tickMs)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmConfim"));
    setWindowTitle(QStringLiteral("确认"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(262, 106);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(24, 20, 33, 33);
    Image1->setPixmap(QuestionBubble());

    Label1 = new QLabel(QStringLiteral("确实要在本页设书签吗？"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(70, 28, 180, 18);

    // This opening caption matches the starting count of 3; the ticks rewrite it.
    RzButton1 = new QPushButton(QStringLiteral("3秒后自动确定(&O)"), this);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    RzButton1->setGeometry(40, 70, 120, 25);
    RzButton1->setDefault(true);
    connect(RzButton1, &QPushButton::clicked, this, &QDialog::accept);

    RzButton2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    RzButton2->setObjectName(QStringLiteral("RzButton2"));
    RzButton2->setGeometry(168, 70, 75, 25);
    connect(RzButton2, &QPushButton::clicked, this, &QDialog::reject);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(tickMs);
    connect(Timer1, &QTimer::timeout, this, &TFrmConfim::Timer1Timer);

    FormCreate();
    // Started after FormCreate, so the first tick counts down from the reset value of 3.
    Timer1->start();
}

void TFrmConfim::FormCreate()
{
    setFont(QFont(QStringLiteral("宋体"), 9));
    FCountDown = 3;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmConfim::Timer1Timer()
{
    // With the default 1000 ms tick, the caption reads 2 after one second and 1 after two. The
    // third tick takes the count to 0 and accepts, about three seconds after the box opens.
    --FCountDown;
    if (FCountDown < 1) {
        // The timer is stopped before accepting, so no later tick can run on the closed dialog.
        Timer1->stop();
        accept();
        return;
    }
    RzButton1->setText(QString::number(FCountDown) + QStringLiteral("秒后自动确定(&O)"));
}

bool ConfirmSetMark(QWidget* parent)
{
    TFrmConfim dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
