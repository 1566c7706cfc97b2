// The chapter tab and the find bar in the real window: chapters listed and
// followed, matches found, lit and stepped through round the book.

#include "ReaderFixture.h"

#include "app/StatusPane.h"
#include "app/library/ChapterChoiceStore.h"
#include "app/view/FindBar.h"
#include "app/view/PageRenderer.h"
#include "app/view/PageView.h"
#include "common/Gbk.h"
#include "online/SyncController.h"

#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeView>

namespace
{

const QString Word = QStringLiteral("松针");

// Six chapters of 60 source lines, one display line each: the headings fall
// on pages 1, 2, 4, 5, 7 and 8. Word stands at bytes 20..24 of two lines, on
// page 4 (line 38, below a page-top view) and page 8 (line 10).
QString ChapterBook(const QStringList& headings)
{
    const QString wordLine = ReaderFixture::FullLine().left(10) + Word + ReaderFixture::FullLine().mid(12);
    QStringList lines;
    for (const QString& heading : headings) {
        lines << heading;
        for (int i = 1; i < 60; ++i)
            lines << ReaderFixture::FullLine();
    }
    lines[158] = wordLine;
    lines[290] = wordLine;
    return lines.join(u'\n') + u'\n';
}

const QStringList Headings
    = { QStringLiteral("第一章 出山"), QStringLiteral("第二章 下山"), QStringLiteral("第三章 拜师"),
          QStringLiteral("第四章 学艺"), QStringLiteral("第五章 出师"), QStringLiteral("第六章 归来") };

} // namespace

class ChaptersAndSearch : public ReaderFixture
{
protected:
    TPageView* Area() { return Find<TPageView>("ScrollBoxPages"); }
    QTreeView* Chapters() { return Find<QTreeView>("TreeViewChapters"); }
    TFindBar* Bar() { return Find<TFindBar>("FindBar"); }
    QLineEdit* Edit() { return Find<QLineEdit>("EditFind"); }
    QString Count() { return Find<QLabel>("LblFindCount")->text(); }
    QString Message() { return Find<TStatusPane>("RzStatusPane2")->Caption(); }

    TFrmFolvane& OpenChapterBook()
    {
        TFrmFolvane& window = Start();
        EXPECT_TRUE(OpenBook(window, WriteBook(QStringLiteral("章节.txt"), ChapterBook(Headings)), false));
        Settle();
        return window;
    }
    QStringList ChapterRows()
    {
        QStringList rows;
        const QAbstractItemModel* model = Chapters()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data().toString() + u'@' + model->index(row, 1).data().toString();
        return rows;
    }
    int CurrentChapterRow() { return Chapters()->currentIndex().row(); }
    QString StatusChapter() { return Find<TStatusPane>("RzStatusPaneChapter")->Caption().trimmed(); }
    // Every page piece lit, as "page:line:start-end" (1-based page).
    QStringList Lit()
    {
        QStringList lit;
        const TPages& pages = FWindow->Pages();
        for (size_t p = 0; p < pages.size(); ++p)
            for (int i = 0; i < LinesPerPage; ++i)
                if (pages[p].HiStart[i] != 0 || pages[p].HiEnd[i] != 0)
                    lit << QStringLiteral("%1:%2:%3-%4")
                               .arg(p + 1)
                               .arg(i)
                               .arg(pages[p].HiStart[i])
                               .arg(pages[p].HiEnd[i]);
        return lit;
    }
    // Whether the highlight colour shows in the reading area.
    bool HighlightShows()
    {
        Settle();
        const QImage shot = Area()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == HighlightColor)
                    return true;
        return false;
    }
    void Search(const QString& query)
    {
        // Chinese comes from an input method, committed a word at a time over the selected old query.
        Edit()->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(query);
        QCoreApplication::sendEvent(Edit(), &commit);
        ASSERT_EQ(Edit()->text(), query);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Count().isEmpty() && Count() != QStringLiteral("查找中…"); }));
        Settle();
    }
};

TEST_F(ChaptersAndSearch, ChapterTabListsHeadingsGoesToThemAndFollowsThePage)
{
    TFrmFolvane& window = OpenChapterBook();
    auto* tabs = Find<QTabWidget>("PageControlLeft");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("页码"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("章节"));
    EXPECT_TRUE(tabs->widget(0)->isAncestorOf(Find<QListView>("RzListViewPages")));
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chapters()->model()->rowCount() > 0; }));
    Settle();
    EXPECT_EQ(ChapterRows(),
        QStringList({ QStringLiteral("第一章 出山@1"), QStringLiteral("第二章 下山@2"), QStringLiteral("第三章 拜师@4"),
            QStringLiteral("第四章 学艺@5"), QStringLiteral("第五章 出师@7"), QStringLiteral("第六章 归来@8") }));
    EXPECT_EQ(CurrentChapterRow(), 0);

    const QModelIndex fourth = Chapters()->model()->index(3, 0);
    QTest::mouseClick(Chapters()->viewport(), Qt::LeftButton, {}, Chapters()->visualRect(fourth).center());
    Settle();
    EXPECT_EQ(window.CurPage(), 5);
    EXPECT_EQ(CurrentChapterRow(), 3);

    // Between two headings the row is the chapter the middle of the view is
    // in, the one the status bar names: on page 8 the sixth chapter begins at
    // line 20.
    window.GoToPage(2);
    Settle();
    EXPECT_EQ(CurrentChapterRow(), 1);
    window.GoToPage(7);
    Settle();
    EXPECT_EQ(CurrentChapterRow(), window.Document().LineInPage() < 20 ? 4 : 5);
    EXPECT_EQ(Chapters()->currentIndex().data().toString(), StatusChapter());
}

// A reader looking through a long list is left there while reading on in the
// same chapter; the list comes back to the row read when the chapter changes.
TEST_F(ChaptersAndSearch, ListLookedThroughStaysWhileTheChapterReadStays)
{
    TFrmFolvane& window = Start();
    QStringList lines;
    for (int n = 1; n <= 80; ++n) {
        lines << QStringLiteral("第%1章 长路").arg(n);
        for (int i = 0; i < 60; ++i)
            lines << ReaderFixture::FullLine();
    }
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("长章.txt"), lines.join(u'\n') + u'\n'), false));
    Find<QTabWidget>("PageControlLeft")->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chapters()->model()->rowCount() == 80; }));
    Settle();
    QScrollBar* bar = Chapters()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(Area(), Qt::Key_Down);
        Settle();
        EXPECT_EQ(bar->value(), bar->maximum()) << step;
    }
    EXPECT_EQ(CurrentChapterRow(), 0);
    QTest::keyClick(Area(), Qt::Key_Down, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(CurrentChapterRow(), 1);
    EXPECT_TRUE(Chapters()->viewport()->rect().intersects(Chapters()->visualRect(Chapters()->currentIndex())));
}

// A page of several short chapters: the row read is the chapter whose heading
// was gone to, as the status bar says, not the last one the page holds.
TEST_F(ChaptersAndSearch, RowReadFollowsShortChaptersWithinAPage)
{
    TFrmFolvane& window = Start();
    QStringList headings;
    QStringList lines;
    for (int n = 1; n <= 12; ++n) {
        headings << QStringLiteral("第%1章 短篇").arg(n);
        lines << headings.last();
        for (int i = 0; i < 7; ++i)
            lines << ReaderFixture::FullLine();
    }
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("短章.txt"), lines.join(u'\n') + u'\n'), false));
    Find<QTabWidget>("PageControlLeft")->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chapters()->model()->rowCount() == 12; }));
    Settle();
    for (int chapter = 1; chapter < 8; ++chapter) {
        QTest::keyClick(Area(), Qt::Key_Down, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(StatusChapter(), headings[chapter]);
        EXPECT_EQ(Chapters()->currentIndex().data().toString(), headings[chapter]);
    }
}

TEST_F(ChaptersAndSearch, FindBarLightsMatchesStepsRoundTheBookAndCloses)
{
    TFrmFolvane& window = OpenChapterBook();
    EXPECT_TRUE(Bar()->isHidden());
    QTest::keyClick(Area(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Bar()->isVisible());
    EXPECT_TRUE(Edit()->hasFocus());

    // Typing finds the first match from the page being read.
    Search(Word);
    EXPECT_EQ(Count(), QStringLiteral("第 1 / 2 处"));
    EXPECT_EQ(window.CurPage(), 4);
    EXPECT_EQ(Lit(), QStringList { QStringLiteral("4:38:20-24") });
    EXPECT_TRUE(HighlightShows());

    QTest::keyClick(Edit(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Count(), QStringLiteral("第 2 / 2 处"));
    EXPECT_EQ(window.CurPage(), 8);
    EXPECT_EQ(Lit(), QStringList { QStringLiteral("8:10:20-24") });
    EXPECT_TRUE(HighlightShows());
    EXPECT_TRUE(Message().isEmpty());

    QTest::keyClick(Edit(), Qt::Key_F3);
    Settle();
    EXPECT_EQ(window.CurPage(), 4);
    EXPECT_EQ(Lit(), QStringList { QStringLiteral("4:38:20-24") });
    EXPECT_EQ(Message(), TFindBar::WrappedText(true));

    // The window's own Shift+F3, from the reading area, goes back round the start.
    QTest::keyClick(Area(), Qt::Key_F3, Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(window.CurPage(), 8);
    EXPECT_EQ(Message(), TFindBar::WrappedText(false));

    Search(QStringLiteral("没有这个词"));
    EXPECT_EQ(Count(), QStringLiteral("未找到"));
    EXPECT_EQ(Message(), QStringLiteral("未找到"));
    EXPECT_TRUE(Lit().isEmpty());
    EXPECT_EQ(window.CurPage(), 8);

    Search(Word);
    ASSERT_FALSE(Lit().isEmpty());
    QTest::keyClick(Edit(), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(Bar()->isHidden());
    EXPECT_TRUE(Lit().isEmpty());
    EXPECT_FALSE(HighlightShows());
    EXPECT_TRUE(Area()->hasFocus());
}

TEST_F(ChaptersAndSearch, AnotherBookDropsTheOldChaptersAndMatches)
{
    TFrmFolvane& window = OpenChapterBook();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chapters()->model()->rowCount() == 6; }));
    QTest::keyClick(Area(), Qt::Key_F, Qt::ControlModifier);
    Search(Word);
    ASSERT_FALSE(Lit().isEmpty());

    const QStringList hui = { QStringLiteral("第一回 甲"), QStringLiteral("第二回 乙"), QStringLiteral("第三回 丙"),
        QStringLiteral("第四回 丁"), QStringLiteral("第五回 戊"), QStringLiteral("第六回 己") };
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("回目.txt"), ChapterBook(hui)), false));
    Settle();
    EXPECT_TRUE(Bar()->isHidden());
    EXPECT_TRUE(Lit().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chapters()->model()->rowCount() == 6; }));
    EXPECT_EQ(ChapterRows().first(), QStringLiteral("第一回 甲@1"));

    // Ctrl+F searches the new book for the query left in the bar.
    QTest::keyClick(Area(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count() == QStringLiteral("第 1 / 2 处"); }));
    EXPECT_EQ(Lit(), QStringList { QStringLiteral("4:38:20-24") });
}

// Keys a list uses move in the chapter list that has the focus; the book stays.
TEST_F(ChaptersAndSearch, ListKeysMoveInTheChapterListNotTheBook)
{
    TFrmFolvane& window = OpenChapterBook();
    Find<QTabWidget>("PageControlLeft")->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chapters()->model()->rowCount() > 2; }));
    Chapters()->setFocus();
    Chapters()->setCurrentIndex(Chapters()->model()->index(0, 0));
    const int page = window.CurPage();
    QTest::keyClick(Chapters(), Qt::Key_End);
    EXPECT_EQ(CurrentChapterRow(), Chapters()->model()->rowCount() - 1);
    QTest::keyClick(Chapters(), Qt::Key_Home);
    EXPECT_EQ(CurrentChapterRow(), 0);
    EXPECT_EQ(window.CurPage(), page);
}

// While a conversion is on, a query in either script finds the text in
// either script: the book shows one, its file may hold the other.
TEST_F(ChaptersAndSearch, QueryInEitherScriptFindsWhileAConversionIsOn)
{
    OpenChapterBook();
    for (const char* conversion : { "M_FTJT", "M_JTFT" }) {
        Find<QAction>(conversion)->trigger();
        for (const QString& query : { QStringLiteral("学艺"), QStringLiteral("學藝") }) {
            Bar()->OpenBar();
            Search(query);
            EXPECT_EQ(Count(), QStringLiteral("第 1 / 1 处")) << conversion << ' ' << query.toStdString();
        }
    }
}

// A chapter clicked, or reached by Ctrl+Down and Ctrl+Up, shows its heading at
// the top of the reading area, also where it sits low on its page; the status
// bar names the chapter being read.
TEST_F(ChaptersAndSearch, ChapterHeadingComesToTheTopAndItsTitleShows)
{
    TFrmFolvane& window = OpenChapterBook();
    Find<QTabWidget>("PageControlLeft")->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chapters()->model()->rowCount() == Headings.size(); }));
    const auto headingRow = [&](int chapter) {
        // The heading's page and line, found in the pages themselves.
        for (int p = 0; p < int(window.Pages().size()); ++p)
            for (int i = 0; i < window.Pages()[size_t(p)].Lines.count(); ++i)
                if (FromGbk(window.Pages()[size_t(p)].Lines.at(i)) == Headings[chapter])
                    return std::pair { p, i };
        return std::pair { -1, -1 };
    };
    const auto headingTopInView = [&](int chapter) {
        const auto [page, line] = headingRow(chapter);
        const qint64 top = window.PageBox(page)->Top + PageTopMargin
            + qint64(line) * (window.LineFont(1).Height + window.Settings().Values().LineSpacing);
        return top - Area()->VertPosition();
    };
    const auto expectAtTop = [&](int chapter, const char* how) {
        Settle();
        const qint64 top = headingTopInView(chapter);
        EXPECT_GE(top, 0) << how << ' ' << chapter;
        EXPECT_LT(top, 3 * window.LineFont(1).Height) << how << ' ' << chapter;
        EXPECT_EQ(Find<TStatusPane>("RzStatusPaneChapter")->Caption().trimmed(), Headings[chapter]) << how;
    };
    for (const int chapter : { 3, 1, 5 }) {
        const QRect row = Chapters()->visualRect(Chapters()->model()->index(chapter, 0));
        QTest::mouseClick(Chapters()->viewport(), Qt::LeftButton, {}, row.center());
        expectAtTop(chapter, "click");
    }
    QTest::keyClick(Area(), Qt::Key_Up, Qt::ControlModifier);
    expectAtTop(4, "Ctrl+Up");
    QTest::keyClick(Area(), Qt::Key_Down, Qt::ControlModifier);
    expectAtTop(5, "Ctrl+Down");
}

// A reader's correction of the list (a row hidden, a rule of their own) is
// kept for the book and is what the tab shows when the book opens again.
TEST_F(ChaptersAndSearch, CorrectionsOfTheListAreKeptForTheBook)
{
    TFrmFolvane& window = Start();
    const QString book = WriteBook(QStringLiteral("章节.txt"), ChapterBook(Headings));
    ASSERT_TRUE(OpenBook(window, book));
    Find<QTabWidget>("PageControlLeft")->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chapters()->model()->rowCount() == 6; }));
    Settle();

    const QModelIndex second = Chapters()->model()->index(1, 0);
    emit Chapters()->customContextMenuRequested(Chapters()->visualRect(second).center());
    Find<QAction>("PM_ChapterHide")->trigger();
    Find<QMenu>("PopupMenuChapterRow")->close();
    EXPECT_EQ(ChapterRows().size(), 5);
    EXPECT_FALSE(ChapterRows().join(u' ').contains(QStringLiteral("第二章")));
    EXPECT_FALSE(ReadFile(QStringLiteral("Data/Chapters.dat")).isEmpty());

    FPatternAnswers.push_back(QStringLiteral("^第[一三五]章"));
    Find<QAction>("PM_ChapterPattern")->trigger();
    const QStringList own
        = { QStringLiteral("第一章 出山@1"), QStringLiteral("第三章 拜师@4"), QStringLiteral("第五章 出师@7") };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ChapterRows() == own; }));
    EXPECT_EQ(FLog.Patterns, QStringList { QString() });

    CloseWindow();
    TFrmFolvane& again = Start();
    ASSERT_TRUE(OpenBook(again, book));
    Find<QTabWidget>("PageControlLeft")->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ChapterRows() == own; }));
    EXPECT_EQ(Find<QAction>("PM_ChapterRule1")->text(), QStringLiteral("自定义：^第[一三五]章（3）"));
    EXPECT_TRUE(Find<QAction>("PM_ChapterRule1")->isChecked());

    // The list found comes back, still without the hidden row, then whole.
    Find<QAction>("PM_ChapterRule0")->trigger();
    EXPECT_EQ(ChapterRows().size(), 5);
    Find<QAction>("PM_ChapterShowHidden")->trigger();
    EXPECT_EQ(ChapterRows().size(), 6);
    FPatternAnswers.push_back(std::nullopt);
    Find<QAction>("PM_ChapterPattern")->trigger();
    EXPECT_EQ(FLog.Patterns.last(), QStringLiteral("^第[一三五]章"));
    EXPECT_EQ(ChapterRows().size(), 6);
}

// Volumes hold their chapters; the chapter being read is current inside its
// volume, and a chapter clicked there is gone to.
TEST_F(ChaptersAndSearch, VolumesHoldTheirChapters)
{
    TFrmFolvane& window = Start();
    const QStringList headings = { QStringLiteral("第一卷 山中"), QStringLiteral("第一章 出山"),
        QStringLiteral("第二章 下山"), QStringLiteral("第三章 拜师"), QStringLiteral("第二卷 江湖"),
        QStringLiteral("第四章 学艺"), QStringLiteral("第五章 出师"), QStringLiteral("第六章 归来") };
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("分卷.txt"), ChapterBook(headings)), false));
    Find<QTabWidget>("PageControlLeft")->setCurrentIndex(1);
    QAbstractItemModel* model = Chapters()->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 2; }));
    Settle();
    const QModelIndex second = model->index(1, 0);
    EXPECT_EQ(second.data().toString(), QStringLiteral("第二卷 江湖"));
    ASSERT_EQ(model->rowCount(second), 3);
    EXPECT_EQ(model->index(0, 0, model->index(0, 0)).data().toString(), QStringLiteral("第一章 出山"));

    const QModelIndex fifth = model->index(1, 0, second);
    QTest::mouseClick(Chapters()->viewport(), Qt::LeftButton, {}, Chapters()->visualRect(fifth).center());
    Settle();
    EXPECT_EQ(Chapters()->currentIndex().data().toString(), QStringLiteral("第五章 出师"));
    EXPECT_GE(window.CurPage(), fifth.siblingAtColumn(1).data().toInt());
}

// The tab says so while the list is looked for, and when a book has none.
TEST_F(ChaptersAndSearch, TheTabSaysWhenABookHasNoChapters)
{
    TFrmFolvane& window = Start();
    Find<QTabWidget>("PageControlLeft")->setCurrentIndex(1);
    auto* state = Find<QLabel>("LabelChapterState");
    EXPECT_FALSE(state->isVisible());

    // Prose that mentions chapters without having any.
    QString prose;
    for (int i = 0; i < 200; ++i)
        prose += QStringLiteral("　　他说第三章写完了，可第三章讲的是什么，谁也说不清。") + ReaderFixture::FullLine()
            + u'\n';
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("散文.txt"), prose)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->text() == QStringLiteral("无章节"); }));
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(Chapters()->model()->rowCount(), 0);

    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("章节.txt"), ChapterBook(Headings))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chapters()->model()->rowCount() == 6; }));
    EXPECT_FALSE(state->isVisible());
}

// A correction another machine made arrives by sync while the book is open:
// the tab shows it at once.
TEST_F(ChaptersAndSearch, ACorrectionArrivingBySyncIsShown)
{
    TFrmFolvane& window = OpenChapterBook();
    Find<QTabWidget>("PageControlLeft")->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chapters()->model()->rowCount() == 6; }));
    const QString key = window.Document().FileKey();
    ASSERT_TRUE(StoreChapterChoice(
        StatePath(QStringLiteral("Data/Chapters.dat")), key, { TChapterBookChoice::TMode::None, {}, {}, {} }));
    emit Find<TSyncController>("SyncController")->BookUpdated(key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Chapters()->model()->rowCount() == 0; }));
    EXPECT_EQ(Find<QLabel>("LabelChapterState")->text(), QStringLiteral("无章节"));
}
