/*
 * Makes a dialog's OK and Cancel as a QDialogButtonBox owned by the dialog. The roles let the box
 * order the buttons as the platform does, and they route its accepted and rejected signals to the
 * dialog.
 */
#include "dialogs/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

TOkCancel MakeOkCancel(QDialog* dialog)
{
    TOkCancel buttons;
    buttons.Box = new QDialogButtonBox(dialog);
    buttons.Ok = buttons.Box->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons.Ok->setObjectName(QStringLiteral("BtnOK"));
    // Enter anywhere in the dialog presses OK.
    buttons.Ok->setDefault(true);
    buttons.Cancel = buttons.Box->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    buttons.Cancel->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(buttons.Box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons.Box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
