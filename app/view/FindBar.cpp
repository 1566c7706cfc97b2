#include "app/view/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TFindBar::TFindBar(QWidget* parent)
    : QWidget(parent)
    , EditFind(new QLineEdit(this))
    , BtnFindPrev(new QToolButton(this))
    , BtnFindNext(new QToolButton(this))
    , LblFindCount(new QLabel(this))
    , BtnFindClose(new QToolButton(this))
{
    setObjectName(QStringLiteral("FindBar"));
    EditFind->setObjectName(QStringLiteral("EditFind"));
    BtnFindPrev->setObjectName(QStringLiteral("BtnFindPrev"));
    BtnFindNext->setObjectName(QStringLiteral("BtnFindNext"));
    LblFindCount->setObjectName(QStringLiteral("LblFindCount"));
    BtnFindClose->setObjectName(QStringLiteral("BtnFindClose"));

    EditFind->setPlaceholderText(QStringLiteral("查找"));
    EditFind->setClearButtonEnabled(true);
    BtnFindPrev->setText(QStringLiteral("上一处"));
    BtnFindPrev->setToolTip(QStringLiteral("上一处 (Shift+F3)"));
    BtnFindNext->setText(QStringLiteral("下一处"));
    BtnFindNext->setToolTip(QStringLiteral("下一处 (F3)"));
    BtnFindClose->setText(QStringLiteral("×"));
    BtnFindClose->setToolTip(QStringLiteral("关闭 (Esc)"));
    BtnFindClose->setAutoRaise(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(EditFind, 1);
    layout->addWidget(BtnFindPrev);
    layout->addWidget(BtnFindNext);
    layout->addWidget(LblFindCount);
    layout->addWidget(BtnFindClose);

    connect(EditFind, &QLineEdit::textChanged, this, [this](const QString& text) {
        LblFindCount->clear();
        emit QueryChanged(text);
    });
    EditFind->installEventFilter(this);
    connect(BtnFindPrev, &QToolButton::clicked, this, &TFindBar::FindPrevious);
    connect(BtnFindNext, &QToolButton::clicked, this, &TFindBar::FindNext);
    connect(BtnFindClose, &QToolButton::clicked, this, &TFindBar::CloseBar);
}

QString TFindBar::MatchCountText(int index, int count)
{
    return QStringLiteral("第 %1 / %2 处").arg(index + 1).arg(count);
}

QString TFindBar::NotFoundText()
{
    return QStringLiteral("未找到");
}

QString TFindBar::WrappedText(bool forward)
{
    return forward ? QStringLiteral("已到书末，从开头继续查找") : QStringLiteral("已到书首，从末尾继续查找");
}

void TFindBar::OpenBar()
{
    show();
    EditFind->setFocus(Qt::ShortcutFocusReason);
    EditFind->selectAll();
}

QString TFindBar::Query() const
{
    return EditFind->text();
}

void TFindBar::SetCount(int index, int count)
{
    if (count <= 0)
        LblFindCount->setText(Query().isEmpty() ? QString() : NotFoundText());
    else
        LblFindCount->setText(index >= 0 ? MatchCountText(index, count) : QStringLiteral("共 %1 处").arg(count));
}

void TFindBar::SetSearching()
{
    LblFindCount->setText(QStringLiteral("查找中…"));
}

void TFindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        CloseBar();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != EditFind || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Enter goes back, as Shift+F3 does.
        if (key->modifiers() & Qt::ShiftModifier)
            emit FindPrevious();
        else
            emit FindNext();
        return true;
    case Qt::Key_Escape:
        CloseBar();
        return true;
    case Qt::Key_F3:
        // The window's own F3 does not reach a text field.
        if (key->modifiers() & Qt::ShiftModifier)
            emit FindPrevious();
        else
            emit FindNext();
        return true;
    default:
        return false;
    }
}

void TFindBar::CloseBar()
{
    hide();
    emit Closed();
}
