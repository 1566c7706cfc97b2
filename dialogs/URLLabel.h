#pragma once
// A link label: a blue underlined caption that hands its link to the shell
// when clicked. Links outside IsOpenableAddress are never handed on.

#include <QLabel>

class TShell;

class TURLLabel : public QLabel
{
public:
    TURLLabel(TShell& shell, QWidget* parent);

    QString Link() const { return FLink; }
    void SetLink(const QString& link);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TShell& FShell;
    QString FLink;
};

// The one-pixel gradient line above a dialog's buttons.
class TSeparator : public QWidget
{
public:
    explicit TSeparator(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
