#pragma once
// The OK and Cancel of a dialog: named BtnOK and BtnCancel, placed in the
// order the desktop puts them, OK the default; they accept and reject it.

class QDialog;
class QDialogButtonBox;
class QPushButton;

struct TOkCancel {
    QDialogButtonBox* Box = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
};

TOkCancel MakeOkCancel(QDialog* dialog);
