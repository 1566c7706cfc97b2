// Reading aloud from the window, through a speaker that only records: F5
// reads from the line at the middle of the view, the sentence read is lit on
// the page as it is drawn, the view and the reading point follow, Esc stops.

#include "Corpus.h"
#include "ReaderFixture.h"
#include "ScreenCheck.h"
#include "speech_tests/FakeSpeaker.h"

#include "common/Gbk.h"

#include <QAction>

class ReadAloud : public ReaderFixture
{
protected:
    TFrmFolvane& OpenNovel()
    {
        QString text = QString::fromUtf8(CorpusText(QStringLiteral("红岩")));
        EXPECT_FALSE(text.isEmpty()) << "the corpus cannot be read";
        text.truncate(40'000);
        FPath = WriteBook(QStringLiteral("红岩.txt"), text);
        TFrmFolvane& window = Start();
        window.SetSpeakerForTesting(&FSpeaker, &FClock);
        EXPECT_TRUE(OpenBook(window, FPath));
        Settle();
        return window;
    }
    TPageView* Area() { return Find<TPageView>("ScrollBoxPages"); }

    TFakeSpeaker FSpeaker;
    TFakeSleepClock FClock;
    QString FPath;
};

TEST_F(ReadAloud, F5ReadsFromTheMiddleLineLightsTheSentenceFollowsAndEscStops)
{
    TFrmFolvane& window = OpenNovel();
    window.GoToLine(2, 20);
    Settle();
    const int page = window.CurPage();
    QTest::keyClick(Area(), Qt::Key_F5);
    ASSERT_TRUE(window.IsReadingAloud());
    EXPECT_TRUE(Find<QAction>("M_ReadAloud")->isChecked());
    ASSERT_EQ(FSpeaker.Said.size(), 1);
    // The sentence said is lit on the page being read, and the page on screen shows it.
    const std::vector<TLineHighlight>& lit = window.Document().Highlights();
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(lit.front().Page, page - 1);
    const TOnePage& shown = window.Pages()[size_t(lit.front().Page)];
    const QString litText
        = FromGbk(shown.Lines.at(lit.front().Line).sliced(lit.front().Start, lit.front().End - lit.front().Start));
    EXPECT_TRUE(FSpeaker.Said.front().contains(litText.trimmed().left(2))) << FSpeaker.Said.front().toStdString();
    EXPECT_EQ(CompareReadingArea(window, { FPath }), "");

    // Sentence after sentence, the reader reaches the next pages and the view follows.
    for (int i = 0; i < 200 && window.CurPage() <= page + 1; ++i)
        FSpeaker.FinishSaying();
    Settle();
    EXPECT_GT(window.CurPage(), page + 1);
    const int shownPage = Area()->PageAt(QPoint(Area()->ClientWidth() / 2, Area()->ClientHeight() / 2));
    EXPECT_EQ(shownPage + 1, window.CurPage());
    // Nothing is read twice.
    EXPECT_EQ(FSpeaker.Said.removeDuplicates(), 0);

    QTest::keyClick(Area(), Qt::Key_Escape);
    EXPECT_FALSE(window.IsReadingAloud());
    EXPECT_FALSE(Find<QAction>("M_ReadAloud")->isChecked());
    EXPECT_TRUE(window.Document().Highlights().empty());
}

// Without an engine that reads Chinese the menu item says what to install.
TEST_F(ReadAloud, WithoutAnEngineTheReaderIsToldWhatToInstall)
{
    TFrmFolvane& window = OpenNovel();
    FSpeaker.FReady = { false, QStringLiteral("请安装 speech-dispatcher espeak-ng"), false };
    Find<QAction>("M_ReadAloud")->trigger();
    EXPECT_FALSE(window.IsReadingAloud());
    EXPECT_FALSE(Find<QAction>("M_ReadAloud")->isChecked());
    ASSERT_EQ(FLog.Notices.size(), 1u);
    EXPECT_TRUE(FLog.Notices.front().contains(QStringLiteral("espeak-ng")));
}
