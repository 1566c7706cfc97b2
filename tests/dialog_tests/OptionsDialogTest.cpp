/*
 * These tests cover the options dialog, which edits a TSettings held by the fixture. It uses a
 * fake prompter for error messages and colour answers, and a fake speaker for the speech tab.
 * SetUp fills a PagePic folder with good, oddly named, hidden, broken, non-picture and folder
 * entries, which the picture list must sort out. Open builds a fresh dialog on the temporary
 * folder, fills its controls from Settings and shows it. OK writes the controls back into that
 * same Settings; Cancel and Esc leave it untouched. Controls are found by object name.
 */
#include "dialogs/UnitOptions.h"

#include "app/view/PagePublicMsg.h"
#include "dialogs/SpeechTab.h"
#include "tests/gui_tests/FakePrompter.h"
#include "tests/speech_tests/FakeSpeaker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// 4 x 2 pixels: red, green, blue, white over four greys, so tiling shows at a glance.
QImage TilePicture()
{
    // The bottom row is grey 0, 40, 80 and 120, so each of the eight pixels differs from the
    // others, and a tiling error shows in any sampled pixel.
    QImage image(4, 2, QImage::Format_RGB32);
    const QRgb top[] = { qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255) };
    for (int x = 0; x < 4; ++x) {
        image.setPixel(x, 0, top[x]);
        image.setPixel(x, 1, qRgb(40 * x, 40 * x, 40 * x));
    }
    return image;
}

class OptionsDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        const QDir pictures(Dir.filePath(QStringLiteral("PagePic")));
        ASSERT_TRUE(pictures.mkpath(QStringLiteral(".")));
        ASSERT_TRUE(TilePicture().save(pictures.filePath(QStringLiteral("Warm.bmp")), "BMP"));
        // The same picture under other names: an upper-case extension, which must be listed, and a
        // leading dot, which marks a hidden file that must not be.
        ASSERT_TRUE(TilePicture().save(pictures.filePath(QStringLiteral("UPPER.BMP")), "BMP"));
        ASSERT_TRUE(TilePicture().save(pictures.filePath(QStringLiteral(".Hidden.bmp")), "BMP"));
        // The bytes begin like a bitmap but cannot be decoded, so the file is listed by name yet
        // fails when it is loaded.
        WriteFile(pictures.filePath(QStringLiteral("Broken.bmp")), "BM this is no picture at all");
        WriteFile(pictures.filePath(QStringLiteral("notes.txt")), "text");
        // A folder whose name ends in .bmp, which must not be listed as a picture.
        ASSERT_TRUE(pictures.mkpath(QStringLiteral("Folder.bmp")));
    }

    // A failed ASSERT in this static void helper only returns from the helper, so SetUp continues.
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Assigning a new dialog destroys the previous one, so a loop can call Open once per case.
    // Fill must run before show so that the controls hold Settings.
    TFrmOptions& Open()
    {
        Dialog = std::make_unique<TFrmOptions>(Settings, Prompter, Dir.path(), nullptr, nullptr, &Speaker);
        Dialog->Fill();
        Dialog->show();
        return *Dialog;
    }

    // EXPECT rather than ASSERT lets the test go on and report every missing name.
    template <typename T> T* Find(const char* name)
    {
        T* widget = Dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void Click(const char* name) { QTest::mouseClick(Find<QWidget>(name), Qt::LeftButton); }
    void ClickCheckBox(const char* name)
    {
        QCheckBox* box = Find<QCheckBox>(name);
        // The click lands near the left edge, on the indicator, where it always toggles the box.
        // The centre of a wide check box can lie past its caption.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // With no pixmap set, this gives a null image, which is how the tests see an empty preview.
    QImage Preview() { return Find<QLabel>("Image1")->pixmap().toImage(); }
    QColor SwatchColor(const char* name) { return Find<QFrame>(name)->palette().color(QPalette::Window); }
    // Chooses a listed picture: the same change of the current row as a pick from the drop-down list.
    void ChoosePicture(const QString& name)
    {
        // The list is disabled while the background is off, so a test must tick the background box
        // before choosing.
        QComboBox* combo = Find<QComboBox>("RzComboBox1");
        ASSERT_TRUE(combo->isEnabled());
        const int row = combo->findText(name);
        ASSERT_GE(row, 0) << name.toStdString();
        // Setting the index fires the same change handler as a pick from the drop-down list, which
        // loads the preview or reports an error.
        combo->setCurrentIndex(row);
    }

    QTemporaryDir Dir;
    TSettings Settings;
    TPrompterLog Log;
    TFakePrompter Prompter { &Log };
    // Colour-picker answers, used in order. When ColorAnswers is left unset, the fake picker
    // answers "cancelled".
    std::deque<std::optional<QColor>> Colors;
    TFakeSpeaker Speaker;
    std::unique_ptr<TFrmOptions> Dialog;
};

TEST_F(OptionsDialogTest, OpensOnTheGeneralTabWithEveryCaption)
{
    Open();
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("设置"));
    const QTabWidget* tabs = Find<QTabWidget>("RzPageControl1");
    // At least six tabs: the four named below plus the sync and speech tabs.
    ASSERT_GE(tabs->count(), 6);
    const QStringList captions
        = { QStringLiteral("常规"), QStringLiteral("纸张"), QStringLiteral("阅读器"), QStringLiteral("历史记录") };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->tabText(i), captions[i]);
    // Tabs of our own follow the four.
    EXPECT_EQ(tabs->tabText(tabs->indexOf(Find<QWidget>("TabSheetSync"))), QStringLiteral("同步"));
    EXPECT_EQ(tabs->tabText(tabs->indexOf(Find<QWidget>("TabSheetSpeech"))), QStringLiteral("朗读"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(Find<QPushButton>("RzButton1")->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(Find<QPushButton>("RzButton2")->text(), QStringLiteral("取消(&C)"));
    // OK must not be the default button.
    EXPECT_FALSE(Find<QPushButton>("RzButton1")->isDefault());
    EXPECT_EQ(Dialog->font().family(), QStringLiteral("宋体"));
}

TEST_F(OptionsDialogTest, HistoryCountsOutsideTheRangeAreHeldAtTheNearerBound)
{
    struct TCase {
        int Stored;
        int Shown;
    } const cases[] = { { 3, 5 }, { 50, 30 }, { 5, 5 }, { 30, 30 }, { 12, 12 }, { -7, 5 } };
    for (const TCase& c : cases) {
        Settings.HisFileCount = c.Stored;
        Settings.HisFolderCount = c.Stored;
        Open();
        EXPECT_EQ(Find<QSpinBox>("RzSpinEdit1")->value(), c.Shown) << c.Stored;
        EXPECT_EQ(Find<QSpinBox>("RzSpinEdit2")->value(), c.Shown) << c.Stored;
        // OK saves the clamped value, not the stored out-of-range one.
        Click("RzButton1");
        EXPECT_EQ(Dialog->result(), QDialog::Accepted);
        EXPECT_EQ(Settings.HisFileCount, c.Shown) << c.Stored;
        EXPECT_EQ(Settings.HisFolderCount, c.Shown) << c.Stored;
    }
}

TEST_F(OptionsDialogTest, HistoryCountBoxesOfferExactlyTheRangeTheStoreKeeps)
{
    Open();
    for (const char* name : { "RzSpinEdit1", "RzSpinEdit2" }) {
        const QSpinBox* spin = Find<QSpinBox>(name);
        // The spin boxes use the same range constant as the store, so neither side can offer a
        // value the other would change.
        EXPECT_EQ(spin->minimum(), HistoryCountRange.Min) << name;
        EXPECT_EQ(spin->maximum(), HistoryCountRange.Max) << name;
    }
}

// A typed count outside the range is never saved unseen: OK first shows the
// corrected number in its box and keeps the dialog open; OK again saves it.
TEST_F(OptionsDialogTest, TypedHistoryCountOutsideTheRangeIsCorrectedVisiblyBeforeItIsSaved)
{
    struct TCase {
        const char* Box;
        const char* Typed;
        bool ByMouse; // a mouse click takes the focus first; a key press of OK leaves it in the box
        int Shown; // in the box after the first OK
        bool Held; // the first OK showed a correction instead of saving
    } const cases[] = {
        { "RzSpinEdit1", "3", true, 5, true },
        { "RzSpinEdit1", "3", false, 5, true },
        { "RzSpinEdit2", "0", true, 5, true },
        { "RzSpinEdit2", "1", false, 5, true },
        // "99" cannot be typed: the second 9 is refused, 9 is in the range.
        { "RzSpinEdit1", "99", true, 9, false },
        { "RzSpinEdit2", "25", true, 25, false },
        { "RzSpinEdit1", "30", false, 30, false },
    };
    for (const TCase& c : cases) {
        const std::string at = std::string(c.Box) + " typed " + c.Typed + (c.ByMouse ? " by mouse" : " by key");
        // Settings is reset for each case, so a count saved by an earlier case cannot hide a wrong
        // result.
        Settings = TSettings {};
        const int before = Settings.HisFileCount;
        Open();
        // Active, so the focus moves as the user sees it.
        Dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Dialog.get())) << at;
        // Index 3 is the history tab, whose caption is checked in the first test. This makes the
        // spin box visible and able to take focus.
        Find<QTabWidget>("RzPageControl1")->setCurrentIndex(3);
        QSpinBox* spin = Find<QSpinBox>(c.Box);
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QLatin1String(c.Typed));
        // A mouse click moves the focus to OK before the click takes effect. click() leaves the
        // focus in the spin box, so the correction must work whether or not the box has lost
        // focus.
        const auto pressOk = [&] {
            if (c.ByMouse)
                Click("RzButton1");
            else
                Find<QPushButton>("RzButton1")->click(); // as its shortcut Alt+O does
        };
        pressOk();
        EXPECT_EQ(spin->value(), c.Shown) << at;
        EXPECT_EQ(spin->text(), QString::number(c.Shown)) << at;
        // On a held case the first OK leaves the dialog open and unaccepted. It puts the focus
        // back in the box with all its text selected and saves nothing; only the second OK saves.
        if (c.Held) {
            EXPECT_TRUE(Dialog->isVisible()) << at;
            EXPECT_NE(Dialog->result(), QDialog::Accepted) << at;
            EXPECT_TRUE(spin->hasFocus()) << at;
            EXPECT_EQ(spin->findChild<QLineEdit*>()->selectedText(), spin->text()) << at;
            EXPECT_EQ(Settings.HisFileCount, before) << at;
            EXPECT_EQ(Settings.HisFolderCount, before) << at;
            pressOk();
        }
        EXPECT_EQ(Dialog->result(), QDialog::Accepted) << at;
        // RzSpinEdit1 is the file count and RzSpinEdit2 is the folder count.
        const int stored
            = QLatin1String(c.Box) == QLatin1String("RzSpinEdit1") ? Settings.HisFileCount : Settings.HisFolderCount;
        EXPECT_EQ(stored, c.Shown) << at;
    }
}

TEST_F(OptionsDialogTest, PictureListHoldsTheVisibleBmpFilesOnly)
{
    Open();
    const QComboBox* combo = Find<QComboBox>("RzComboBox1");
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names << combo->itemText(i);
    // The names are sorted before comparing, so the test does not depend on the list's order.
    names.sort();
    EXPECT_EQ(
        names, QStringList({ QStringLiteral("Broken.bmp"), QStringLiteral("UPPER.BMP"), QStringLiteral("Warm.bmp") }));
    // Nothing is selected when no stored picture is matched. The list is disabled because the
    // background box starts unticked, as the next test's tick shows.
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_FALSE(combo->isEnabled());
}

TEST_F(OptionsDialogTest, MissingPictureFolderGivesAnEmptyListAndOkSwitchesTheBackgroundOff)
{
    ASSERT_TRUE(QDir(Dir.filePath(QStringLiteral("PagePic"))).removeRecursively());
    Open();
    EXPECT_EQ(Find<QComboBox>("RzComboBox1")->count(), 0);
    // Ticking the box with an empty list selects no picture, so OK leaves the background off and
    // the name empty, with no error.
    ClickCheckBox("RzCheckBox1");
    ASSERT_TRUE(Find<QCheckBox>("RzCheckBox1")->isChecked());
    Click("RzButton1");
    EXPECT_FALSE(Settings.UseBg);
    EXPECT_TRUE(Settings.BgFile.isEmpty());
    EXPECT_TRUE(Log.Errors.isEmpty());
}

TEST_F(OptionsDialogTest, StoredPictureNoLongerInTheFolderIsNotSelected)
{
    // The stored name is no longer in the folder, so nothing is selected, no preview is shown, and
    // OK turns the background off and clears the name.
    Settings.UseBg = true;
    Settings.BgFile = QStringLiteral("Gone.bmp");
    Open();
    EXPECT_EQ(Find<QComboBox>("RzComboBox1")->currentIndex(), -1);
    EXPECT_TRUE(Preview().isNull());
    Click("RzButton1");
    EXPECT_FALSE(Settings.UseBg);
    EXPECT_TRUE(Settings.BgFile.isEmpty());
}

TEST_F(OptionsDialogTest, BackgroundOffWithAValidPicturePreviewsItWithTheListDisabled)
{
    Settings.UseBg = false;
    Settings.BgFile = QStringLiteral("warm.BMP"); // matched without regard to case
    Open();
    QComboBox* combo = Find<QComboBox>("RzComboBox1");
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_EQ(combo->currentText(), QStringLiteral("Warm.bmp"));
    const QImage preview = Preview();
    // The preview is always 215 by 65, whatever the picture's size.
    ASSERT_EQ(preview.size(), QSize(215, 65));
    // Tiled from the top-left corner.
    const QImage tile = TilePicture();
    // Each preview pixel must equal the tile pixel at (x mod 4, y mod 2). For example, (6,1) maps
    // to tile (2,1), grey 80; (213,0) maps to (1,0), green; and (214,64) maps to (2,0), blue.
    for (const QPoint p : { QPoint(0, 0), QPoint(1, 0), QPoint(4, 0), QPoint(6, 1), QPoint(214, 64), QPoint(213, 0) })
        EXPECT_EQ(preview.pixel(p), tile.pixel(p.x() % 4, p.y() % 2)) << p.x() << "," << p.y();

    ClickCheckBox("RzCheckBox1");
    EXPECT_TRUE(combo->isEnabled());
    // Ticking the box enables the list but leaves the preview as it was.
    EXPECT_EQ(Preview(), preview);
    Click("RzButton1");
    EXPECT_TRUE(Settings.UseBg);
    // OK saves the name as the folder spells it, not the stored "warm.BMP".
    EXPECT_EQ(Settings.BgFile, QStringLiteral("Warm.bmp"));
}

TEST_F(OptionsDialogTest, UntickingTheBackgroundClearsThePreviewAndKeepsThePictureName)
{
    Settings.UseBg = true;
    Settings.BgFile = QStringLiteral("Warm.bmp");
    Open();
    ASSERT_FALSE(Preview().isNull());
    ClickCheckBox("RzCheckBox1");
    EXPECT_TRUE(Preview().isNull());
    EXPECT_FALSE(Find<QComboBox>("RzComboBox1")->isEnabled());
    Click("RzButton1");
    EXPECT_FALSE(Settings.UseBg);
    // Unticking keeps the chosen name, so ticking the box again later can restore the same
    // picture.
    EXPECT_EQ(Settings.BgFile, QStringLiteral("Warm.bmp"));
}

TEST_F(OptionsDialogTest, OkWritesEveryControlBack)
{
    Prompter.ColorAnswers = &Colors;
    // The answers are used in order: the first for the page swatch RzPanel1, the second for the
    // viewer swatch RzPanel3.
    Colors = { QColor(10, 20, 30), QColor(200, 210, 220) };
    Open();
    // Ticking each of these six boxes flips its default. The four reading options end false and
    // both clear-history flags end true.
    for (const char* box : { "RzCheckBox2", "RzCheckBox3", "RzCheckBox4", "RzCheckBox7", "RzCheckBox5", "RzCheckBox6" })
        ClickCheckBox(box);
    Click("RzPanel1");
    Click("RzPanel3");
    EXPECT_EQ(SwatchColor("RzPanel1"), QColor(10, 20, 30));
    EXPECT_EQ(SwatchColor("RzPanel3"), QColor(200, 210, 220));
    ClickCheckBox("RzCheckBox1");
    ChoosePicture(QStringLiteral("UPPER.BMP"));
    EXPECT_FALSE(Preview().isNull());

    const TSettings before = Settings;
    Click("RzButton1");
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(Settings.AutoLocation);
    EXPECT_FALSE(Settings.AutoOpenNext);
    EXPECT_FALSE(Settings.SmoothFont);
    EXPECT_FALSE(Settings.ShowMarkInPage);
    EXPECT_TRUE(Settings.ClearFileHis);
    EXPECT_TRUE(Settings.ClearFolderHis);
    // Colours are stored as colour references converted from RGB, not as QColor.
    EXPECT_EQ(Settings.PageColor, ColorRefFromRgb(qRgb(10, 20, 30)));
    EXPECT_EQ(Settings.ViewerColor, ColorRefFromRgb(qRgb(200, 210, 220)));
    EXPECT_TRUE(Settings.UseBg);
    EXPECT_EQ(Settings.BgFile, QStringLiteral("UPPER.BMP"));
    // What the dialog does not edit stays as it was.
    EXPECT_EQ(Settings.LineSpacing, before.LineSpacing);
    EXPECT_EQ(Settings.ScrollSpeed, before.ScrollSpeed);
    EXPECT_EQ(Settings.TextFont.Name, before.TextFont.Name);
}

TEST_F(OptionsDialogTest, CancelChangesNothing)
{
    Prompter.ColorAnswers = &Colors;
    // "Esc" names no widget: the branch below presses the Escape key instead of clicking.
    for (const char* button : { "RzButton2", "Esc" }) {
        Settings = TSettings();
        Settings.HisFileCount = 12;
        Settings.BgFile = QStringLiteral("Warm.bmp");
        const TSettings before = Settings;
        Colors = { QColor(1, 2, 3), QColor(4, 5, 6) };
        Open();
        ClickCheckBox("RzCheckBox2");
        ClickCheckBox("RzCheckBox1");
        ChoosePicture(QStringLiteral("UPPER.BMP"));
        Find<QSpinBox>("RzSpinEdit1")->setValue(20);
        Click("RzPanel1");
        Click("RzPanel3");
        if (QLatin1String(button) == QLatin1String("Esc"))
            QTest::keyClick(Dialog.get(), Qt::Key_Escape);
        else
            Click(button);
        EXPECT_EQ(Dialog->result(), QDialog::Rejected) << button;
        EXPECT_FALSE(Dialog->isVisible()) << button;
        EXPECT_EQ(Settings.HisFileCount, before.HisFileCount) << button;
        EXPECT_EQ(Settings.AutoLocation, before.AutoLocation) << button;
        EXPECT_EQ(Settings.PageColor, before.PageColor) << button;
        EXPECT_EQ(Settings.ViewerColor, before.ViewerColor) << button;
        EXPECT_EQ(Settings.UseBg, before.UseBg) << button;
        EXPECT_EQ(Settings.BgFile, before.BgFile) << button;
    }
}

TEST_F(OptionsDialogTest, ACancelledColourPickerKeepsTheSwatch)
{
    // ColorAnswers is left unset here, so the picker answers "cancelled" and the swatch must keep
    // this colour.
    Settings.PageColor = ColorRefFromRgb(qRgb(250, 240, 200));
    Open();
    Click("RzPanel1"); // the fake picker answers "cancelled"
    EXPECT_EQ(SwatchColor("RzPanel1"), QColor(250, 240, 200));
    Click("RzButton1");
    EXPECT_EQ(Settings.PageColor, ColorRefFromRgb(qRgb(250, 240, 200)));
}

TEST_F(OptionsDialogTest, UnreadablePictureIsReportedAndTheDialogStaysUsable)
{
    Settings.UseBg = true;
    Settings.BgFile = QStringLiteral("Warm.bmp");
    Open();
    ChoosePicture(QStringLiteral("Broken.bmp"));
    // A bad choice gives exactly one error naming the file and clears the preview, and the dialog
    // stays open.
    ASSERT_EQ(Log.Errors.size(), 1);
    EXPECT_TRUE(Log.Errors[0].contains(QStringLiteral("Broken.bmp")));
    EXPECT_TRUE(Preview().isNull());
    EXPECT_TRUE(Dialog->isVisible());

    // Still usable: a good picture previews again.
    ChoosePicture(QStringLiteral("Warm.bmp"));
    EXPECT_FALSE(Preview().isNull());
    ChoosePicture(QStringLiteral("Broken.bmp"));
    Click("RzButton1");
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(Settings.UseBg);
    // OK after a bad choice switches the background off but keeps the bad name.
    EXPECT_EQ(Settings.BgFile, QStringLiteral("Broken.bmp"));
    EXPECT_EQ(Log.Errors.size(), 2); // once per choice, not again at OK
}

TEST_F(OptionsDialogTest, UnreadableStoredPictureIsReportedOnlyAtOkAndSwitchesTheBackgroundOff)
{
    Settings.UseBg = true;
    Settings.BgFile = QStringLiteral("Broken.bmp");
    // A broken stored picture is selected at open without any error. The error comes only at OK,
    // which also switches the background off.
    Open();
    EXPECT_TRUE(Log.Errors.isEmpty());
    EXPECT_EQ(Find<QComboBox>("RzComboBox1")->currentText(), QStringLiteral("Broken.bmp"));
    Click("RzButton1");
    EXPECT_EQ(Log.Errors.size(), 1);
    EXPECT_FALSE(Settings.UseBg);
}

TEST_F(OptionsDialogTest, SpeechTabChoosesVoiceRateAndPitchAndTriesThem)
{
    Speaker.FVoices = { { QStringLiteral("Mandarin"), QStringLiteral("zh-CN") },
        { QStringLiteral("Cantonese"), QStringLiteral("zh-HK") } };
    Settings.SpeechVoice = QStringLiteral("Cantonese");
    // The rate slider shows the stored value as it is. Trying the voice divides slider values by
    // 10, so a rate of 3 gives 0.3 and a pitch of -5 gives -0.5.
    Settings.SpeechRate = 3;
    Open();
    Find<QTabWidget>("RzPageControl1")->setCurrentWidget(Find<QWidget>("TabSheetSpeech"));
    QComboBox* voices = Find<QComboBox>("ComboBoxVoice");
    ASSERT_EQ(voices->count(), 2);
    EXPECT_EQ(voices->currentData().toString(), QStringLiteral("Cantonese"));
    EXPECT_EQ(Find<QSlider>("TrackBarRate")->value(), 3);
    // When the engine is ready, the status label is hidden.
    EXPECT_FALSE(Find<QLabel>("LabelSpeechStatus")->isVisible());

    voices->setCurrentIndex(0);
    Find<QSlider>("TrackBarPitch")->setValue(-5);
    Click("ButtonTryVoice");
    // Trying speaks the sample text with the dialog's current choices but does not touch Settings.
    EXPECT_EQ(Speaker.Said, QStringList { QString::fromUtf16(SpeechSample) });
    EXPECT_EQ(Speaker.Voice, QStringLiteral("Mandarin"));
    EXPECT_DOUBLE_EQ(Speaker.Rate, 0.3);
    EXPECT_DOUBLE_EQ(Speaker.Pitch, -0.5);
    EXPECT_EQ(Settings.SpeechVoice, QStringLiteral("Cantonese")); // nothing is kept before OK

    Click("RzButton1");
    EXPECT_EQ(Settings.SpeechVoice, QStringLiteral("Mandarin"));
    // OK stores the slider values as the integers shown, not the scaled ones.
    EXPECT_EQ(Settings.SpeechRate, 3);
    EXPECT_EQ(Settings.SpeechPitch, -5);
}

TEST_F(OptionsDialogTest, SpeechTabWithoutAnEngineSaysWhatToInstallAndKeepsTheSettings)
{
    // When the engine is not ready, its message is shown as given and the try button is hidden. OK
    // then keeps the stored voice and pitch, and nothing is spoken.
    Speaker.FReady = { false, QStringLiteral("请安装 espeak-ng") };
    Settings.SpeechVoice = QStringLiteral("Mandarin");
    Settings.SpeechPitch = 4;
    Open();
    Find<QTabWidget>("RzPageControl1")->setCurrentWidget(Find<QWidget>("TabSheetSpeech"));
    EXPECT_EQ(Find<QLabel>("LabelSpeechStatus")->text(), QStringLiteral("请安装 espeak-ng"));
    EXPECT_TRUE(Find<QLabel>("LabelSpeechStatus")->isVisible());
    EXPECT_FALSE(Find<QPushButton>("ButtonTryVoice")->isVisible());
    Click("RzButton1");
    EXPECT_EQ(Settings.SpeechVoice, QStringLiteral("Mandarin"));
    EXPECT_EQ(Settings.SpeechPitch, 4);
    EXPECT_TRUE(Speaker.Said.isEmpty());
}

TEST_F(OptionsDialogTest, SpeechTabFillsItsVoicesOnceTheEngineHasStarted)
{
    // This ready state puts the tab in its starting state, with a waiting caption and the voice
    // list disabled.
    Speaker.FReady = { false, {}, true };
    Open();
    Find<QTabWidget>("RzPageControl1")->setCurrentWidget(Find<QWidget>("TabSheetSpeech"));
    EXPECT_EQ(Find<QLabel>("LabelSpeechStatus")->text(), QStringLiteral("正在启动语音引擎……"));
    EXPECT_FALSE(Find<QComboBox>("ComboBoxVoice")->isEnabled());
    // EngineStarted with a ready state fills and enables the list, here with the fake's one voice,
    // hides the status and shows the try button.
    Speaker.EngineStarted({ true, {}, false });
    EXPECT_TRUE(Find<QComboBox>("ComboBoxVoice")->isEnabled());
    EXPECT_EQ(Find<QComboBox>("ComboBoxVoice")->count(), 1);
    EXPECT_FALSE(Find<QLabel>("LabelSpeechStatus")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("ButtonTryVoice")->isVisible());
}

} // namespace
