// A book of three million short lines (75,000 pages) in the real window:
// every way to the last page gets there, the page keys work at both ends, and
// a jump from the page list lands on its page.

#include "ReaderFixture.h"

#include "app/StatusPane.h"
#include "app/view/PageView.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>

namespace
{

constexpr int Lines = 3'000'000;
constexpr int Pages = Lines / 40;

// Line k reads "k", so the page list shows where every page begins.
QByteArray NumberedLines()
{
    QByteArray text;
    text.reserve(Lines * 9);
    for (int k = 0; k < Lines; ++k)
        text.append(QByteArray::number(k)).append("\r\n");
    return text;
}

} // namespace

class ReachEveryPage : public ReaderFixture
{
protected:
    TPageView* Area() { return Find<TPageView>("ScrollBoxPages"); }
    QListView* PageList() { return Find<QListView>("RzListViewPages"); }
    QString Status() { return Find<TStatusPane>("RzStatusPane1")->Caption(); }
    QString StatusOf(int page) { return QString::number(page) + u'/' + QString::number(Pages) + QStringLiteral("页"); }
    int Step() { return FWindow->LineFont(1).Height + 6; }
    int Screen() { return Area()->ClientHeight() - Step(); }

    TFrmFolvane& OpenBook()
    {
        TFrmFolvane& window = Start();
        EXPECT_TRUE(::OpenBook(window, WriteFile(QStringLiteral("long.txt"), NumberedLines()), false));
        Settle();
        return window;
    }

    void Key(Qt::Key key)
    {
        QTest::keyClick(Area(), key);
        Settle();
    }

    // The page under the view's middle line, as the reader sees it.
    int PageInTheMiddle() { return Area()->PageAt(QPoint(Area()->ClientWidth() / 2, Area()->ClientHeight() / 2)); }

    void ExpectOnLastPage(const char* how)
    {
        EXPECT_EQ(FWindow->CurPage(), Pages) << how;
        EXPECT_TRUE(Status().startsWith(StatusOf(Pages))) << how << ": " << Status().toStdString();
        EXPECT_EQ(PageInTheMiddle(), Pages - 1) << how;
        // As every jump: a page taller than the view shows its top 20 pixels below the view's top.
        const TPageBox last = *FWindow->PageBox(Pages - 1);
        if (last.Height > Area()->ClientHeight())
            EXPECT_EQ(last.Top - Area()->VertPosition(), PageGap) << how;
    }

    void ClickRow(int row)
    {
        const QModelIndex index = PageList()->model()->index(row, 0);
        PageList()->scrollTo(index);
        QTest::mouseClick(PageList()->viewport(), Qt::LeftButton, {}, PageList()->visualRect(index).center());
        Settle();
    }
};

TEST_F(ReachEveryPage, EndTheLastPageButtonAndThePageListReachTheLastPage)
{
    TFrmFolvane& window = OpenBook();
    ASSERT_EQ(int(window.Pages().size()), Pages);
    ASSERT_EQ(PageList()->model()->rowCount(), Pages);
    EXPECT_EQ(PageList()->model()->index(Pages - 1, 1).data().toString(), QString::number(Lines - 40));

    Area()->setFocus();
    Key(Qt::Key_End);
    ExpectOnLastPage("End");

    Key(Qt::Key_Home);
    EXPECT_EQ(window.CurPage(), 1);
    Find<QToolButton>("RzToolButton3")->click();
    Settle();
    ExpectOnLastPage("last-page button");

    Key(Qt::Key_Home);
    ClickRow(Pages - 1);
    ExpectOnLastPage("page list");

    // The scroll bar's end is the end of the last page.
    QScrollBar* bar = Area()->verticalScrollBar();
    bar->setValue(bar->maximum());
    Settle();
    EXPECT_EQ(Area()->VertPosition(), Area()->VertMaximum());
    EXPECT_EQ(window.CurPage(), Pages);
    const TPageBox last = *window.PageBox(Pages - 1);
    EXPECT_EQ(last.Top + last.Height - Area()->VertPosition(), Area()->ClientHeight());
}

TEST_F(ReachEveryPage, PageKeysWorkAtBothEnds)
{
    TFrmFolvane& window = OpenBook();
    Area()->setFocus();
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Area()->VertPosition(), 0);
    EXPECT_EQ(window.CurPage(), 1);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Area()->VertPosition(), Screen());

    Key(Qt::Key_End);
    const qint64 end = Area()->VertMaximum();
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Area()->VertPosition(), end);
    EXPECT_EQ(window.CurPage(), Pages);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Area()->VertPosition(), end - Screen());
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Area()->VertPosition(), end - 2 * Screen());
    EXPECT_LT(window.CurPage(), Pages);
    EXPECT_EQ(window.CurPage(), PageInTheMiddle() + 1);
    Key(Qt::Key_PageDown);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Area()->VertPosition(), end);
    EXPECT_EQ(window.CurPage(), Pages);
}

TEST_F(ReachEveryPage, AJumpFromThePageListLandsOnItsPage)
{
    TFrmFolvane& window = OpenBook();
    for (const int row : { 37'123, 1, Pages - 2, Pages / 2, 0 }) {
        ClickRow(row);
        EXPECT_EQ(window.CurPage(), row + 1) << row;
        EXPECT_TRUE(Status().startsWith(StatusOf(row + 1))) << Status().toStdString();
        EXPECT_EQ(PageInTheMiddle(), row) << row;
        // A page taller than the view comes with its top 20 pixels below the view's top.
        const TPageBox box = *window.PageBox(row);
        if (box.Height > Area()->ClientHeight())
            EXPECT_EQ(box.Top - Area()->VertPosition(), PageGap) << row;
    }
}
