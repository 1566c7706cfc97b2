#pragma once
// The find bar above the reading area: the query, find previous and next,
// the count "第 n / N 处" and a close button. A view of the open book: the
// whole book is searched on a worker thread while the user types, the
// matches are kept by the book, which lights the one shown, and find next and
// previous go round the ends of the book.

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class TBookDocument;
class TTextSearch;
struct TTextMatch;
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

    void SetDocument(TBookDocument* document);
    // F3 and Shift+F3: the next or previous match; the bar opens when hidden.
    void FindStep(bool forward);
    void CloseBar();

signals:
    void QueryChanged(const QString& query);
    void FindNext();
    void FindPrevious();
    void Closed();
    // The display line of the match shown, to bring into view.
    void MatchShown(int page, int line);
    // What the status line tells: not found, or gone round the book.
    void Notice(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ResetSearch();
    void FindBarQueryChanged(const QString& query);
    void TextSearchFinished(const QString& query, const std::vector<TTextMatch>& matches);
    void FindBarClosed();
    void ShowMatch(int index);

    QPointer<TBookDocument> FDocument;
    TTextSearch* FTextSearch = nullptr;

    QLineEdit* EditFind = nullptr;
    QToolButton* BtnFindPrev = nullptr;
    QToolButton* BtnFindNext = nullptr;
    QLabel* LblFindCount = nullptr;
    QToolButton* BtnFindClose = nullptr;
};
