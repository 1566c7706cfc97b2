#pragma once
// The page list beside the reading area: one row per page of the open book,
// its number and its first line. A view of the open book: it follows the
// book's signals, keeps the row of the page being read selected, and reports
// the page the reader picks. Rows cost nothing until they are shown: the list
// lays out only the rows on screen, all of one height, and makes their texts
// when it paints them, so a book of millions of pages costs no memory here.

#include <QPointer>
#include <QWidget>

class QHeaderView;
class QListView;
class QMenu;
class TBookDocument;
class TPageListModel;

class TPageList : public QWidget
{
    Q_OBJECT
public:
    explicit TPageList(QWidget* parent = nullptr);

    void SetDocument(TBookDocument* document);
    void SetBookmarkIcon(const QIcon& icon);
    // The menu a right press on a row opens.
    void SetRowMenu(QMenu* menu) { FRowMenu = menu; }

    int RowCount() const;
    // Selects the row of page index as the reader would: the book goes there.
    void SelectRow(int index);
    int SelectedRow() const;
    QListView* View() const { return RzListViewPages; }
    TPageListModel* Model() const { return FModel; }

signals:
    void PageChosen(int pageIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowBook();
    void ShowCurPage(int page);
    void RzListViewPagesSelectItem(int row);

    QPointer<TBookDocument> FDocument;
    QHeaderView* FHeader = nullptr;
    QListView* RzListViewPages = nullptr;
    TPageListModel* FModel = nullptr;
    QMenu* FRowMenu = nullptr;
    // The list itself moves its selection to the page being read: that is no pick.
    bool FFollowing = false;
};
