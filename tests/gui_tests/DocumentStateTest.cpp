// The open book's state in everyday use: the reading point and marks survive
// switching books, auto-scroll into the next file, failed writes and a kill;
// the current page follows the scroll position.

#include "ReaderFixture.h"

#include "app/StatusPane.h"
#include "app/library/HistoryStore.h"
#include "app/view/PageView.h"

#include <QListView>
#include <QProcess>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <csignal>

namespace
{

// Page n (1-based) starts with "第n页"; every page is 40 display lines.
QString NumberedBook(int pages, const QString& title)
{
    QStringList lines;
    for (int p = 1; p <= pages; ++p) {
        // The title prefix makes books with the same page count differ in content.
        lines << QStringLiteral("%1 第%2页").arg(title).arg(p);
        for (int i = 1; i < 40; ++i)
            lines << ReaderFixture::FullLine();
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace

class DocumentState : public ReaderFixture
{
protected:
    TPageView* Area() { return Find<TPageView>("ScrollBoxPages"); }
    QString StatusCaption() { return Find<TStatusPane>("RzStatusPane1")->Caption(); }
    // Returns -1 when no row of the page list is selected.
    int SelectedRow()
    {
        const QModelIndexList rows = Find<QListView>("RzListViewPages")->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    // Finds the stored record whose line begins with "key=". trimmed drops the trailing "\r", and
    // a book with no record gives an empty array.
    QByteArray MarkLineOf(const QString& key)
    {
        for (const QByteArray& line : ReadFile(QStringLiteral("Data/Mark.dat")).split('\n'))
            if (line.startsWith(key.toLatin1() + '='))
                return line.trimmed();
        return {};
    }
};

TEST_F(DocumentState, NextBookOpensAtItsReadingPointWhenTheLeftBookIsOnTheSamePage)
{
    const QString a = WriteBook(QStringLiteral("a.txt"), NumberedBook(12, QStringLiteral("甲")));
    const QString b = WriteBook(QStringLiteral("b.txt"), NumberedBook(12, QStringLiteral("乙")));
    TFrmFolvane& first = Start();
    // The first run leaves B on page 5 (index 4).
    ASSERT_TRUE(OpenBook(first, b, false));
    first.GoToPage(4);
    Settle();
    const QString keyB = first.FileKey();
    CloseWindow();
    const QByteArray storedB = MarkLineOf(keyB);
    // '^' separates the reading point, so B has one stored.
    ASSERT_TRUE(storedB.contains('^')) << storedB.constData();

    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, a, false));
    window.GoToPage(4);
    Settle();
    ASSERT_EQ(window.CurPage(), 5);
    // A sits on page 5 too, so B must still be placed at its own reading point even though it
    // equals the page already shown.
    ASSERT_TRUE(OpenBook(window, b, false));
    Settle();
    EXPECT_EQ(window.CurPage(), 5);
    EXPECT_TRUE(StatusCaption().startsWith(QStringLiteral("5/12页"))) << StatusCaption().toStdString();
    EXPECT_EQ(SelectedRow(), 4);
    // The page under the middle of the view agrees with CurPage, the status bar and the list
    // selection.
    EXPECT_EQ(Area()->PageAt(QPoint(Area()->viewport()->width() / 2, Area()->ClientHeight() / 2)), 4);

    // Switching away and closing keep B's reading point.
    ASSERT_TRUE(OpenBook(window, a, false));
    CloseWindow();
    // Opening A again and closing must leave B's record byte for byte as it was.
    EXPECT_EQ(MarkLineOf(keyB), storedB);
}

TEST_F(DocumentState, AutoScrollIntoTheNextFileKeepsThatBooksMarks)
{
    const QString a = WriteBook(QStringLiteral("a.txt"), NumberedBook(2, QStringLiteral("甲")));
    const QString b = WriteBook(QStringLiteral("b.txt"), NumberedBook(12, QStringLiteral("乙")));
    TFrmFolvane& window = Start();
    // This run only learns B's key. The record is then written by hand.
    ASSERT_TRUE(OpenBook(window, b, false));
    const QString keyB = window.FileKey();
    CloseWindow();
    // B was marked on pages 2 and 9 in an earlier run, and left on page 7.
    const QByteArray record = (keyB + QStringLiteral("=0/40|0/320^0/240\r\n")).toLatin1();
    WriteFile(QStringLiteral("Data/Mark.dat"), record);

    Start();
    // The queued open-files answer supplies A then B, so B is the file after A.
    FOpenFilesAnswers.push_back({ a, b });
    Find<QToolButton>("BtnLast")->click();
    ASSERT_EQ(FWindow->Document().Path(), a);
    // A is scrolled to its end, so the next auto-scroll tick must move into B.
    Area()->verticalScrollBar()->setValue(Area()->verticalScrollBar()->maximum());
    Find<QToolButton>("BtnAutoScroll")->click();
    auto* timer = Find<QTimer>("TimerScroll");
    ASSERT_TRUE(timer->isActive());
    // Firing the timeout directly runs one tick without waiting for the interval.
    QMetaObject::invokeMethod(timer, "timeout");
    ASSERT_EQ(FWindow->Document().Path(), b);
    // MarkedPages is 0-based: {1, 8} are pages 2 and 9 from the record.
    EXPECT_EQ(FWindow->Document().MarkedPages(), (std::vector<int> { 1, 8 }));
    Find<QToolButton>("BtnAutoScroll")->click();
    CloseWindow();
    // Only the marks part is compared, because auto-scroll may have moved B's reading point.
    EXPECT_TRUE(MarkLineOf(keyB).startsWith((keyB + QStringLiteral("=0/40|0/320")).toLatin1()))
        << MarkLineOf(keyB).constData();
}

TEST_F(DocumentState, CurrentPageFollowsTheMiddleLineAtEveryScrollStep)
{
    // Small type and no spacing on a tall window: pages shorter than half the view.
    WriteFile(QStringLiteral("Options.ini"), "[PAGE]\r\nLineSpacing=0\r\n[TEXTFONT]\r\nSize=8\r\n");
    const QString path = WriteBook(QStringLiteral("a.txt"), NumberedBook(30, QStringLiteral("甲")));
    TFrmFolvane& window = Start();
    window.resize(1200, 1900);
    QCoreApplication::processEvents();
    ASSERT_TRUE(OpenBook(window, path, false));
    QCoreApplication::processEvents();
    // A page shorter than half the view means several pages share the view, so the middle line can
    // cross a page within a single step.
    ASSERT_LT(window.Pages()[0].Height * 2, Area()->ClientHeight());

    QScrollBar* bar = Area()->verticalScrollBar();
    int expected = window.CurPage();
    int steps = 0;
    // The 2000-step cap ends the loop if the bar stops advancing.
    while (bar->value() < bar->maximum() && steps < 2000) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // Only the uncovered strip is painted.
        QCoreApplication::processEvents();
        ++steps;
        // The middle is in content coordinates: the scroll value plus half the client height.
        const qint64 middle = qint64(bar->value()) + Area()->ClientHeight() / 2;
        for (int i = 0; i < int(window.Pages().size()); ++i) {
            const std::optional<TPageBox> box = window.PageBox(i);
            // Only a box that strictly contains the middle changes the expected page. On a
            // boundary or gap, the previous page stands.
            if (box && box->Top < middle && middle < box->Top + box->Height)
                expected = i + 1;
        }
        ASSERT_EQ(window.CurPage(), expected) << "at " << bar->value();
        ASSERT_TRUE(StatusCaption().startsWith(QString::number(expected) + u'/')) << StatusCaption().toStdString();
    }
    // The walk must take many steps and reach near the end of the 30 pages.
    EXPECT_GT(steps, 100);
    EXPECT_GT(expected, 25);
}

TEST_F(DocumentState, HiddenWindowKnowsItsCurrentPage)
{
    const QString path = WriteBook(QStringLiteral("a.txt"), NumberedBook(12, QStringLiteral("甲")));
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, path, false));
    // The window is hidden before moving, so the page must be known without any painting.
    window.hide();
    window.GoToPage(6);
    EXPECT_EQ(window.CurPage(), 7);
    // BtnDown moves exactly one page, from 7 to 8.
    Find<QToolButton>("BtnDown")->click();
    EXPECT_EQ(window.CurPage(), 8);
    EXPECT_TRUE(StatusCaption().startsWith(QStringLiteral("8/12页")));
}

TEST_F(DocumentState, FailedWritesShowOneNoticeEachAndLoseNothingElse)
{
    const QString a = WriteBook(QStringLiteral("a.txt"), NumberedBook(6, QStringLiteral("甲")));
    const QString b = WriteBook(QStringLiteral("b.txt"), NumberedBook(6, QStringLiteral("乙")));
    // "Data" is a file, so no bookmark can be stored; "Files.his" is a folder.
    WriteFile(QStringLiteral("Data"), "not a folder");
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("Files.his")));
    TFrmFolvane& window = Start();
    // Each round switches books twice, so each store is attempted four times.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(OpenBook(window, a, false));
        window.GoToPage(3);
        ASSERT_TRUE(OpenBook(window, b, false));
        window.GoToPage(2);
    }
    // The bookmarks and our own place file beside them, once each however often the book changes.
    ASSERT_EQ(FLog.Notices.size(), 2) << FLog.Notices.join(u'|').toStdString();
    for (const QString& notice : FLog.Notices)
        EXPECT_TRUE(notice.startsWith(QStringLiteral("无法保存文件\r\n"))) << notice.toStdString();
    const QString both = FLog.Notices.join(u'|');
    EXPECT_TRUE(both.contains(StatePath(QStringLiteral("Data/Mark.dat")))) << both.toStdString();
    EXPECT_TRUE(both.contains(StatePath(QStringLiteral("Data/Places.dat")))) << both.toStdString();
    CloseWindow();
    // Closing adds exactly one more notice, for the history file that is a folder.
    ASSERT_EQ(FLog.Notices.size(), 3);
    EXPECT_TRUE(FLog.Notices[2].contains(StatePath(QStringLiteral("Files.his"))));
    // The settings and the folder history were still written.
    EXPECT_TRUE(QFileInfo(StatePath(QStringLiteral("Options.ini"))).isFile());
    EXPECT_TRUE(QFileInfo(StatePath(QStringLiteral("Folders.his"))).isFile());
}

TEST_F(DocumentState, HandEditedSettingsOpenBooksSafely)
{
    // The line spacing is out of range, the scroll speed is 0, and the section [Mine] is one the
    // program does not read.
    WriteFile(QStringLiteral("Options.ini"),
        "[PAGE]\r\nLineSpacing=-31\r\nScrollSpeed=0\r\n[TEXTFONT]\r\nSize=17\r\n[Mine]\r\nKept=yes\r\n");
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("a.txt"), NumberedBook(3, QStringLiteral("甲"))), false));
    Settle();
    // The negative spacing is raised to 0, and the slider shows the same value.
    EXPECT_EQ(window.Settings().Values().LineSpacing, 0);
    EXPECT_EQ(Find<QSlider>("TrackBarHJJ")->value(), 0);
    EXPECT_EQ(Find<QTimer>("TimerScroll")->interval(), 500);
    EXPECT_EQ(window.LineFont(1).Size, 17);
    CloseWindow();
    const QByteArray saved = ReadFile(QStringLiteral("Options.ini"));
    EXPECT_TRUE(saved.contains("LineSpacing=0\r\n"));
    // Saving writes the corrected value and keeps the section it does not know.
    EXPECT_TRUE(saved.contains("[Mine]\r\nKept=yes\r\n"));
}

// The real program, on a program folder of its own, ended by a signal.
TEST_F(DocumentState, TerminationSignalsSaveWhatTheCloseBoxSaves)
{
    const QString program = FDir.filePath(QStringLiteral("quillmere"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILL_PROGRAM_DIR "/quillmere"), program));
    const QString book = WriteBook(QStringLiteral("a.txt"), NumberedBook(3, QStringLiteral("甲")));
    for (const int signalNumber : { SIGTERM, SIGHUP, SIGINT }) {
        // Both files are removed so each signal's run must write them anew.
        QFile::remove(StatePath(QStringLiteral("Files.his")));
        QFile::remove(StatePath(QStringLiteral("Options.ini")));
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(env);
        run.start(program, { book });
        ASSERT_TRUE(run.waitForStarted());
        // Wait until the program catches the signal, as a session manager would not.
        const QString status = QStringLiteral("/proc/%1/status").arg(run.processId());
        // SigCgt is a hex mask with bit n-1 set for each caught signal n. SIGTERM (15) is bit 14,
        // 0x4000.
        const quint64 bit = quint64(1) << (signalNumber - 1);
        bool catching = false;
        // The status file is polled up to 200 times, 25 ms apart, until the handler is in place.
        for (int i = 0; i < 200 && !catching; ++i) {
            QFile file(status);
            if (file.open(QIODevice::ReadOnly))
                for (const QByteArray& line : file.readAll().split('\n'))
                    if (line.startsWith("SigCgt:"))
                        catching = (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit) != 0;
            if (!catching)
                QTest::qWait(25);
        }
        ASSERT_TRUE(catching) << signalNumber;
        ::kill(static_cast<pid_t>(run.processId()), signalNumber);
        ASSERT_TRUE(run.waitForFinished(15000)) << signalNumber;
        // A normal exit means the program handled the signal and quit, rather than being killed by
        // it.
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << signalNumber;
        // The history file must hold just the book passed on the command line.
        EXPECT_EQ(LoadHistoryFile(StatePath(QStringLiteral("Files.his"))).Entries, QStringList { book })
            << signalNumber;
        EXPECT_TRUE(QFileInfo(StatePath(QStringLiteral("Options.ini"))).isFile()) << signalNumber;
    }
}
