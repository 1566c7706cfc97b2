#pragma once
// The status bar: the reading progress of the current page, the encoding of
// the open book, a notice (the reading keys, a search, an open under way)
// and the open book's path. A view of the open book.

#include <QPointer>
#include <QStatusBar>

class TBookDocument;
class TStatusPane;

class TReadingStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit TReadingStatusBar(QWidget* parent = nullptr);

    void SetDocument(TBookDocument* document);
    // "2/3页 约4,800字 已读67% " for the book's current page.
    static QString StatusText(int curPage, int pageCount, qint64 totalChars);

    QString Notice() const;
    void SetNotice(const QString& text);

private:
    void ShowBook();
    void ShowCurPage();

    QPointer<TBookDocument> FDocument;
    TStatusPane* RzStatusPane1 = nullptr;
    TStatusPane* RzStatusPane3 = nullptr;
    // The title of the chapter being read.
    TStatusPane* RzStatusPaneChapter = nullptr;
    TStatusPane* RzStatusPane2 = nullptr;
    TStatusPane* RzStatusPane4 = nullptr;
};
