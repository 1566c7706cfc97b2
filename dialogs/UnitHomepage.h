#pragma once
// Asks the user to make an address the browser's start page, as a way of
// supporting the reader's author.

#include "common/ProductInfo.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TPrompter;
class TSeparator;
class TShell;
class TStartPageStore;
class TURLLabel;

class TFormHomePage : public QDialog
{
    Q_OBJECT
public:
    // current is the start page now; address the one offered in its place.
    TFormHomePage(const QString& current, const QString& address, TStartPageStore& store, TShell& shell,
        QWidget* parent = nullptr);

protected:
    // "取消(&C)" is no cancel button here: Esc leaves the dialog open.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void RzButton1Click();

    TStartPageStore& FStore;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    TURLLabel* RzURLLabel1 = nullptr;
    TURLLabel* RzURLLabel2 = nullptr;
    TSeparator* RzSeparator1 = nullptr;
    QPushButton* RzButton1 = nullptr;
    QPushButton* RzButton2 = nullptr;
};

// Offers address as the start page. When it already is the start page, only
// thanks the user; an address that may not be opened (IsOpenableAddress) is
// not offered at all. A start page that cannot be written is not reported.
void ShowHomePageDialog(QWidget* parent, TStartPageStore& store, TShell& shell, TPrompter& prompter,
    const QString& address = ProductHomePage);
