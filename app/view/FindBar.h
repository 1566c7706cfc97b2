#pragma once
// The find bar above the reading area: the query, find previous and next,
// the count "第 n / N 处" and a close button. It only reports what the user
// asks for; the window runs the search and tells the bar the count.

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

class TFindBar : public QWidget
{
    Q_OBJECT
public:
    explicit TFindBar(QWidget* parent = nullptr);

    // "第 n / N 处" for the 0-based index.
    static QString MatchCountText(int index, int count);
    // "未找到": the count and the status line for a query without a match.
    static QString NotFoundText();
    // The status line notice when find next or previous went round the book.
    static QString WrappedText(bool forward);

    // Shows the bar with the query selected, ready to type over.
    void OpenBar();
    QString Query() const;
    // index 0-based; count 0 shows "未找到" (for a query that is not empty).
    void SetCount(int index, int count);
    // While a search runs.
    void SetSearching();

signals:
    void QueryChanged(const QString& query);
    void FindNext();
    void FindPrevious();
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CloseBar();

    QLineEdit* EditFind = nullptr;
    QToolButton* BtnFindPrev = nullptr;
    QToolButton* BtnFindNext = nullptr;
    QLabel* LblFindCount = nullptr;
    QToolButton* BtnFindClose = nullptr;
};
