// Marking pages, the two bookmark menus, and marks and the reading point
// kept across runs.

#include "ReaderFixture.h"

#include "app/view/PageView.h"
#include "dialogs/UnitConfim.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>

namespace
{

// Page n (1-based) starts with "第n页"; every page is 40 display lines.
QString NumberedBook(int pages)
{
    QStringList lines;
    for (int p = 1; p <= pages; ++p) {
        // Each page is the numbered heading line followed by 39 full lines, 40 in all, so page n
        // always begins with its own number.
        lines << QStringLiteral("第%1页").arg(p);
        for (int i = 1; i < 40; ++i)
            lines << ReaderFixture::FullLine();
    }
    // The final newline ends the last line of the last page like every other line.
    return lines.join(u'\n') + u'\n';
}

} // namespace

// Drives the window through FWindow and answers its dialogs from queues the fixture reads. Page
// indexes passed in are 0-based, while CurPage and the captions are 1-based.
class Bookmarks : public ReaderFixture
{
protected:
    // Takes a 0-based index and asserts the 1-based current page. For example, ShowPage(6) must
    // leave CurPage at 7.
    void ShowPage(int pageIndex)
    {
        FWindow->GoToPage(pageIndex);
        Settle();
        ASSERT_EQ(FWindow->CurPage(), pageIndex + 1);
    }
    void MarkCurrent(bool confirm)
    {
        // The answer is queued before the action runs, so it is there when the mark action asks
        // for confirmation.
        FConfirmAnswers.push_back(confirm);
        Find<QAction>("M_SetMark")->trigger();
    }
    // The popup menu and the main menu's go-to-mark submenu are read separately so each test can
    // check that both list the same marks.
    QStringList PopupCaptions() { return MenuCaptions(Find<QMenu>("PopupMenuMark")); }
    QStringList MainCaptions() { return MenuCaptions(Find<QMenu>("M_GoToMark")); }
    // The page number is zero-padded to three digits, followed by the page's first line in
    // brackets. Page 7 of NumberedBook gives "第007 页 (第7页)".
    QString Caption(int page) { return QStringLiteral("第%1 页 (第%2页)").arg(page, 3, 10, QChar(u'0')).arg(page); }
};

TEST_F(Bookmarks, MarksInAnyOrderAreListedAscendingInBothMenus)
{
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("book.txt"), NumberedBook(12)), false));
    Settle();
    // The pages are marked in scattered order so the menus must sort them. ShowPage takes page -
    // 1.
    for (int page : { 7, 3, 11, 1 }) {
        ShowPage(page - 1);
        MarkCurrent(true);
    }
    const QStringList expected { Caption(1), Caption(3), Caption(7), Caption(11) };
    EXPECT_EQ(PopupCaptions(), expected);
    EXPECT_EQ(MainCaptions(), expected);
    // Pages() is 0-based, so index 6 is page 7, which is marked, and index 5 is page 6, which is
    // not.
    EXPECT_TRUE(window.Pages()[6].Bookmarked);
    EXPECT_FALSE(window.Pages()[5].Bookmarked);
    // A marked page's row in the page list carries a decoration icon.
    EXPECT_FALSE(Find<QListView>("RzListViewPages")->model()->index(6, 0).data(Qt::DecorationRole).isNull());

    // A cancelled confirmation marks nothing.
    ShowPage(4);
    MarkCurrent(false);
    EXPECT_FALSE(window.Pages()[4].Bookmarked);
    EXPECT_EQ(PopupCaptions(), expected);

    // A menu item goes to its page.
    Find<QMenu>("M_GoToMark")->actions()[2]->trigger();
    Settle();
    // The third item of the ascending list {1, 3, 7, 11} is page 7.
    EXPECT_EQ(window.CurPage(), 7);

    // Removing asks first; No keeps the mark.
    FQuestionAnswers.push_back(false);
    // Page 7 is already marked, so the same action now offers removal. It asks through the
    // question queue, not the count-down confirmation.
    Find<QAction>("M_SetMark")->trigger();
    EXPECT_TRUE(window.Pages()[6].Bookmarked);
    EXPECT_EQ(FLog.Questions.last(), QStringLiteral("确实要取消该页的书签吗？"));
    // The marks are removed in a different order from the one they were set in.
    for (int page : { 7, 1, 11, 3 }) {
        ShowPage(page - 1);
        FQuestionAnswers.push_back(true);
        Find<QAction>("M_SetMark")->trigger();
    }
    // With no marks left, each menu holds the single placeholder item.
    EXPECT_EQ(PopupCaptions(), QStringList { QStringLiteral("无") });
    EXPECT_EQ(MainCaptions(), QStringList { QStringLiteral("无") });
}

TEST_F(Bookmarks, CountDownLeftToRunOutSetsTheMark)
{
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("book.txt"), NumberedBook(3)), false));
    Settle();
    ShowPage(1);
    // No confirmation answer is queued, so the dialog is left to count down. The short tick lets
    // it run out quickly, and running out counts as yes.
    FCountDownTickMs = 15;
    Find<QAction>("M_SetMark")->trigger();
    EXPECT_TRUE(window.Pages()[1].Bookmarked);
    EXPECT_EQ(PopupCaptions(), QStringList { Caption(2) });
}

TEST_F(Bookmarks, DeleteAllLeavesThePlaceholderAndCommandsNeedABook)
{
    TFrmFolvane& window = Start();
    // Before any book is open, both commands only give a notice and never ask for confirmation.
    Find<QAction>("M_SetMark")->trigger();
    Find<QAction>("M_DelAllMark")->trigger();
    EXPECT_EQ(FLog.Notices, (QStringList { QStringLiteral("请先打开一个文件"), QStringLiteral("请先打开一个文件") }));
    EXPECT_EQ(FLog.Confirms, 0);

    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("book.txt"), NumberedBook(5)), false));
    Settle();
    for (int page : { 2, 4 }) {
        ShowPage(page - 1);
        MarkCurrent(true);
    }
    // Answering No to deleting all marks keeps both marks.
    FQuestionAnswers.push_back(false);
    Find<QAction>("M_DelAllMark")->trigger();
    EXPECT_EQ(PopupCaptions().size(), 2);
    FQuestionAnswers.push_back(true);
    Find<QAction>("M_DelAllMark")->trigger();
    EXPECT_EQ(FLog.Questions.last(), QStringLiteral("确实要删除所有的书签吗？"));
    EXPECT_EQ(PopupCaptions(), QStringList { QStringLiteral("无") });
    EXPECT_EQ(MainCaptions(), QStringList { QStringLiteral("无") });
    // Deleting all marks clears the flag on every page, not just the menu entries.
    for (const TOnePage& page : window.Pages())
        EXPECT_FALSE(page.Bookmarked);
}

TEST_F(Bookmarks, MarksAndReadingPointComeBackWhenTheBookIsOpenedAgain)
{
    // Page 2 begins inside a source line that runs over five display lines.
    QStringList lines;
    lines << QStringLiteral("开头");
    for (int i = 1; i < 38; ++i)
        lines << FullLine();
    lines << FullLine().repeated(5);
    for (int i = 0; i < 200; ++i)
        lines << FullLine();
    const QString path = WriteBook(QStringLiteral("long.txt"), lines.join(u'\n'));

    TFrmFolvane& first = Start();
    ASSERT_TRUE(OpenBook(first, path, false));
    Settle();
    ASSERT_EQ(first.Pages()[1].LinePos[0], (TLinePos { 160, 38 }));
    ShowPage(1);
    // Pages 2 and 5 are marked, and the book is left on page 4.
    MarkCurrent(true);
    ShowPage(4);
    MarkCurrent(true);
    ShowPage(3);
    CloseWindow();
    const QByteArray marks = ReadFile(QStringLiteral("Data/Mark.dat"));
    EXPECT_TRUE(marks.endsWith("=160/38|0/156^0/116\r\n")) << marks.constData();

    TFrmFolvane& second = Start();
    ASSERT_TRUE(OpenBook(second, path, false));
    Settle();
    EXPECT_EQ(second.CurPage(), 4);
    EXPECT_TRUE(second.Pages()[1].Bookmarked);
    EXPECT_TRUE(second.Pages()[4].Bookmarked);
    EXPECT_EQ(PopupCaptions().size(), 2);
    // A mark's caption shows the page's opening text, cut with "...", since page 2 starts mid-line
    // rather than on a heading.
    EXPECT_EQ(PopupCaptions()[0], QStringLiteral("第002 页 (一二三四五六七八九十...)"));
}

TEST_F(Bookmarks, UnchangedMarksWriteNothingAndAnEmptyBookLeavesTheReadingPointOut)
{
    TFrmFolvane& window = Start();
    const QString book = WriteBook(QStringLiteral("book.txt"), NumberedBook(4));
    const QString empty = WriteFile(QStringLiteral("empty.txt"), QByteArray());
    ASSERT_TRUE(OpenBook(window, book, false));
    Settle();
    // Page 3 is marked and then unmarked again with Yes, leaving the book with no marks.
    ShowPage(2);
    MarkCurrent(true);
    FQuestionAnswers.push_back(true);
    Find<QAction>("M_SetMark")->trigger();
    ShowPage(0);
    // Marked and unmarked again, read on page 1 only: the book gets no line at all.
    ASSERT_TRUE(OpenBook(window, empty, false));
    EXPECT_FALSE(QFileInfo::exists(StatePath(QStringLiteral("Data/Mark.dat"))));
    CloseWindow();
    // The empty book open at close has no reading point to store either.
    EXPECT_FALSE(QFileInfo::exists(StatePath(QStringLiteral("Data/Mark.dat"))));
}

// The count-down dialog's ways of closing, shown without blocking.
TEST(CountDownDialog, EveryWayOfClosingGivesItsAnswer)
{
    struct Case {
        const char* Name;
        std::function<void(TFrmConfim&)> Act;
        bool Confirmed;
    };
    const std::vector<Case> cases {
        { "Enter", [](TFrmConfim& d) { QTest::keyClick(&d, Qt::Key_Return); }, true },
        { "Alt+O", [](TFrmConfim& d) { QTest::keyClick(&d, Qt::Key_O, Qt::AltModifier); }, true },
        { "Esc", [](TFrmConfim& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false },
        { "Alt+C", [](TFrmConfim& d) { QTest::keyClick(&d, Qt::Key_C, Qt::AltModifier); }, false },
        { "close box", [](TFrmConfim& d) { d.close(); }, false },
        { "count-down", [](TFrmConfim&) {}, true },
    };
    for (const Case& c : cases) {
        // Only the count-down case may run out of time.
        const bool waits = std::string(c.Name) == "count-down";
        // The second argument sets the length of each counted second. At 20 ms the count-down case
        // ends almost at once, and at 60000 no other case can time out.
        TFrmConfim dialog(nullptr, waits ? 20 : 60000);
        // The spy is attached before show so no finish can be missed.
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        dialog.activateWindow();
        // Key clicks reach the dialog only once it is the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(
            dialog.findChild<QPushButton*>(QStringLiteral("RzButton1"))->text(), QStringLiteral("3秒后自动确定(&O)"));
        c.Act(dialog);
        // Keys and close finish the dialog during Act, while the count-down finishes later. So the
        // count is checked first, and only then is it waited for.
        ASSERT_TRUE(finished.count() == 1 || finished.wait(1000)) << c.Name;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Confirmed) << c.Name;
    }
}

TEST(CountDownDialog, ButtonCountsTheSecondsDown)
{
    // At 40 ms per second the whole count-down passes well inside each 1000 ms wait.
    TFrmConfim dialog(nullptr, 40);
    dialog.show();
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("RzButton1"));
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("2秒后自动确定(&O)"), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("1秒后自动确定(&O)"), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 1000);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(Bookmarks, TwoCopiesOfABookShareTheirMarks)
{
    const QString book = NumberedBook(6);
    const QString original = WriteBook(QStringLiteral("a/book.txt"), book);
    const QString copy = WriteBook(QStringLiteral("b/another name.txt"), book);
    // A different book is opened in between, so the copy must get its marks back from the stored
    // records, not from memory.
    const QString other = WriteBook(QStringLiteral("other.txt"), NumberedBook(2));
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, original, false));
    Settle();
    ShowPage(3);
    MarkCurrent(true);
    ASSERT_TRUE(OpenBook(window, other, false));
    ASSERT_TRUE(OpenBook(window, copy, false));
    Settle();
    EXPECT_TRUE(window.Pages()[3].Bookmarked);
    EXPECT_EQ(window.CurPage(), 4);
    // The original and the copy share one line. The other book, unmarked and read only on page 1,
    // adds none.
    EXPECT_EQ(ReadFile(QStringLiteral("Data/Mark.dat")).count('\n'), 1);
}
