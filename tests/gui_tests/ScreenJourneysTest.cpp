// Journeys that change which book is shown or how it is drawn, each ending,
// and again after a PageDown, with the reading area compared to the page
// that should be there, rendered anew from the book's own file.

#include "Corpus.h"
#include "ReaderFixture.h"
#include "ScreenCheck.h"

#include "app/model/PageConversion.h"
#include "app/view/NightPalette.h"
#include "app/view/PagePublicMsg.h"
#include "common/Gbk.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSlider>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

// Declared ahead so TJourney's callback can take the fixture by reference before the fixture is
// defined.
class ScreenJourneys;

namespace
{

// The opening of a real book, some 120,000 characters, CR LF line ends.
QString CorpusOpening(const QString& name)
{
    QString text = QString::fromUtf8(CorpusText(name));
    text.truncate(120'000);
    // CR LF pairs are first collapsed to LF so the second replace does not double them:
    // "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
}

struct TJourney {
    // Used as the test name suffix and by PrintTo, so it must be unique and a valid gtest name.
    const char* Name;
    // Does what a reader does; what should be on screen after it.
    std::function<TShownPage(ScreenJourneys&)> Act;
};

// gtest calls this to print the parameter, so failures name the journey instead of dumping its
// bytes.
void PrintTo(const TJourney& journey, std::ostream* out)
{
    *out << journey.Name;
}

} // namespace

class ScreenJourneys : public ReaderFixture, public testing::WithParamInterface<TJourney>
{
public:
    // Two books in one folder, the first open at its fifth page; a Big5 book and
    // the first in history beside them.
    void SetUp() override
    {
        ReaderFixture::SetUp();
        const QString first = CorpusOpening(QStringLiteral("红岩"));
        const QString second = CorpusOpening(QStringLiteral("李家庄的变迁"));
        // A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_FALSE(first.isEmpty() || second.isEmpty()) << "the corpus cannot be read";
        // The journeys assume First sorts ahead of Second: the open-folder check below expects
        // First, and the file-list journey double-clicks row 1 for Second.
        First = WriteFile(QStringLiteral("shelf/1红岩.txt"), ToGbk(first));
        Second = WriteFile(QStringLiteral("shelf/2李家庄的变迁.txt"), ToGbk(second));
        // The second book's text is converted to traditional script and then encoded as Big5, so
        // the Big5 file holds traditional characters.
        const QString traditional = FromGbk(ConvertByMode(ToGbk(second), ConvertToTraditional));
        Big5 = WriteFile(QStringLiteral("other/李家莊.txt"), EncodeText(traditional, "Big5"));
        // A history file naming Second, which the history journey looks up by file name.
        WriteFile(QStringLiteral("Files.his"), (Second + QStringLiteral("\r\n")).toUtf8());
        // Queued answer for the folder dialog that the BtnOpenFolder click below opens.
        FFolderAnswers.push_back(StatePath(QStringLiteral("shelf")));
        TFrmFolvane& window = Start();
        Find<QToolButton>("BtnOpenFolder")->click();
        SettleWindow(window);
        ASSERT_EQ(window.Document().Path(), First);
        // GoToPage takes a 0-based index: 4 shows the fifth page, for which CurPage is 5.
        window.GoToPage(4);
        SettleWindow(window);
    }

    TFrmFolvane& Window() { return *FWindow; }
    TPageView* Area() { return Find<TPageView>("ScrollBoxPages"); }
    void Trigger(const char* action) { Find<QAction>(action)->trigger(); }
    // Keys go to the reading area so its shortcuts, such as F9 and PageDown, are handled there.
    void Key(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(Area(), Qt::Key(key), modifiers); }
    void DropBook(const QString& path) { Drop(Area()->viewport(), { QUrl::fromLocalFile(path) }); }

    QString First;
    QString Second;
    QString Big5;
    // Queues of answers for the dialogs a journey will open; push one before the action that opens
    // the dialog.
    std::deque<QStringList>& OpenFilesAnswers() { return FOpenFilesAnswers; }
    std::deque<std::function<void(TSettings&)>>& OptionsAnswers() { return FOptionsAnswers; }
    std::deque<bool>& ConfirmAnswers() { return FConfirmAnswers; }
};

namespace
{

TShownPage OpenFromFileList(ScreenJourneys& t)
{
    auto* list = t.Window().findChild<QTreeWidget*>(QStringLiteral("RzListViewFiles"));
    // Row 1 is the second top-level item, the Second book; the double-click lands on its centre.
    const QRect row = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    return { t.Second };
}

TShownPage OpenFromHistory(ScreenJourneys& t)
{
    // Every history entry whose text contains Second's file name is triggered.
    for (QAction* item : t.Window().findChild<QMenu*>(QStringLiteral("M_HisFile"))->actions())
        if (item->text().contains(QFileInfo(t.Second).fileName()))
            item->trigger();
    return { t.Second };
}

TShownPage OpenWithCtrlO(ScreenJourneys& t)
{
    // The answer is queued before Ctrl+O because the file dialog opens while the key is handled.
    t.OpenFilesAnswers().push_back({ t.Second });
    t.Key(Qt::Key_O, Qt::ControlModifier);
    return { t.Second };
}

TShownPage OpenByDrop(ScreenJourneys& t)
{
    t.DropBook(t.Second);
    return { t.Second };
}

TShownPage OpenFromCommandLine(ScreenJourneys& t)
{
    t.Window().OpenCommandLine({ t.Second });
    return { t.Second };
}

TShownPage AutoScrollIntoTheNextFile(ScreenJourneys& t)
{
    // From the last page of First, auto-scroll at its lowest speed must run off the end into the
    // next book of the folder, Second, within 20 seconds.
    t.Key(Qt::Key_End);
    SettleWindow(t.Window());
    t.Window().findChild<QSlider*>(QStringLiteral("TrackBarSpeed"))->setValue(ScrollSpeedRange.Min);
    t.Window().findChild<QToolButton*>(QStringLiteral("BtnAutoScroll"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.Window().Document().Path() == t.Second; }, 20'000));
    t.Key(Qt::Key_Escape);
    return { t.Second };
}

// Read by hand in another encoding, and detected again.
std::function<TShownPage(ScreenJourneys&)> ChooseEncoding(const char* action, TEncodingChoice choice)
{
    // Captured by value, since the lambda outlives the ChooseEncoding call.
    return [action, choice](ScreenJourneys& t) {
        t.Trigger(action);
        // Mid-journey check against the book reloaded with the same forced choice, so even a wrong
        // decoding, such as GBK bytes read as UTF-16, must match what the window draws.
        const std::string there = CompareReadingArea(t.Window(), { t.First, choice });
        EXPECT_EQ(there, "") << "in the chosen encoding";
        // Back to detection, after which the journey expects First as detected.
        t.Trigger("M_EncodingAuto");
        return TShownPage { t.First };
    };
}

TShownPage Big5ReadAsGbkAndBack(ScreenJourneys& t)
{
    // Three checks in one journey: as detected, forced to GBK, then forced back to Big5, which the
    // returned choice names.
    EXPECT_TRUE(OpenBook(t.Window(), t.Big5));
    EXPECT_EQ(CompareReadingArea(t.Window(), { t.Big5 }), "") << "detected";
    t.Trigger("M_EncodingGBK");
    EXPECT_EQ(CompareReadingArea(t.Window(), { t.Big5, TEncodingChoice::Gbk }), "") << "read as GBK";
    t.Trigger("M_EncodingBig5");
    return { t.Big5, TEncodingChoice::Big5 };
}

TShownPage ToTraditional(ScreenJourneys& t)
{
    t.Trigger("M_JTFT");
    return { t.First, TEncodingChoice::Auto, ConvertToTraditional };
}

TShownPage ToSimplifiedAfterTraditional(ScreenJourneys& t)
{
    // Traditional first, then simplified, so the second action has converted text to turn back.
    t.Trigger("M_JTFT");
    t.Trigger("M_FTJT");
    return { t.First, TEncodingChoice::Auto, ConvertToSimplified };
}

TShownPage LargerFont(ScreenJourneys& t)
{
    auto* size = t.Window().findChild<QSlider*>(QStringLiteral("TrackBarFontSize"));
    // No size goes into the expectation: CompareReadingArea takes the fonts from the window, so
    // the reloaded book is split with the new size.
    size->setValue(size->value() + 3);
    return { t.First };
}

TShownPage WiderSpacing(ScreenJourneys& t)
{
    auto* spacing = t.Window().findChild<QSlider*>(QStringLiteral("TrackBarHJJ"));
    spacing->setValue(spacing->value() + 4);
    return { t.First };
}

TShownPage OptionsOk(ScreenJourneys& t)
{
    // Answer for the options dialog, pushed before M_Options opens it; flipping SmoothFont changes
    // the anti-aliasing the comparison reads from the settings.
    t.OptionsAnswers().push_back([](TSettings& s) {
        s.ViewerColor = 0x303030;
        s.SmoothFont = !s.SmoothFont;
    });
    t.Trigger("M_Options");
    return { t.First };
}

// F9 from the reading area: dark pages on a dark ground, and the lists dark too.
TShownPage NightModeByF9(ScreenJourneys& t)
{
    t.Key(Qt::Key_F9);
    SettleWindow(t.Window());
    EXPECT_TRUE(t.Window().findChild<QAction*>(QStringLiteral("M_NightMode"))->isChecked());
    // QColor lightness runs from 0 to 255; under 40 is taken as a dark ground.
    EXPECT_LT(t.Area()->BackgroundColor().lightness(), 40);
    EXPECT_TRUE(DesktopPrefersDark(t.Window().findChild<QListView*>(QStringLiteral("RzListViewPages"))->palette()));
    return { t.First, TEncodingChoice::Auto, 0, true };
}

// F9 again from the page list brings the user's own paper back.
TShownPage DayAgainByF9(ScreenJourneys& t)
{
    // The first F9, in the reading area, turns night mode on; the second, sent to the page list,
    // must turn it off again.
    t.Key(Qt::Key_F9);
    SettleWindow(t.Window());
    QTest::keyClick(t.Window().findChild<QListView*>(QStringLiteral("RzListViewPages")), Qt::Key_F9);
    EXPECT_FALSE(t.Window().findChild<QAction*>(QStringLiteral("M_NightMode"))->isChecked());
    EXPECT_EQ(t.Area()->BackgroundColor(), QColor(RgbFromColorRef(TSettings {}.ViewerColor)));
    return { t.First };
}

TShownPage GoToABookmark(ScreenJourneys& t)
{
    // Index 11 is page 12; the queued true answers the confirmation that M_SetMark may ask for.
    t.Window().GoToPage(11);
    SettleWindow(t.Window());
    t.ConfirmAnswers().push_back(true);
    t.Trigger("M_SetMark");
    // Away to page 2, so going to the mark has to bring the reader back to page 12.
    t.Window().GoToPage(1);
    SettleWindow(t.Window());
    t.Window().findChild<QMenu*>(QStringLiteral("M_GoToMark"))->actions().first()->trigger();
    SettleWindow(t.Window());
    EXPECT_EQ(t.Window().CurPage(), 12);
    return { t.First };
}

TShownPage FindAWord(ScreenJourneys& t)
{
    t.Key(Qt::Key_F, Qt::ControlModifier);
    auto* edit = t.Window().findChild<QLineEdit*>(QStringLiteral("EditFind"));
    // Words from far into the book, so the search moves the reader.
    const TOnePage& page = t.Window().Pages()[20];
    QString words;
    for (int i = 0; i < page.Lines.count() && words.size() < 4; ++i)
        words = FromGbk(page.Lines.line(i)).trimmed().left(4);
    edit->setText(words);
    // Highlights appearing means the search found the words; CompareReadingArea draws them on the
    // expected page too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !t.Window().Document().Highlights().empty(); }, 10'000));
    return { t.First };
}

// The book left at its fifth page is downloaded again: a site's line on top,
// LF line ends, UTF-8 with a signature. It opens on the page holding the text
// left, drawn from the new file, not from what was drawn of the old one.
TShownPage OpenANewEdition(ScreenJourneys& t)
{
    // A trimmed middle line of the page now shown, to be found again after the file changes.
    const TOnePage& page = t.Window().Pages()[size_t(t.Window().CurPage() - 1)];
    const QString left = FromGbk(page.Lines.line(page.Lines.count() / 2)).trimmed();
    // Switch to Second before First is rewritten under the reader.
    EXPECT_TRUE(OpenBook(t.Window(), t.Second));
    const QString edition
        = QStringLiteral("本书由某某小说网整理收集\n") + CorpusOpening(QStringLiteral("红岩")).remove(u'\r');
    QFile file(t.First);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\xEF\xBB\xBF" + edition.toUtf8());
    file.close();
    EXPECT_TRUE(OpenBook(t.Window(), t.First));
    SettleWindow(t.Window());
    const TOnePage& shown = t.Window().Pages()[size_t(t.Window().CurPage() - 1)];
    QString text;
    // Lines are joined so text broken at another point in the new layout is still found.
    for (int i = 0; i < shown.Lines.count(); ++i)
        text += FromGbk(shown.Lines.line(i)).trimmed();
    EXPECT_TRUE(text.contains(left)) << left.toStdString();
    return { t.First };
}

TShownPage ClickAChapter(ScreenJourneys& t)
{
    auto* chapters = t.Window().findChild<QTreeView*>(QStringLiteral("TreeViewChapters"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chapters->model()->rowCount() > 2; }, 10'000));
    // A failed wait is already reported above; without the guard, row 2 would not exist to click.
    if (chapters->model()->rowCount() > 2) {
        const QRect row = chapters->visualRect(chapters->model()->index(2, 0));
        QTest::mouseClick(chapters->viewport(), Qt::LeftButton, {}, row.center());
    }
    return { t.First };
}

} // namespace

TEST_P(ScreenJourneys, EndsShowingThePageThatShouldBeThere)
{
    // Each journey acts and returns what should be on screen; the same expectation must still hold
    // after PageDown, which must also move the view down.
    const TShownPage expected = GetParam().Act(*this);
    EXPECT_EQ(CompareReadingArea(Window(), expected), "");
    const qint64 before = Area()->VertPosition();
    Key(Qt::Key_PageDown);
    SettleWindow(Window());
    EXPECT_GT(Area()->VertPosition(), before) << "PageDown";
    EXPECT_EQ(CompareReadingArea(Window(), expected), "") << "after PageDown";
}

// gtest builds a fresh fixture for each journey, so every one starts from First at its fifth page.
INSTANTIATE_TEST_SUITE_P(Reader, ScreenJourneys,
    testing::Values(TJourney { "FileList", OpenFromFileList }, TJourney { "History", OpenFromHistory },
        TJourney { "CtrlO", OpenWithCtrlO }, TJourney { "Drop", OpenByDrop },
        TJourney { "CommandLine", OpenFromCommandLine }, TJourney { "AutoScroll", AutoScrollIntoTheNextFile },
        TJourney { "EncodingGbk", ChooseEncoding("M_EncodingGBK", TEncodingChoice::Gbk) },
        TJourney { "EncodingGb18030", ChooseEncoding("M_EncodingGB18030", TEncodingChoice::Gb18030) },
        TJourney { "EncodingBig5", ChooseEncoding("M_EncodingBig5", TEncodingChoice::Big5) },
        TJourney { "EncodingUtf8", ChooseEncoding("M_EncodingUTF-8", TEncodingChoice::Utf8) },
        TJourney { "EncodingUtf16Le", ChooseEncoding("M_EncodingUTF-16LE", TEncodingChoice::Utf16Le) },
        TJourney { "EncodingUtf16Be", ChooseEncoding("M_EncodingUTF-16BE", TEncodingChoice::Utf16Be) },
        TJourney { "Big5ReadAsGbkAndBack", Big5ReadAsGbkAndBack }, TJourney { "ToTraditional", ToTraditional },
        TJourney { "ToSimplified", ToSimplifiedAfterTraditional }, TJourney { "FontSize", LargerFont },
        TJourney { "LineSpacing", WiderSpacing }, TJourney { "OptionsOk", OptionsOk },
        TJourney { "GoToBookmark", GoToABookmark }, TJourney { "Find", FindAWord },
        TJourney { "NewEdition", OpenANewEdition }, TJourney { "ChapterClick", ClickAChapter },
        TJourney { "NightModeF9", NightModeByF9 }, TJourney { "DayAgainF9", DayAgainByF9 }),
    [](const testing::TestParamInfo<TJourney>& info) { return std::string(info.param.Name); });

TEST_F(ScreenJourneys, NightModeIsKeptForTheNextStart)
{
    // No settling here: CompareReadingArea settles the window itself.
    Key(Qt::Key_F9);
    EXPECT_EQ(CompareReadingArea(Window(), { First, TEncodingChoice::Auto, 0, true }), "");
    // Closing writes the options, and the night setting must be in Options.ini with a CR LF line
    // end.
    CloseWindow();
    EXPECT_TRUE(ReadFile(QStringLiteral("Options.ini")).contains("NightMode=1\r\n"));

    // A new start with the same state folder must come back in night mode, and turning it off must
    // give the day page.
    TFrmFolvane& window = Start();
    ASSERT_TRUE(OpenBook(window, First));
    EXPECT_TRUE(Find<QAction>("M_NightMode")->isChecked());
    EXPECT_EQ(CompareReadingArea(window, { First, TEncodingChoice::Auto, 0, true }), "");
    Find<QAction>("M_NightMode")->trigger();
    EXPECT_EQ(CompareReadingArea(window, { First }), "");
}
