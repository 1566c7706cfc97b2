// Choosing a book's encoding by hand: the book is decoded again at once, the
// place is kept, and the choice is remembered for that book only.

#include "Corpus.h"
#include "ReaderFixture.h"

#include "app/StatusPane.h"
#include "common/Gbk.h"

#include <QAction>

class EncodingMenu : public ReaderFixture
{
protected:
    QString EncodingPane() { return Find<TStatusPane>("RzStatusPane3")->Caption(); }
    QAction* Item(const char* name) { return Find<QAction>(name); }
    // Chooses from the menu and waits for the book to be read again.
    void Choose(const char* name)
    {
        Item(name)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !FWindow->IsReading(); }, 60'000));
    }
    QString FirstLine() { return FromGbk(FWindow->Pages()[0].Lines.at(0)); }
};

TEST_F(EncodingMenu, ChosenEncodingDecodesAgainAndIsRememberedPerBook)
{
    // Too short for the detector to call it Big5: it reads as GBK.
    const QString big5 = WriteFile(QStringLiteral("b.txt"), "\xA4\x54\xB0\xEA\xBA\x74\xB8\x71\r\n");
    const QString other = WriteFile(QStringLiteral("c.txt"), "\xB0\xEA\xBA\x74\r\n");
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, big5, false));
    EXPECT_EQ(EncodingPane(), QStringLiteral(" ANSI编码 "));
    EXPECT_TRUE(Item("M_EncodingAuto")->isChecked());

    Choose("M_EncodingBig5");
    EXPECT_EQ(FirstLine(), QStringLiteral("三國演義"));
    EXPECT_EQ(EncodingPane(), QStringLiteral(" Big5编码 "));
    EXPECT_TRUE(Item("M_EncodingBig5")->isChecked());
    EXPECT_FALSE(Item("M_EncodingAuto")->isChecked());

    // Another book is detected afresh.
    ASSERT_TRUE(OpenBook(window, other, false));
    EXPECT_EQ(EncodingPane(), QStringLiteral(" ANSI编码 "));
    EXPECT_TRUE(Item("M_EncodingAuto")->isChecked());
    CloseWindow();

    Start();
    ASSERT_TRUE(OpenBook(*FWindow, big5, false));
    EXPECT_EQ(FirstLine(), QStringLiteral("三國演義"));
    EXPECT_TRUE(Item("M_EncodingBig5")->isChecked());

    // Automatic detection forgets the choice.
    Choose("M_EncodingAuto");
    EXPECT_EQ(EncodingPane(), QStringLiteral(" ANSI编码 "));
    CloseWindow();
    EXPECT_FALSE(ReadFile(QStringLiteral("Data/Encoding.dat")).contains("Big5"));
}

TEST_F(EncodingMenu, ChoosingKeepsThePlace)
{
    const QString path = WriteBook(QStringLiteral("a.txt"), RepeatedLines(400));
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, path, false));
    window.GoToPage(6);
    Settle();
    ASSERT_EQ(window.CurPage(), 7);
    // GB18030 holds every GBK byte pair: the same text, the same pages.
    Choose("M_EncodingGB18030");
    Settle();
    EXPECT_EQ(window.CurPage(), 7);
    EXPECT_EQ(EncodingPane(), QStringLiteral(" GB18030编码 "));
    EXPECT_EQ(window.Pages().size(), 10u);
}

// A real book with two marks and a reading point, read as Big5 and detected
// again from the menu: the reader is back on the same page and line, and the
// bookmark file's line for the book is what it was, byte for byte.
TEST_F(EncodingMenu, RoundTripThroughBig5KeepsTheRecordByteForByte)
{
    QString text = QString::fromUtf8(CorpusText(QStringLiteral("红岩")));
    ASSERT_FALSE(text.isEmpty()) << "the corpus book cannot be read";
    text.truncate(300'000);
    const QString path = WriteBook(QStringLiteral("红岩.txt"), text);
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, path, false));
    for (const int page : { 50, 120 }) {
        window.GoToPage(page);
        FConfirmAnswers.push_back(true);
        Item("M_SetMark")->trigger();
    }
    window.GoToLine(53, 12);
    Settle();
    CloseWindow();
    const QByteArray stored = ReadFile(QStringLiteral("Data/Mark.dat"));
    ASSERT_TRUE(stored.contains("|") && stored.contains("^")) << stored.constData();

    TFrmFolvane& again = Start();
    ASSERT_TRUE(OpenBook(again, path, false));
    Settle();
    const int page = again.CurPage();
    EXPECT_EQ(page, 54);
    Choose("M_EncodingBig5");
    Choose("M_EncodingAuto");
    Settle();
    EXPECT_EQ(again.CurPage(), page);
    EXPECT_EQ(again.Document().MarkedPages(), (std::vector<int> { 50, 120 }));
    CloseWindow();
    EXPECT_EQ(ReadFile(QStringLiteral("Data/Mark.dat")), stored);
}
