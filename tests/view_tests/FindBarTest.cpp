/*
 * Opens a find bar and checks the signals it emits and the text it shows, working through its line
 * edit, buttons and count label found by object name. SetUp calls OpenBar and waits for exposure
 * so key and mouse events reach live widgets.
 */
#include "app/view/FindBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{

class FindBarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Bar.OpenBar();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Bar));
        Edit = Bar.findChild<QLineEdit*>(QStringLiteral("EditFind"));
        Count = Bar.findChild<QLabel*>(QStringLiteral("LblFindCount"));
        ASSERT_NE(Edit, nullptr);
        ASSERT_NE(Count, nullptr);
    }

    TFindBar Bar;
    QLineEdit* Edit = nullptr;
    QLabel* Count = nullptr;
};

TEST_F(FindBarTest, TypingReportsEachQuery)
{
    QSignalSpy changed(&Bar, &TFindBar::QueryChanged);
    QTest::keyClicks(Edit, QStringLiteral("ab"));
    // QueryChanged fires once per keystroke, so two characters give two signals, and the last one
    // carries the whole text.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(1).at(0).toString(), QStringLiteral("ab"));
    EXPECT_EQ(Bar.Query(), QStringLiteral("ab"));
}

TEST_F(FindBarTest, ButtonsEnterAndF3AskForNextAndPrevious)
{
    QSignalSpy next(&Bar, &TFindBar::FindNext);
    QSignalSpy previous(&Bar, &TFindBar::FindPrevious);
    QTest::mouseClick(Bar.findChild<QToolButton*>(QStringLiteral("BtnFindNext")), Qt::LeftButton);
    QTest::mouseClick(Bar.findChild<QToolButton*>(QStringLiteral("BtnFindPrev")), Qt::LeftButton);
    QTest::keyClick(Edit, Qt::Key_Return);
    QTest::keyClick(Edit, Qt::Key_Return, Qt::ShiftModifier);
    // F3 goes on from the query too, though the window's own keys skip text fields.
    QTest::keyClick(Edit, Qt::Key_F3);
    QTest::keyClick(Edit, Qt::Key_F3, Qt::ShiftModifier);
    // The button, Return and F3 each request next once; with Shift, the last two request previous,
    // just as the previous button does.
    EXPECT_EQ(next.size(), 3);
    EXPECT_EQ(previous.size(), 3);
}

TEST_F(FindBarTest, CountShowsPlaceOrNotFound)
{
    QTest::keyClicks(Edit, QStringLiteral("x"));
    Bar.SetCount(2, 17);
    // SetCount takes a zero-based place and a total, so place 2 of 17 shows as 3.
    EXPECT_EQ(Count->text(), QStringLiteral("第 3 / 17 处"));
    Bar.SetCount(-1, 0);
    // A place of -1 means no match.
    EXPECT_EQ(Count->text(), QStringLiteral("未找到"));
    // A new query clears the old count until its search is done.
    QTest::keyClick(Edit, Qt::Key_Backspace);
    EXPECT_TRUE(Count->text().isEmpty());
    Bar.SetCount(-1, 0);
    // With the query emptied by the backspace, a no-match report leaves the label blank.
    EXPECT_TRUE(Count->text().isEmpty());
}

TEST_F(FindBarTest, EscapeAndCloseButtonHideTheBar)
{
    QSignalSpy closed(&Bar, &TFindBar::Closed);
    QTest::keyClick(Edit, Qt::Key_Escape);
    EXPECT_FALSE(Bar.isVisible());
    Bar.OpenBar();
    EXPECT_TRUE(Bar.isVisible());
    QTest::mouseClick(Bar.findChild<QToolButton*>(QStringLiteral("BtnFindClose")), Qt::LeftButton);
    EXPECT_FALSE(Bar.isVisible());
    // Closed fires once for Escape and once for the close button.
    EXPECT_EQ(closed.size(), 2);
}

} // namespace
