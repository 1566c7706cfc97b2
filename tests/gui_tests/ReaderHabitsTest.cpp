// What a reader expects of the window every day: keys that act once and from
// anywhere, a re-downloaded book that keeps its place, the exact line on
// reopening, the last book at start, and failed opens that change nothing.

#include "ReaderFixture.h"

#include "app/StatusPane.h"
#include "app/view/PageView.h"
#include "common/Gbk.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QMenuBar>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>

namespace
{

QString NumberedBook(int firstPage, int pages)
{
    QStringList lines;
    for (int p = firstPage; p < firstPage + pages; ++p) {
        lines << QStringLiteral("第%1页").arg(p);
        for (int i = 1; i < 40; ++i)
            lines << ReaderFixture::FullLine();
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace

class ReaderHabits : public ReaderFixture
{
protected:
    TPageView* Area() { return Find<TPageView>("ScrollBoxPages"); }
    int LineStep() { return FWindow->LineFont(1).Height + FWindow->Settings().Values().LineSpacing; }
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }
};

TEST_F(ReaderHabits, ReadingKeysActOnceWhateverHasTheFocus)
{
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("a.txt"), NumberedBook(1, 80)), false));
    Settle();
    const int screen = Area()->ClientHeight() - LineStep();

    // A click on a page-list row, then PageDown: the view moves one screen, the list does not jump.
    auto* list = Find<QListView>("RzListViewPages");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    QCoreApplication::processEvents();
    ASSERT_EQ(window.CurPage(), 3);
    const int before = Area()->VertPosition();
    Key(list, Qt::Key_PageDown);
    EXPECT_EQ(Area()->VertPosition(), before + screen);
    EXPECT_LE(window.CurPage(), 5);

    // After the font-size track bar, PageDown leaves the font alone.
    auto* size = Find<QSlider>("TrackBarFontSize");
    size->setFocus();
    const int fontSize = window.LineFont(1).Size;
    Key(size, Qt::Key_PageDown);
    EXPECT_EQ(window.LineFont(1).Size, fontSize);

    struct TCase {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int Delta;
    };
    const int step = LineStep();
    for (const TCase& c : { TCase { Qt::Key_Space, Qt::NoModifier, screen },
             TCase { Qt::Key_Space, Qt::ShiftModifier, -screen }, TCase { Qt::Key_Down, Qt::NoModifier, step },
             TCase { Qt::Key_Up, Qt::NoModifier, -step }, TCase { Qt::Key_PageUp, Qt::NoModifier, -screen } }) {
        const int from = Area()->VertPosition();
        Key(Area(), c.Key, c.Modifiers);
        EXPECT_EQ(Area()->VertPosition(), from + c.Delta) << c.Key;
    }
    Key(list, Qt::Key_End);
    EXPECT_EQ(window.CurPage(), 80);
    Key(Area(), Qt::Key_Home);
    EXPECT_EQ(window.CurPage(), 1);

    FOpenFilesAnswers.push_back({});
    Key(Area(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(FLog.Picks.size(), 1u);
}

TEST_F(ReaderHabits, FullScreenShowsTheReadingAreaAloneAndEscLeaves)
{
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("a.txt"), NumberedBook(1, 3)), false));
    Key(Area(), Qt::Key_F11);
    EXPECT_FALSE(Find<QWidget>("RzPanelTop")->isVisible());
    EXPECT_FALSE(window.menuBar()->isVisible());
    EXPECT_TRUE(Area()->isVisible());

    // Esc stops auto-scroll first, and leaves full screen only then.
    Find<QToolButton>("BtnAutoScroll")->click();
    Key(Area(), Qt::Key_Escape);
    EXPECT_FALSE(Find<QToolButton>("BtnAutoScroll")->isChecked());
    EXPECT_FALSE(Find<QWidget>("RzPanelTop")->isVisible());
    Key(Area(), Qt::Key_Escape);
    EXPECT_TRUE(Find<QWidget>("RzPanelTop")->isVisible());
    EXPECT_TRUE(window.menuBar()->isVisible());
}

TEST_F(ReaderHabits, BookDownloadedAgainWithNewChaptersKeepsItsPlaceAndMarks)
{
    const QString path = WriteBook(QStringLiteral("novel.txt"), NumberedBook(1, 40));
    TFrmFolvane& first = Start();
    ASSERT_TRUE(OpenBook(first, path, false));
    first.GoToPage(29);
    FConfirmAnswers.push_back(true);
    Find<QAction>("M_SetMark")->trigger();
    const QString oldKey = first.FileKey();
    CloseWindow();

    // A chapter appended, as a re-download brings it.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(ToGbk(NumberedBook(41, 5).replace(u'\n', QStringLiteral("\r\n"))));
    }
    // Another book that merely shares the name.
    const QString stranger = WriteBook(QStringLiteral("other/novel.txt"), NumberedBook(100, 45));

    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, path, false));
    Settle();
    EXPECT_NE(window.FileKey(), oldKey);
    EXPECT_EQ(window.CurPage(), 30);
    EXPECT_TRUE(window.Pages()[29].Bookmarked);
    EXPECT_TRUE(ReadFile(QStringLiteral("Data/Mark.dat")).contains(window.FileKey().toLatin1() + '='));

    ASSERT_TRUE(OpenBook(window, stranger, false));
    EXPECT_EQ(window.CurPage(), 1);
    EXPECT_TRUE(window.Document().MarkedPages().empty());
}

TEST_F(ReaderHabits, ReopeningReturnsToTheLineNotOnlyThePage)
{
    const QString path = WriteBook(QStringLiteral("a.txt"), NumberedBook(1, 20));
    TFrmFolvane& first = Start();
    ASSERT_TRUE(OpenBook(first, path, false));
    first.GoToPage(5);
    // Half a page further down: still page 6, its middle line well inside.
    Area()->SetVertPosition(Area()->VertPosition() + first.Pages()[5].Height / 2 - Area()->ClientHeight() / 2 + 40);
    Settle();
    ASSERT_EQ(first.CurPage(), 6);
    const int line = first.Document().LineInPage();
    ASSERT_GT(line, 5);
    const int position = Area()->VertPosition();
    CloseWindow();

    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, path, false));
    Settle();
    EXPECT_EQ(window.CurPage(), 6);
    EXPECT_EQ(window.Document().LineInPage(), line);
    EXPECT_NEAR(Area()->VertPosition(), position, LineStep());
}

TEST_F(ReaderHabits, LastBookOpensAtStartOnlyWhenAsked)
{
    const QString path = WriteBook(QStringLiteral("a.txt"), NumberedBook(1, 3));
    WriteFile(QStringLiteral("Files.his"), path.toUtf8() + "\r\n");
    TFrmFolvane& window = Start();
    window.OpenLastBookWhenAsked();
    EXPECT_FALSE(window.Document().IsOpen());
    CloseWindow();

    WriteFile(QStringLiteral("Options.ini"), "[Quillmere]\r\nReopenLastBook=1\r\n");
    Start().OpenLastBookWhenAsked();
    EXPECT_EQ(FWindow->Document().Path(), path);
}

TEST_F(ReaderHabits, EmptyBookAndFailedOpenShowTheTruth)
{
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("a.txt"), NumberedBook(1, 3)), false));
    auto* files = Find<QTreeWidget>("RzListViewFiles");
    FOpenFilesAnswers.push_back({ StatePath(QStringLiteral("a.txt")) });
    Find<QToolButton>("BtnLast")->click();
    ASSERT_EQ(files->topLevelItemCount(), 1);

    // A book that cannot be opened leaves the list as it was.
    FOpenFilesAnswers.push_back({ StatePath(QStringLiteral("missing.txt")), StatePath(QStringLiteral("a.txt")) });
    Find<QToolButton>("BtnLast")->click();
    EXPECT_EQ(FLog.Errors.size(), 1);
    EXPECT_EQ(files->topLevelItemCount(), 1);

    // An empty book shows no pages, not the count of the book before.
    ASSERT_TRUE(OpenBook(window, WriteFile(QStringLiteral("empty.txt"), QByteArray()), false));
    EXPECT_TRUE(Find<TStatusPane>("RzStatusPane1")->Caption().startsWith(QStringLiteral("0/0页")))
        << Find<TStatusPane>("RzStatusPane1")->Caption().toStdString();
}

TEST_F(ReaderHabits, PageWiderThanTheViewScrollsAndDragsSideways)
{
    WriteFile(QStringLiteral("Options.ini"), "[TEXTFONT]\r\nSize=24\r\n");
    TFrmFolvane& window = Start();
    window.showNormal();
    window.resize(760, 600);
    QCoreApplication::processEvents();
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("a.txt"), NumberedBook(1, 3)), false));
    Settle();
    const TPageBox box = *window.PageBox(0);
    ASSERT_GT(box.Width, Area()->ClientWidth());
    QScrollBar* bar = Area()->horizontalScrollBar();
    // Every column of the page can be brought into view.
    EXPECT_GE(bar->maximum(), box.Left + box.Width - Area()->ClientWidth());

    const QPoint from(Area()->ClientWidth() / 2, Area()->ClientHeight() / 2);
    QTest::mousePress(Area()->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Area()->viewport(), from - QPoint(120, 0));
    QTest::mouseRelease(Area()->viewport(), Qt::LeftButton, {}, from - QPoint(120, 0));
    EXPECT_EQ(bar->value(), 120);
}

TEST_F(ReaderHabits, InputIsHeldAndClosingWinsWhileABookOpens)
{
    const QString a = WriteBook(QStringLiteral("a.txt"), NumberedBook(1, 30));
    const QString b = WriteBook(QStringLiteral("b.txt"), NumberedBook(100, 30));
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, a, false));
    window.SetLongOpenForTesting(std::chrono::milliseconds(0));

    // Ctrl+M pressed while B is read marks neither A nor B.
    QTimer::singleShot(0, Area(), [this] { QTest::keyClick(Area(), Qt::Key_M, Qt::ControlModifier); });
    ASSERT_TRUE(OpenBook(window, b, false));
    EXPECT_EQ(window.Document().Path(), b);
    EXPECT_EQ(FLog.Confirms, 0);
    EXPECT_EQ(window.CurPage(), 1);

    // Closing while A is read again saves B and drops A.
    window.GoToPage(6);
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    EXPECT_FALSE(OpenBook(window, a, false));
    EXPECT_TRUE(window.IsClosed());
    EXPECT_EQ(window.Document().Path(), b);
    EXPECT_TRUE(ReadFile(QStringLiteral("Data/Mark.dat")).contains(window.FileKey().toLatin1() + "=^0/240"));
}

TEST_F(ReaderHabits, BookOf2GiBIsRefusedSayingHowBig)
{
    const QString a = WriteBook(QStringLiteral("a.txt"), NumberedBook(1, 3));
    const QString huge = StatePath(QStringLiteral("全集.txt"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sparse: no disk space is taken.
    if (!file.resize((qint64(5) << 30) / 2))
        GTEST_SKIP() << "no sparse file here";
    file.close();
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, a, false));

    EXPECT_FALSE(OpenBook(window, huge, false));
    ASSERT_EQ(FLog.Errors.size(), 1);
    EXPECT_EQ(FLog.Errors[0],
        QStringLiteral("无法打开文件\r\n") + huge + QStringLiteral("\r\n文件太大（2.5 GB），只能打开小于 2 GB 的文件"));
    EXPECT_EQ(window.Document().Path(), a);
    EXPECT_EQ(window.Pages().size(), 3u);
}

// A book that takes long to read, closed a moment into its open: the read is
// called off rather than run to its end before the window can go.
TEST_F(ReaderHabits, ClosingDuringALongOpenCallsTheReadOff)
{
    const QString a = WriteBook(QStringLiteral("a.txt"), NumberedBook(1, 3));
    // A quarter of a gigabyte of holes: read and hashed to the end, it takes a while.
    const QString big = StatePath(QStringLiteral("big.txt"));
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    if (!file.resize(qint64(256) << 20))
        GTEST_SKIP() << "no sparse file here";
    file.close();
    TFrmFolvane& window = Start();
    window.SetLongOpenForTesting(std::chrono::milliseconds(0));

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(OpenBook(window, big, false));
    const qint64 whole = clock.elapsed();
    ASSERT_TRUE(OpenBook(window, a, false));

    QTimer::singleShot(0, &window, [&window] { window.close(); });
    clock.restart();
    EXPECT_FALSE(OpenBook(window, big, false));
    const qint64 calledOff = clock.elapsed();
    EXPECT_TRUE(window.IsClosed());
    EXPECT_EQ(window.Document().Path(), a);
    RecordProperty("whole_open_ms", int(whole));
    RecordProperty("called_off_open_ms", int(calledOff));
    std::printf("whole open %lld ms, called off after %lld ms\n", qlonglong(whole), qlonglong(calledOff));
    EXPECT_LT(calledOff, whole / 2);
}
