/*
 * Drives a chapter panel widget through its public calls and checks the tree view, menus and
 * signals it exposes, finding child widgets and actions by object name. Each test starts from a
 * shown 300 by 400 panel holding three flat chapters, and the volume tests reload it with nested
 * rows. Rows go in through a helper that pairs each row with a title looked up by its Line, so the
 * panel pulls titles by callback rather than receiving them in the rows. Signals are caught with
 * QSignalSpy and their first argument is read back.
 */
#include "app/view/ChapterPanel.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace
{

// A chapter row with the title the test wants shown for it; the title is kept apart because the
// panel receives titles only through the lookup callback.
struct TTitledRow {
    QString Title;
    TChapterRow Row;
};

// The rows, their titles asked for by line as the document's are.
void SetChapters(TChapterPanel& panel, const std::vector<TTitledRow>& titled)
{
    std::vector<TChapterRow> rows;
    QHash<int32_t, QString> titles;
    // Titles are keyed by Line, so if two rows share a Line, both show the title of the later one.
    for (const TTitledRow& t : titled) {
        rows.push_back(t.Row);
        titles.insert(t.Row.Line, t.Title);
    }
    // The lambda captures the hash by value, so the lookup stays valid after this function
    // returns; an unknown line yields an empty QString.
    panel.SetChapters(std::move(rows), [titles](int32_t line) { return titles.value(line); });
}

// Three flat chapters; the first member of each row is a zero-based page, shown plus one, and the
// second is the Line the title is keyed by.
std::vector<TTitledRow> Rows()
{
    return { { QStringLiteral("第一章 头发"), { 0, 0 } }, { QStringLiteral("第二章 云"), { 3, 30 } },
        { QStringLiteral("第三章 雨"), { 7, 70 } } };
}

class ChapterPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Panel.resize(300, 400);
        SetChapters(Panel, Rows());
        Panel.show();
        // The panel must be exposed before visualRect and mouse clicks give real geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Panel));
        View = Panel.findChild<QTreeView*>(QStringLiteral("TreeViewChapters"));
        ASSERT_NE(View, nullptr);
    }

    // Reads the display text of a top-level cell; column 0 is the title and column 1 is the page.
    QString Cell(int row, int column) const { return View->model()->index(row, column).data().toString(); }

    TChapterPanel Panel;
    QTreeView* View = nullptr;
};

TEST_F(ChapterPanelTest, RowsShowTitleAndOneBasedPage)
{
    EXPECT_EQ(View->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("章节"));
    EXPECT_EQ(View->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("页码"));
    ASSERT_EQ(View->model()->rowCount(), 3);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("第二章 云"));
    // Row {3, 30} shows page 4, which is the zero-based page 3 plus one.
    EXPECT_EQ(Cell(1, 1), QStringLiteral("4"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("8"));
}

TEST_F(ChapterPanelTest, ClickOnARowAsksForItsPage)
{
    QSignalSpy jumps(&Panel, &TChapterPanel::JumpToPage);
    const QRect cell = View->visualRect(View->model()->index(2, 0));
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(jumps.size(), 1);
    // The signal carries the zero-based page, 7, not the 8 that is shown.
    EXPECT_EQ(jumps.at(0).at(0).toInt(), 7);
}

TEST_F(ChapterPanelTest, CurrentRowFollowsThePageWithoutAJump)
{
    QSignalSpy jumps(&Panel, &TChapterPanel::JumpToPage);
    const struct {
        int Page;
        int Row;
    } cases[] = { { 0, 0 }, { 2, 0 }, { 3, 1 }, { 6, 1 }, { 7, 2 }, { 500, 2 } };
    // The current row is the last chapter starting at or before the page: pages 0 to 2 fall in the
    // chapter at 0, pages 3 to 6 in the one at 3, and anything from 7 up, even 500, in the last.
    for (const auto& c : cases) {
        Panel.SetCurrentPage(c.Page);
        EXPECT_EQ(View->currentIndex().row(), c.Row) << c.Page;
    }
    // None of the six moves may emit a jump.
    EXPECT_EQ(jumps.size(), 0);
}

TEST_F(ChapterPanelTest, TitlesFollowTheScriptConversion)
{
    // The conversion is applied when titles are shown, so replacing it changes rows already
    // loaded; an empty function restores the raw titles.
    Panel.SetTitleConversion([](const QString& title) { return QString(title).replace(u'发', u'髮'); });
    EXPECT_EQ(Cell(0, 0), QStringLiteral("第一章 头髮"));
    Panel.SetTitleConversion({});
    EXPECT_EQ(Cell(0, 0), QStringLiteral("第一章 头发"));
}

TEST_F(ChapterPanelTest, RuleMenuReportsTheChosenItem)
{
    QSignalSpy chosen(&Panel, &TChapterPanel::RuleChosen);
    // The second argument is the index of the checked choice; each caption becomes an action named
    // PM_ChapterRule followed by its index.
    Panel.SetChoices({ QStringLiteral("自动（第N章）"), QStringLiteral("第N回（1）"), QStringLiteral("无") }, 0);
    auto* button = Panel.findChild<QToolButton*>(QStringLiteral("BtnChapterRule"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    QAction* none = Panel.findChild<QAction*>(QStringLiteral("PM_ChapterRule2"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("无"));
    EXPECT_TRUE(Panel.findChild<QAction*>(QStringLiteral("PM_ChapterRule0"))->isChecked());
    none->trigger();
    ASSERT_EQ(chosen.size(), 1);
    // RuleChosen carries the index of the triggered action, and the check moves to that action.
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(none->isChecked());
}

} // namespace

namespace
{

// Two volumes of two chapters, and a preface before them.
std::vector<TTitledRow> VolumeRows()
{
    // The third member is the nesting level: level 0 rows are top-level (the preface and two
    // volumes), and level 1 rows sit under the nearest earlier level 0 row.
    return { { QStringLiteral("序"), { 0, 0, 0 } }, { QStringLiteral("第一卷 山"), { 1, 40, 0 } },
        { QStringLiteral("第一章 石"), { 1, 41, 1 } }, { QStringLiteral("第二章 松"), { 3, 120, 1 } },
        { QStringLiteral("第二卷 水"), { 5, 200, 0 } }, { QStringLiteral("第三章 河"), { 5, 201, 1 } },
        { QStringLiteral("第四章 海"), { 8, 300, 1 } } };
}

} // namespace

TEST_F(ChapterPanelTest, ChaptersStandUnderTheirVolumeAndTheRowReadIsShown)
{
    SetChapters(Panel, VolumeRows());
    QAbstractItemModel* model = View->model();
    ASSERT_EQ(model->rowCount(), 3);
    const QModelIndex second = model->index(2, 0);
    EXPECT_EQ(second.data().toString(), QStringLiteral("第二卷 水"));
    ASSERT_EQ(model->rowCount(second), 2);
    // Child row 1 of the second volume is {8, 300, 1}, so its page column reads 9.
    EXPECT_EQ(model->index(1, 1, second).data().toString(), QStringLiteral("9"));
    EXPECT_EQ(model->parent(model->index(1, 0, second)), second);
    EXPECT_TRUE(View->rootIsDecorated());

    // The chapter being read is current, inside its volume, and visible.
    Panel.SetCurrentPage(6);
    // Page 6 lies between the chapter starting at 5 and the one at 8, so the chapter at 5 is
    // current.
    EXPECT_EQ(View->currentIndex().data().toString(), QStringLiteral("第三章 河"));
    EXPECT_EQ(View->currentIndex().parent(), second);
    // A valid visual rect shows that its volume was expanded to bring it into view.
    EXPECT_TRUE(View->visualRect(View->currentIndex()).isValid());

    QSignalSpy jumps(&Panel, &TChapterPanel::JumpToPage);
    const QModelIndex fourth = model->index(1, 0, second);
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, View->visualRect(fourth).center());
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps.at(0).at(0).toInt(), 8);

    // A flat list again has no tree decoration.
    SetChapters(Panel, Rows());
    EXPECT_FALSE(View->rootIsDecorated());
}

TEST_F(ChapterPanelTest, RowMenuHidesTheRowItWasOpenedOn)
{
    SetChapters(Panel, VolumeRows());
    QSignalSpy hide(&Panel, &TChapterPanel::HideWanted);
    // Row 0 under top-level row 1, the first volume.
    const QModelIndex chapter = View->model()->index(0, 0, View->model()->index(1, 0));
    ASSERT_EQ(chapter.data().toString(), QStringLiteral("第一章 石"));
    // Emitting the view's context-menu signal opens the row menu without a real right-click.
    emit View->customContextMenuRequested(View->visualRect(chapter).center());
    auto* menu = Panel.findChild<QMenu*>(QStringLiteral("PopupMenuChapterRow"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    Panel.findChild<QAction*>(QStringLiteral("PM_ChapterHide"))->trigger();
    menu->close();
    ASSERT_EQ(hide.size(), 1);
    // HideWanted carries the row's Line, 41, not its page.
    EXPECT_EQ(hide.at(0).at(0).value<int32_t>(), 41);

    // Below the last row there is nothing to hide.
    emit View->customContextMenuRequested(QPoint(5, View->viewport()->height() - 2));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(ChapterPanelTest, RuleMenuOffersOwnRuleAndHiddenRowsBack)
{
    QSignalSpy pattern(&Panel, &TChapterPanel::PatternWanted);
    QSignalSpy showHidden(&Panel, &TChapterPanel::ShowHiddenWanted);
    const QStringList captions = { QStringLiteral("自动（第N章）"), QStringLiteral("无") };
    // The third argument is the count of hidden rows: with 0 the restore action is disabled, and
    // with 2 it is enabled and its caption ends with the count.
    Panel.SetChoices(captions, 0, 0);
    auto* back = Panel.findChild<QAction*>(QStringLiteral("PM_ChapterShowHidden"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());
    Panel.SetChoices(captions, 0, 2);
    // The action is looked up again after the second call instead of reusing the earlier pointer.
    back = Panel.findChild<QAction*>(QStringLiteral("PM_ChapterShowHidden"));
    EXPECT_TRUE(back->isEnabled());
    EXPECT_EQ(back->text(), QStringLiteral("显示隐藏的章节（2）"));
    back->trigger();
    Panel.findChild<QAction*>(QStringLiteral("PM_ChapterPattern"))->trigger();
    EXPECT_EQ(showHidden.size(), 1);
    EXPECT_EQ(pattern.size(), 1);

    // No book: no menu.
    Panel.SetChoices({}, -1);
    // An empty caption list with index -1 disables the rule button.
    EXPECT_FALSE(Panel.findChild<QToolButton*>(QStringLiteral("BtnChapterRule"))->isEnabled());
}
