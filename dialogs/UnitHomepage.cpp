/*
 * Offers a new browser start page. ShowHomePageDialog drops addresses that fail IsOpenableAddress.
 * When the stored start page already equals the offered one, it thanks the user without a dialog;
 * otherwise it shows TFormHomePage modally. The dialog lists the current and the offered address
 * as links. Its OK button writes RzURLLabel2's link, which is set to the offered address, through
 * the store and closes; the cancel button rejects, and a plain Esc is swallowed.
 */
#include "dialogs/UnitHomepage.h"

#include "app/library/StartPageStore.h"
#include "app/view/PagePublicMsg.h"
#include "common/UrlPolicy.h"
#include "dialogs/Prompter.h"
#include "dialogs/URLLabel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace
{

constexpr int DialogGround = 16183522; // 0x00BBGGRR, a pale blue

} // namespace

TFormHomePage::TFormHomePage(
    const QString& current, const QString& address, TStartPageStore& store, TShell& shell, QWidget* parent)
    : QDialog(parent)
    , FStore(store)
{
    setObjectName(QStringLiteral("FormHomePage"));
    setWindowTitle(QStringLiteral("赞助软件作者"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, QColor(RgbFromColorRef(DialogGround)));
    setPalette(ground);

    Label1 = new QLabel(QStringLiteral("本软件是免费软件，为支持作者的艰辛工作......"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("请点击“确定”按钮，将下列网址设为浏览器主页，谢谢！"), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    RzURLLabel1 = new TURLLabel(shell, this);
    RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
    RzURLLabel1->setText(QStringLiteral("当前主页: ") + current);
    RzURLLabel1->SetLink(current);
    RzURLLabel2 = new TURLLabel(shell, this);
    RzURLLabel2->setObjectName(QStringLiteral("RzURLLabel2"));
    RzURLLabel2->setText(QStringLiteral("修改为: ") + address);
    RzURLLabel2->SetLink(address);
    // A long address is cut at the frame rather than widening the dialog past the screen.
    // The underline sits below the text's own height.
    for (QLabel* label : { static_cast<QLabel*>(RzURLLabel1), static_cast<QLabel*>(RzURLLabel2) }) {
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumHeight(16);
    }

    RzSeparator1 = new TSeparator(this);
    RzSeparator1->setObjectName(QStringLiteral("RzSeparator1"));

    RzButton1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    RzButton1->setDefault(true);
    RzButton1->setFixedSize(75, 25);
    // OK is the default button, so Enter in the dialog writes the new start page.
    connect(RzButton1, &QPushButton::clicked, this, &TFormHomePage::RzButton1Click);

    RzButton2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    RzButton2->setObjectName(QStringLiteral("RzButton2"));
    RzButton2->setAutoDefault(false);
    RzButton2->setFixedSize(75, 25);
    // Cancel goes straight to reject and leaves the store untouched.
    connect(RzButton2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzButton1);
    buttons->addWidget(RzButton2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->setSpacing(10);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addSpacing(12);
    layout->addWidget(RzURLLabel1);
    layout->addWidget(RzURLLabel2);
    layout->addStretch();
    layout->addWidget(RzSeparator1);
    layout->addLayout(buttons);

    FormCreate();
}

void TFormHomePage::FormCreate()
{
    setFont(QFont(QStringLiteral("宋体"), 9));
    // The size is set before centring because the offset comes from rect(). For 370×250,
    // rect().center() is (184,124), so on an available area centred at (960,540) the dialog's
    // corner lands at (776,416).
    resize(370, 250);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormHomePage::keyPressEvent(QKeyEvent* event)
{
    // Accepting the event and returning keeps it from QDialog::keyPressEvent, which would reject
    // the dialog on Esc. Esc with any modifier, and every other key, still goes through.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormHomePage::RzButton1Click()
{
    // A refused or failed write closes the dialog just as a successful one does.
    FStore.WriteStartPage(RzURLLabel2->Link());
    accept();
}

void ShowHomePageDialog(
    QWidget* parent, TStartPageStore& store, TShell& shell, TPrompter& prompter, const QString& address)
{
    // The address may come from an advertisement fetched over the network.
    if (!IsOpenableAddress(address))
        return;
    // The two are compared as exact strings: an address that differs only in case or by a trailing
    // slash still opens the dialog.
    const QString current = store.ReadStartPage();
    if (current == address) {
        prompter.Notice(parent, QStringLiteral("您已经赞助过软件作者，谢谢！"));
        return;
    }
    // Runs modally on the stack; FStore refers to store, which only has to outlive exec().
    TFormHomePage dialog(current, address, store, shell, parent);
    dialog.exec();
}
