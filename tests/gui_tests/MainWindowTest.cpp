// The window as a fresh program folder shows it, and what closing leaves behind.

#include "ReaderFixture.h"

#include "app/StatusPane.h"
#include "common/AppPaths.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using MainWindow = ReaderFixture;

// This starts from a folder with no settings files. The checks cover layout, captions, empty menus
// and the default values of the sliders, labels and timer.
TEST_F(MainWindow, StartsWithEveryRegionAndDefaults)
{
    TFrmFolvane& window = Start();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillmere V2.6.8"));

    // What a reader sees at once: every region on screen with room of its
    // own, inside the window; the banner waits for its list.
    const QRect inside = window.rect();
    // Names that Find does not return are skipped. Each region that is found must be visible,
    // non-empty and lie wholly within the window's rectangle.
    for (const char* name : { "RzPanelTop", "BtnLast", "BtnOpenFolder", "BtnSaveAs", "BtnFont", "TrackBarFontSize",
             "Label1", "BtnLineSpace", "TrackBarHJJ", "Label2", "BtnAutoScroll", "TrackBarSpeed", "Label3",
             "RzListViewFiles", "BtnFirst", "BtnUp", "BtnDown", "RzToolButton3", "BtnGoTo", "BtnMark",
             "RzListViewPages", "ScrollBoxPages", "RzStatusBar1", "RzStatusPane1", "RzStatusPane4" }) {
        const QWidget* region = Find<QWidget>(name);
        if (!region)
            continue;
        EXPECT_TRUE(region->isVisible()) << name;
        // mapTo gives the region's top-left in window coordinates, so the rectangle can be
        // compared with window.rect(), which starts at 0,0.
        const QRect place(region->mapTo(&window, QPoint(0, 0)), region->size());
        EXPECT_FALSE(place.isEmpty()) << name;
        EXPECT_TRUE(inside.contains(place)) << name;
    }
    for (const char* name : { "PanelAD", "RzURLLabelAD", "LabelAD" })
        EXPECT_FALSE(Find<QWidget>(name)->isVisible()) << name;
    for (const char* name : { "TimerScroll", "TimerAD", "TimerADShow" })
        Find<QTimer>(name);

    struct Item {
        const char* Name;
        const char* Caption;
    };
    // Each action found by name must show its caption exactly, including the & that marks its
    // keyboard accelerator.
    for (const Item& item : std::initializer_list<Item> { { "M_OpenFile", "打开文件(&O)" },
             { "M_OpenFolder", "打开文件夹(&F)" }, { "M_SaveAs", "另存为图片(&S)" }, { "M_Close", "退出(&X)" },
             { "M_SetMark", "当前页设书签(&M)" }, { "M_DelAllMark", "删除所有书签(&D)" }, { "M_Font", "字体(&F)" },
             { "M_LineSpace", "行间距(&H)" }, { "M_Options", "设置(&O)" }, { "M_AutoScroll", "自动滚屏(&S)" },
             { "M_FTJT", "繁体转简体(&F)" }, { "M_JTFT", "简体转繁体(&J)" }, { "M_HomePage", "主页(&P)" },
             { "M_About", "关于(&A)" }, { "PM_Mark", "当前页设书签" }, { "PM_OpenTxt", "打开" },
             { "PM_OpenShell", "外部打开" }, { "PM_OpenShellEx", "使用指定软件打开" }, { "PM_Prop", "属性" } }) {
        const QAction* action = Find<QAction>(item.Name);
        if (action)
            EXPECT_EQ(action->text(), QString::fromUtf8(item.Caption)) << item.Name;
    }
    EXPECT_EQ(Find<QAction>("M_SetMark")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    // The title's leading and trailing spaces are part of the expected text.
    EXPECT_EQ(Find<QMenu>("M_Files")->title(), QStringLiteral("  文件(&F) "));
    EXPECT_FALSE(Find<QAction>("M_HelpContent")->isVisible());

    // Each history and bookmark menu, and the bookmark popup, holds a single placeholder entry
    // rather than nothing.
    for (const char* menu : { "M_HisFile", "M_HisFolder", "M_GoToMark", "PopupMenuMark" })
        EXPECT_EQ(MenuCaptions(Find<QMenu>(menu)), QStringList { QStringLiteral("无") }) << menu;
    EXPECT_EQ(Find<QListView>("RzListViewPages")->model()->rowCount(), 0);
    EXPECT_TRUE(window.Pages().empty());

    // The defaults are size 11, spacing 6 and speed 1000 ms, each echoed by its label. The speed
    // label shows seconds, and the timer interval equals the slider value.
    EXPECT_EQ(Find<QSlider>("TrackBarFontSize")->value(), 11);
    EXPECT_EQ(Find<QLabel>("Label1")->text(), QStringLiteral("11"));
    EXPECT_EQ(Find<QSlider>("TrackBarHJJ")->value(), 6);
    EXPECT_EQ(Find<QLabel>("Label2")->text(), QStringLiteral("6"));
    EXPECT_EQ(Find<QSlider>("TrackBarSpeed")->value(), 1000);
    EXPECT_EQ(Find<QLabel>("Label3")->text(), QStringLiteral("1Sec."));
    EXPECT_EQ(Find<QTimer>("TimerScroll")->interval(), 1000);
    EXPECT_FALSE(Find<QTimer>("TimerScroll")->isActive());
    EXPECT_TRUE(Find<QToolButton>("BtnAutoScroll")->isCheckable());
}

// Closing by the menu item and by the close box must leave the same files.
class ClosingWays : public ReaderFixture, public testing::WithParamInterface<bool>
{
};

TEST_P(ClosingWays, WriteAllSettingsAndBothHistoriesButNoBookmarks)
{
    Start();
    // True closes through the menu action and false through close(), as the instantiation below
    // names them.
    if (GetParam())
        Find<QAction>("M_Close")->trigger();
    else
        FWindow->close();
    EXPECT_FALSE(FWindow->isVisible());
    // Resetting the pointer destroys the window before the settings file is read.
    FWindow.reset();

    const QByteArray options = ReadFile(QStringLiteral("Options.ini"));
    // Color= appears with several values, so each key is only checked for presence. The count of
    // 23 '=' signs below pins the total number of entries.
    for (const char* key : { "HisFileCount=10", "HisFolderCount=10", "ClearFileHis=0", "ClearFolderHis=0",
             "AutoLocation=1", "AutoOpenNext=1", "SmoothFont=1", "ShowMarkInPage=1", "Color=10329501", "Color=16777215",
             "UseBg=0", "BgFile=\r\n", "LineSpacing=6", "ScrollSpeed=1000", "Size=11", "Color=0", "Bold=0", "Italic=0",
             "Underline=0", "StrikeOut=0", "[Quillmere]\r\nReopenLastBook=0\r\nNightMode=0" })
        EXPECT_TRUE(options.contains(key)) << key;
    // The face name is not ASCII, so it is searched for as UTF-8 bytes.
    EXPECT_TRUE(options.contains(QStringLiteral("Name=宋体").toUtf8()));
    EXPECT_EQ(options.count('='), 23);
    EXPECT_TRUE(QFileInfo::exists(StatePath(QStringLiteral("Files.his"))));
    EXPECT_TRUE(QFileInfo::exists(StatePath(QStringLiteral("Folders.his"))));
    // No bookmark was set, so the bookmark file must not be written.
    EXPECT_FALSE(QFileInfo::exists(StatePath(QStringLiteral("Data/Mark.dat"))));
}

// The name generator gives the two instances readable names instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(MenuAndCloseBox, ClosingWays, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Menu" : "CloseBox"); });

TEST_F(MainWindow, HexSizeSlowSpeedAndUnknownFontAreReadAndWrittenBack)
{
    // Size is written in hex, and 0x10 must be read as 16. An unknown face falls back to the
    // default face. A picture that does not exist leads to UseBg=0 being written back.
    WriteFile(QStringLiteral("Options.ini"),
        "[page]\r\nScrollSpeed=2000\r\nUseBg=1\r\nBgFile=missing.bmp\r\n"
        "[TextFont]\r\nSize=0x10\r\nName=No Such Font Anywhere\r\n");
    TFrmFolvane& window = Start();
    EXPECT_EQ(window.LineFont(1).Size, 16);
    EXPECT_EQ(window.LineFont(1).Name, QStringLiteral("宋体"));
    EXPECT_EQ(Find<QSlider>("TrackBarFontSize")->value(), 16);
    EXPECT_EQ(Find<QTimer>("TimerScroll")->interval(), 2000);
    EXPECT_EQ(Find<QSlider>("TrackBarSpeed")->value(), 2000);
    EXPECT_EQ(Find<QLabel>("Label3")->text(), QStringLiteral("2Sec."));
    CloseWindow();

    const QByteArray options = ReadFile(QStringLiteral("Options.ini"));
    EXPECT_TRUE(options.contains("UseBg=0"));
    EXPECT_TRUE(options.contains("Size=16"));
    EXPECT_TRUE(options.contains("ScrollSpeed=2000"));
    EXPECT_TRUE(options.contains(QStringLiteral("Name=宋体").toUtf8()));
}

TEST_F(MainWindow, DamagedSettingsFilesStartWithDefaults)
{
    // This builds 70000 arbitrary bytes, so the file is not text at all.
    const QByteArray garbage = [] {
        QByteArray bytes;
        for (int i = 0; i < 70000; ++i)
            bytes.append(char((i * 7919) % 256));
        return bytes;
    }();
    // There are three damaged files: binary bytes, section headers missing their closing bracket,
    // and 3 << 20 = 3145728 filler bytes before a non-numeric spacing. Each must start with size
    // 11 and spacing 6.
    for (const QByteArray& damaged : { garbage, QByteArray("[VIEWER\r\nHisFileCount=3\r\n[PAGE\r\nLineSpacing=19"),
             QByteArray(3 << 20, 'x') + "\r\n[PAGE]\r\nLineSpacing=abc\r\n" }) {
        WriteFile(QStringLiteral("Options.ini"), damaged);
        TFrmFolvane& window = Start();
        EXPECT_EQ(window.LineFont(1).Size, 11);
        EXPECT_EQ(Find<QSlider>("TrackBarHJJ")->value(), 6);
        CloseWindow();
    }
}

TEST_F(MainWindow, ClosesWhenTheSettingsFolderCannotBeWritten)
{
    // A folder below a plain file cannot be made, not even by root.
    const QString blocked = WriteFile(QStringLiteral("plain-file"), "x") + QStringLiteral("/state");
    SetAppDirsForTesting(FDir.path(), blocked);
    Start();
    // Closing must finish even though saving cannot create the folder, and it must leave no folder
    // behind.
    CloseWindow();
    EXPECT_FALSE(QFileInfo::exists(blocked));
}
