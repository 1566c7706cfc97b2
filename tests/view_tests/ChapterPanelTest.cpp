#include "app/view/ChapterPanel.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace
{

std::vector<TChapterRow> Rows()
{
    return { { QStringLiteral("第一章 头发"), 0 }, { QStringLiteral("第二章 云"), 3 },
        { QStringLiteral("第三章 雨"), 7 } };
}

class ChapterPanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Panel.resize(300, 400);
        Panel.SetChapters(Rows());
        Panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Panel));
        View = Panel.findChild<QTreeView*>(QStringLiteral("TreeViewChapters"));
        ASSERT_NE(View, nullptr);
    }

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
    EXPECT_EQ(Cell(1, 1), QStringLiteral("4"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("8"));
}

TEST_F(ChapterPanelTest, ClickOnARowAsksForItsPage)
{
    QSignalSpy jumps(&Panel, &TChapterPanel::JumpToPage);
    const QRect cell = View->visualRect(View->model()->index(2, 0));
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps.at(0).at(0).toInt(), 7);
}

TEST_F(ChapterPanelTest, CurrentRowFollowsThePageWithoutAJump)
{
    QSignalSpy jumps(&Panel, &TChapterPanel::JumpToPage);
    const struct {
        int Page;
        int Row;
    } cases[] = { { 0, 0 }, { 2, 0 }, { 3, 1 }, { 6, 1 }, { 7, 2 }, { 500, 2 } };
    for (const auto& c : cases) {
        Panel.SetCurrentPage(c.Page);
        EXPECT_EQ(View->currentIndex().row(), c.Row) << c.Page;
    }
    EXPECT_EQ(jumps.size(), 0);
}

TEST_F(ChapterPanelTest, TitlesFollowTheScriptConversion)
{
    Panel.SetTitleConversion([](const QString& title) { return QString(title).replace(u'发', u'髮'); });
    EXPECT_EQ(Cell(0, 0), QStringLiteral("第一章 头髮"));
    Panel.SetTitleConversion({});
    EXPECT_EQ(Cell(0, 0), QStringLiteral("第一章 头发"));
}

TEST_F(ChapterPanelTest, RuleMenuReportsTheChosenItem)
{
    QSignalSpy chosen(&Panel, &TChapterPanel::RuleChosen);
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
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(none->isChecked());
}

} // namespace
