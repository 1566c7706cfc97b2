// Opening books in the real window: the page list, the status panes, the
// current page and the page list selection following each other.

#include "ReaderFixture.h"

#include "app/StatusPane.h"
#include "app/view/PageView.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTreeView>
#include <QTreeWidget>

class Reading : public ReaderFixture
{
protected:
    TStatusPane* Pane(const char* name) { return Find<TStatusPane>(name); }
    QListView* PageList() { return Find<QListView>("RzListViewPages"); }
    TPageView* PageArea() { return Find<TPageView>("ScrollBoxPages"); }
    // The first selected row, or -1 when nothing is selected.
    int SelectedRow()
    {
        const QModelIndexList rows = PageList()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
};

TEST_F(Reading, ThreePageBookShowsRowsPanesAndStatus)
{
    // 120 lines at 40 lines per page give three pages.
    const QString path = WriteBook(QStringLiteral("三页.txt"), RepeatedLines(120));
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, path, false));
    Settle();

    ASSERT_EQ(window.Pages().size(), 3u);
    QAbstractItemModel* rows = PageList()->model();
    ASSERT_EQ(rows->rowCount(), 3);
    // Column 0 holds the 1-based page number and column 1 the page's first line.
    EXPECT_EQ(rows->index(1, 0).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(rows->index(1, 1).data().toString(), FullLine());
    EXPECT_EQ(Pane("RzStatusPane3")->Caption(), QStringLiteral(" ANSI编码 "));
    EXPECT_EQ(Pane("RzStatusPane4")->Caption(), path);
    EXPECT_EQ(window.CurPage(), 1);
    // 120 lines of 40 characters make 4,800; read is page over pages, so 1/3 shows 33%, 2/3 shows
    // 67% and 3/3 shows 100%.
    EXPECT_EQ(Pane("RzStatusPane1")->Caption(), QStringLiteral("1/3页 约4,800字 已读33% "));
    EXPECT_EQ(SelectedRow(), 0);

    // Selecting a row brings its page into view and makes it current.
    PageList()->selectionModel()->setCurrentIndex(
        rows->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Settle();
    const TPageBox box = *window.PageBox(1);
    // After a jump the page's top sits 20 pixels below the view's top.
    EXPECT_EQ(box.Top - PageArea()->VertPosition(), 20);
    EXPECT_EQ(window.CurPage(), 2);
    EXPECT_EQ(Pane("RzStatusPane1")->Caption(), QStringLiteral("2/3页 约4,800字 已读67% "));

    // Scrolling to the end moves the selection to the last page.
    PageArea()->SetVertPosition(PageArea()->verticalScrollBar()->maximum());
    Settle();
    EXPECT_EQ(window.CurPage(), 3);
    EXPECT_EQ(SelectedRow(), 2);
    EXPECT_EQ(Pane("RzStatusPane1")->Caption(), QStringLiteral("3/3页 约4,800字 已读100% "));
}

TEST_F(Reading, PageSlotsFollowTheStackingRule)
{
    // 1,200 lines make 30 pages.
    const QString path = WriteBook(QStringLiteral("thirty.txt"), RepeatedLines(30 * 40));
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, path, false));
    const TPages& pages = window.Pages();
    ASSERT_EQ(pages.size(), 30u);
    // A slot is one page height plus a 20-pixel gap, so page i starts at 20 + i * slot, and page 2
    // at 20 + 2 * slot.
    const qint64 slot = pages[0].Height + 20;
    // The first ten and the last get slots at open; the rest wait until the view comes near them.
    for (int i = 0; i < 30; ++i) {
        // At open, slots exist only for pages 0 to 9 and page 29.
        EXPECT_EQ(window.PageBox(i).has_value(), i < 10 || i == 29) << i;
        if (window.PageBox(i))
            EXPECT_EQ(window.PageBox(i)->Top, 20 + i * slot) << i;
    }
    EXPECT_FALSE(window.PageBox(15).has_value());

    // A jump far down creates that page's slot, at its place in the column.
    window.GoToPage(16);
    // GoToPage takes a 0-based index, so it creates the box of page 16 itself.
    ASSERT_TRUE(window.PageBox(16).has_value());
    EXPECT_EQ(window.PageBox(16)->Top, 20 + 16 * slot);
    const int width = PageArea()->width();
    // The page is centred in the width less 20, but never closer than 20 to the left edge: width
    // 1000 and page width 600 give (1000 - 20 - 600) / 2 = 190.
    EXPECT_EQ(window.PageBox(16)->Left, std::max(20, (width - 20 - pages[0].Width) / 2));
}

TEST_F(Reading, OpeningOutcomes)
{
    TFrmFolvane& window = Start();
    const QString first = WriteBook(QStringLiteral("a.txt"), RepeatedLines(50));
    const QString copy = WriteBook(QStringLiteral("copy of a.txt"), RepeatedLines(50));
    const QString empty = WriteFile(QStringLiteral("empty.txt"), QByteArray());
    // A UTF-8 byte order mark before the text.
    const QString utf8 = WriteFile(QStringLiteral("utf8.txt"), "\xEF\xBB\xBF" + QStringLiteral("你好\r\n").toUtf8());

    // A missing file gives exactly one error naming its path.
    EXPECT_FALSE(OpenBook(window, StatePath(QStringLiteral("missing.txt")), false));
    ASSERT_EQ(FLog.Errors.size(), 1);
    EXPECT_EQ(FLog.Errors[0], QStringLiteral("无法打开文件\r\n") + StatePath(QStringLiteral("missing.txt")));

    ASSERT_TRUE(OpenBook(window, first, false));
    Settle();
    // The same bytes under another name are the book already open.
    EXPECT_TRUE(OpenBook(window, copy, false));
    EXPECT_EQ(Pane("RzStatusPane4")->Caption(), first);
    EXPECT_EQ(window.FileHistory(), QStringList { first });

    // A missing file leaves the open book as it was.
    EXPECT_FALSE(OpenBook(window, StatePath(QStringLiteral("gone.txt")), false));
    // 50 lines still make the two pages of the first book.
    EXPECT_EQ(window.Pages().size(), 2u);
    EXPECT_EQ(Pane("RzStatusPane4")->Caption(), first);

    ASSERT_TRUE(OpenBook(window, utf8, false));
    EXPECT_EQ(Pane("RzStatusPane3")->Caption(), QStringLiteral(" UTF8编码 "));
    EXPECT_EQ(PageList()->model()->index(0, 1).data().toString(), QStringLiteral("你好"));

    // An empty file still opens: no pages, current page 0, no rows, a mark menu with the single
    // item "无", and it heads the history.
    ASSERT_TRUE(OpenBook(window, empty, false));
    EXPECT_TRUE(window.Pages().empty());
    EXPECT_EQ(window.CurPage(), 0);
    EXPECT_EQ(PageList()->model()->rowCount(), 0);
    EXPECT_EQ(Pane("RzStatusPane3")->Caption(), QStringLiteral(" ANSI编码 "));
    const QList<QAction*> marks = Find<QMenu>("PopupMenuMark")->actions();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0]->text(), QStringLiteral("无"));
    EXPECT_EQ(window.FileHistory().first(), empty);
}

TEST_F(Reading, CommandLineListsTheTextFilesAndOpensTheFirst)
{
    const QString book = WriteBook(QStringLiteral("one.txt"), RepeatedLines(10));
    const QString other = WriteBook(QStringLiteral("shelf/Two.TXT"), RepeatedLines(20));
    WriteFile(QStringLiteral("notes.doc"), "x");
    TFrmFolvane& window = Start();
    // notes.doc is left out, the folder adds Two.TXT with its upper-case extension, and the first
    // listed book is opened.
    window.OpenCommandLine({ StatePath(QStringLiteral("notes.doc")), book, StatePath(QStringLiteral("shelf")) });

    auto* files = Find<QTreeWidget>("RzListViewFiles");
    ASSERT_EQ(files->topLevelItemCount(), 2);
    EXPECT_EQ(files->topLevelItem(0)->text(0), QStringLiteral("one.txt"));
    EXPECT_EQ(files->topLevelItem(1)->text(0), QStringLiteral("Two.TXT"));
    // Ten lines of 40 two-byte characters plus CR LF are 820 bytes, shown as 1KB.
    EXPECT_EQ(files->topLevelItem(0)->text(1), QStringLiteral("1KB"));
    EXPECT_EQ(Pane("RzStatusPane4")->Caption(), book);
    EXPECT_EQ(window.FolderHistory().size(), 1);
    // other is written only to fill the folder.
    Q_UNUSED(other);
}

// Half-tones inside the text block of the first page as the reading area shows it.
class Smoothing : public Reading, public testing::WithParamInterface<bool>
{
};

TEST_P(Smoothing, SmoothFontSettingDecidesWhetherTextHasHalfTones)
{
    const bool smooth = GetParam();
    // Options.ini is written before Start, so the window reads it at startup.
    WriteFile(QStringLiteral("Options.ini"), smooth ? "[VIEWER]\r\nSmoothFont=1\r\n" : "[VIEWER]\r\nSmoothFont=0\r\n");
    const QString path = WriteBook(QStringLiteral("book.txt"), RepeatedLines(40));
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, path, false));
    Settle();
    // RGB32 gives each pixel as one QRgb that can be compared directly.
    const QImage shown = PageArea()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const TPageBox box = *window.PageBox(0);
    // Viewport coordinates: the page box position less the scroll positions, ten line heights
    // tall.
    const QRect text(box.Left - PageArea()->HorzPosition() + 60, int(box.Top) - PageArea()->VertPosition() + 92,
        window.LineFont(1).Width, 10 * window.LineFont(1).Height);
    int halfTones = 0;
    // Both loops stop at the image's edges.
    for (int y = text.top(); y <= std::min(text.bottom(), shown.height() - 1); ++y)
        for (int x = text.left(); x <= std::min(text.right(), shown.width() - 1); ++x) {
            const QRgb pixel = shown.pixel(x, y) & 0xFFFFFF;
            // The alpha byte is masked off; any colour other than pure black or pure white counts
            // as a half-tone.
            halfTones += pixel != 0 && pixel != 0xFFFFFF;
        }
    if (smooth)
        EXPECT_GT(halfTones, 100);
    else
        EXPECT_EQ(halfTones, 0);
}

// Runs the test twice, with smoothing on and off.
INSTANTIATE_TEST_SUITE_P(OnAndOff, Smoothing, testing::Bool());

// The page list never scrolls sideways, so the page numbers always show, and
// the row of the page being read is wholly in view, also after a reopen far
// into the book.
TEST_F(Reading, PageListRowOfTheCurrentPageShowsWhole)
{
    // 16,000 lines make 400 pages.
    const QString path = WriteBook(QStringLiteral("long.txt"), RepeatedLines(400 * 40));
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, path, false));
    // Index 311 is page 312; closing the window records it as the place to reopen at.
    window.GoToPage(311);
    Settle();
    CloseWindow();

    TFrmFolvane& again = Start();
    ASSERT_TRUE(OpenBook(again, path, false));
    Settle();
    ASSERT_EQ(again.CurPage(), 312);
    QListView* list = PageList();
    const QRect row = list->visualRect(list->model()->index(311, 0));
    // The whole row, not only part of it, must lie inside the viewport.
    EXPECT_TRUE(list->viewport()->rect().contains(row)) << row.y() << " in " << list->viewport()->height();
    // The click lands right of the row's centre; a list that could scroll sideways might move
    // there, and the checks below show it does not.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center() + QPoint(row.width() / 3, 0));
    Settle();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(list->visualRect(list->model()->index(311, 0)).left(), row.left());
}
