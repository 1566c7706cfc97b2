// The options dialog's OK applies every setting at once and saves it; Cancel
// changes nothing. The dialog itself is driven in its own tests; here the
// prompter answers as a user would have filled it in.

#include "ReaderFixture.h"

#include "app/view/PageView.h"

#include <QAction>
#include <QFile>
#include <QMenu>

// Edit queues a settings change as the options prompter's answer and then triggers the Options
// menu. Shot settles pending work before grabbing the page area.
class Options : public ReaderFixture
{
protected:
    TPageView* Area() { return Find<TPageView>("ScrollBoxPages"); }
    void Edit(std::function<void(TSettings&)> edit)
    {
        FOptionsAnswers.push_back(std::move(edit));
        Find<QAction>("M_Options")->trigger();
    }
    QImage Shot()
    {
        Settle();
        return Area()->viewport()->grab().toImage();
    }
};

TEST_F(Options, LoweringAHistorySizeTrimsListAndMenuRaisingKeepsThem)
{
    // There are eight CRLF history lines. Lowering the count to 5 keeps the first five, and
    // raising it to 30 does not bring back the removed ones, though the new count is saved.
    QByteArray files;
    for (int i = 1; i <= 8; ++i)
        files += QStringLiteral("/books/%1.txt\r\n").arg(i).toUtf8();
    WriteFile(QStringLiteral("Files.his"), files);
    TFrmFolvane& window = Start();
    ASSERT_EQ(window.FileHistory().size(), 8);

    Edit([](TSettings& s) { s.HisFileCount = 5; });
    EXPECT_EQ(window.FileHistory().size(), 5);
    EXPECT_EQ(MenuCaptions(Find<QMenu>("M_HisFile")).size(), 5);
    EXPECT_EQ(window.FileHistory().first(), QStringLiteral("/books/1.txt"));

    Edit([](TSettings& s) { s.HisFileCount = 30; });
    EXPECT_EQ(window.FileHistory().size(), 5);
    EXPECT_TRUE(ReadFile(QStringLiteral("Options.ini")).contains("HisFileCount=30\r\n"));
}

TEST_F(Options, ColoursMarkSymbolAndSmoothTextShowAtOnceAndAreSaved)
{
    // The mark picture is copied in before start, and a bookmark is set on page 0 with the confirm
    // prompt answered yes, so a mark can show in the page.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILL_SHIPPED_PICTURES "/Mark.bmp"), StatePath(QStringLiteral("Mark.bmp"))));
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("a.txt"), RepeatedLines(100)), false));
    window.GoToPage(0);
    FConfirmAnswers.push_back(true);
    Find<QAction>("M_SetMark")->trigger();
    const QImage before = Shot();

    Edit([](TSettings& s) { s.ViewerColor = 0x0000FF; }); // red, as 0x00BBGGRR
    const QImage red = Shot();
    // Pixel 2,2 lies in the viewer colour. Red, 0x0000FF, is saved as decimal 255.
    EXPECT_EQ(QColor(red.pixel(2, 2)), QColor(255, 0, 0));
    EXPECT_TRUE(ReadFile(QStringLiteral("Options.ini")).contains("Color=255\r\n"));

    Edit([](TSettings& s) { s.ShowMarkInPage = false; });
    // Hiding the mark and then turning off smooth text each change the picture.
    const QImage withoutMark = Shot();
    EXPECT_NE(withoutMark, red);
    Edit([](TSettings& s) { s.SmoothFont = false; });
    EXPECT_NE(Shot(), withoutMark);
    EXPECT_NE(before, red);
}

TEST_F(Options, PicturePaperOnAndOffKeepsThePictureName)
{
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("a.txt"), RepeatedLines(100)), false));
    const QImage plain = Shot();
    // The shipped pictures of the program folder.
    QDir().mkpath(StatePath(QStringLiteral("PagePic")));
    const QString picture = QStringLiteral("WarmGrain.bmp");
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(QUILL_SHIPPED_PICTURES "/PagePic/") + picture, StatePath(QStringLiteral("PagePic/")) + picture));

    Edit([&](TSettings& s) {
        s.UseBg = true;
        s.BgFile = picture;
    });
    const QImage papered = Shot();
    EXPECT_NE(papered, plain);
    EXPECT_TRUE(window.Settings().Values().UseBg);

    // Turning the paper off restores the plain picture but keeps the picture name, both in the
    // settings and in Options.ini.
    Edit([](TSettings& s) { s.UseBg = false; });
    EXPECT_EQ(Shot(), plain);
    EXPECT_EQ(window.Settings().Values().BgFile, picture);
    EXPECT_TRUE(ReadFile(QStringLiteral("Options.ini")).contains("BgFile=WarmGrain.bmp\r\n"));

    // A picture that is gone switches the paper back to plain, and the setting says so.
    Edit([](TSettings& s) {
        s.UseBg = true;
        s.BgFile = QStringLiteral("gone.bmp");
    });
    EXPECT_FALSE(window.Settings().Values().UseBg);
    EXPECT_EQ(Shot(), plain);
}

TEST_F(Options, CancelLeavesPagesAndFileUntouched)
{
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, WriteBook(QStringLiteral("a.txt"), RepeatedLines(100)), false));
    // The first Edit gives a saved baseline with a changed page colour. The file bytes and the
    // view are then compared after a trigger with nothing queued.
    Edit([](TSettings& s) { s.PageColor = 0x00FFFF; });
    const QByteArray saved = ReadFile(QStringLiteral("Options.ini"));
    const QImage shown = Shot();
    Find<QAction>("M_Options")->trigger(); // no answer: Cancel
    EXPECT_EQ(ReadFile(QStringLiteral("Options.ini")), saved);
    EXPECT_EQ(Shot(), shown);
}
