#pragma once
// The about box: the banner, the web and mail addresses, and the legal notice.

#include <QDialog>

class QLabel;
class QPushButton;
class TSeparator;
class TShell;
class TURLLabel;

class TFrmAbout : public QDialog
{
    Q_OBJECT
public:
    TFrmAbout(TShell& shell, QWidget* parent = nullptr);

private:
    void FormCreate();

    QLabel* Image1 = nullptr;
    QLabel* Label7 = nullptr;
    TURLLabel* RzURLLabel1 = nullptr;
    QLabel* Label8 = nullptr;
    TURLLabel* RzURLLabel2 = nullptr;
    QLabel* Label2 = nullptr;
    TSeparator* RzSeparator1 = nullptr;
    QPushButton* RzButton1 = nullptr;
};

// The light blue banner across the top of the about box, 360 x 66: the
// product's name, its version and that it is free.
QPixmap AboutBanner();

void ShowAboutDialog(QWidget* parent, TShell& shell);
