/*
 * Builds and runs the main reading window. The constructor creates the document, settings, loader,
 * panels, menus, timers and banner in a fixed order. ConnectHandlers then wires widgets and
 * actions to handlers, finding many actions by object name, and FormCreate loads the saved state.
 * The views are handed the document and follow it through its signals from then on. Closing runs
 * FormClose once, guarded by FClosed, which brackets every save between BeginClose and EndClose of
 * the save-failure notice; SaveSessionQuietly takes the same path when no one can answer a box.
 */
#include "app/UnitFolvane.h"

#include "online/SyncController.h"

#include "app/ControlTag.h"
#include "app/MenuStyler.h"
#include "app/PaintAfterPage.h"
#include "app/ReadingStatusBar.h"
#include "app/TopPanel.h"
#include "app/library/BookmarkStore.h"
#include "app/library/HistoryStore.h"
#include "app/library/StartPageStore.h"
#include "app/model/SettingsStore.h"
#include "app/view/AniCursor.h"
#include "app/view/ChapterPanel.h"
#include "app/view/FindBar.h"
#include "app/view/PageList.h"
#include "app/view/PagePublicMsg.h"
#include "common/AppPaths.h"
#include "common/StaleFiles.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// The same light blue as the top stop of the status bar's gradient.
const QColor WindowColor(226, 240, 246);
const QString AppTitle = QStringLiteral("Quillmere V2.6.8");

QIcon SmallIcon(int index)
{
    // The index picks a numbered picture from the resources, for example 4 gives
    // :/icons/small/4.svg.
    return QIcon(QStringLiteral(":/icons/small/%1.svg").arg(index));
}

QIcon BarIcon(int index)
{
    return QIcon(QStringLiteral(":/icons/bar/%1.svg").arg(index));
}

// A panel whose children keep their distance from its right edge.
class TRightAnchoredPanel : public QWidget
{
public:
    // designWidth is the panel width that the children's DesignLeft positions were laid out for.
    TRightAnchoredPanel(QWidget* parent, int designWidth)
        : QWidget(parent)
        , FDesignWidth(designWidth)
    {
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // With a design width of 231, a panel 300 wide shifts every child 69 pixels right, so
        // BtnFirst at 61 moves to 130. A narrower panel gives a negative shift.
        const int shift = width() - FDesignWidth;
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A direct child without a DesignLeft property reads 0 and is placed at the shift
            // alone.
            const int designLeft = child->property("DesignLeft").toInt();
            child->move(designLeft + shift, child->y());
        }
    }

private:
    int FDesignWidth;
};

} // namespace

// The pictures live in a static library, whose resource initialiser the linker may drop.
static void InitResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this is a static function at
    // global scope rather than in the anonymous namespace.
    Q_INIT_RESOURCE(resources);
}

TFrmFolvane::TFrmFolvane(
    std::unique_ptr<TPrompter> prompter, std::unique_ptr<TShell> shell, const QString& adListURL, QWidget* parent)
    : QMainWindow(parent)
    , FShell(shell ? std::move(shell) : std::make_unique<TPlatformShell>())
    , FPrompter(std::move(prompter))
    , FFileHistory(StateDir() + QLatin1String(FileHistoryFileName), TRecentList::TKind::Files)
    , FFolderHistory(StateDir() + QLatin1String(FolderHistoryFileName), TRecentList::TKind::Folders)
{
    // The resources must be registered before any icon or picture below is loaded from them.
    InitResources();
    // The bookmark file sits in a subfolder of the state folder. The document, settings and loader
    // are children of the window and are deleted with it.
    FDocument = new TBookDocument(
        StateDir() + QLatin1String(MarkFolderName) + QDir::separator() + QLatin1String(MarkFileName), this);
    FSettings = new TReaderSettings(StateDir() + QLatin1String(SettingsFileName), this);
    FLoader = new TBookLoader(this);
    setObjectName(QStringLiteral("FrmFolvane"));
    setGeometry(167, 142, 720, 520);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, WindowColor);
    setPalette(pal);
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));

    // The order matters. CreateMiddlePanel puts RzPanelTop into its layout, so the top panel must
    // exist first. CreatePopupMenus finds the styler that CreateMenus made, and it gives its menu
    // to BtnGoTo from the middle panel.
    CreateTopPanel();
    CreateMiddlePanel();
    RzStatusBar1 = new TReadingStatusBar(this);
    setStatusBar(RzStatusBar1);
    CreateMenus();
    CreatePopupMenus();
    CreateSync();

    TimerScroll = new QTimer(this);
    TimerScroll->setObjectName(QStringLiteral("TimerScroll"));
    // The timer gets only its two-second interval here; it is not started.
    TimerScroll->setInterval(2000);
    FReadProgress = new QTimer(this);
    // Polls every 100 ms once started; it is not started here.
    FReadProgress->setInterval(100);
    connect(FReadProgress, &QTimer::timeout, this, &TFrmFolvane::ShowReadProgress);
    FStartPageStore = MakeStartPageStore();
    // The banner gets the four widgets that CreateTopPanel built, a folder in the state folder and
    // a system clock. Its two callbacks open a link through FShell and offer a page as the start
    // page.
    FAdBanner = new TAdBanner(
        { PanelAD, ImageAD, RzURLLabelAD, LabelAD }, adListURL, StateDir() + QStringLiteral("Sup"),
        std::make_shared<TSystemAdClock>(), [this](const QString& url) { return FShell->OpenURL(url); },
        [this](const QString& url) { OfferStartPage(url); }, this);

    // Runs only after every widget, menu and action exists, because ConnectHandlers looks many of
    // them up by object name.
    ConnectHandlers();
    // The last argument tells the painter whether the document has any pages.
    new TPaintAfterPage(
        PageList->View()->viewport(), ScrollBoxPages->viewport(), [this] { return FDocument->PageCount() > 0; });
    // FormCreate runs last, so loading settings and histories already reaches connected views and
    // handlers.
    FormCreate();
}

TFrmFolvane::~TFrmFolvane()
{
    // Clears the page pictures held in the shared PagePublicMsg when the window goes away.
    FormDestroy();
}

void TFrmFolvane::ConnectHandlers()
{
    // The sliders are connected before FormCreate runs, so setting their values in later steps
    // goes through the same change handlers.
    connect(TrackBarFontSize, &QSlider::valueChanged, this, &TFrmFolvane::TrackBarFontSizeChange);
    connect(TrackBarHJJ, &QSlider::valueChanged, this, &TFrmFolvane::TrackBarHJJChange);
    connect(TrackBarSpeed, &QSlider::valueChanged, this, &TFrmFolvane::TrackBarSpeedChange);

    // The header of every page names the book: known before the views draw it.
    connect(FDocument, &TBookDocument::BookChanged, this, &TFrmFolvane::ShowBook);
    // The views follow the book by themselves.
    ScrollBoxPages->SetDocument(FDocument);
    PageList->SetDocument(FDocument);
    ChapterPanel->SetDocument(FDocument);
    FindBar->SetDocument(FDocument);
    RzStatusBar1->SetDocument(FDocument);

    connect(ScrollBoxPages, &TPageView::BackgroundClicked, this, &TFrmFolvane::ScrollBoxPagesClick);
    connect(ScrollBoxPages, &TPageView::FocusEntered, this, &TFrmFolvane::ScrollBoxPagesEnter);
    connect(ScrollBoxPages, &TPageView::FocusLeft, this, &TFrmFolvane::ScrollBoxPagesExit);
    connect(ScrollBoxPages, &TPageView::FilesDropped, this, &TFrmFolvane::OpenDroppedFiles);
    connect(PageList, &TPageList::PageChosen, this, &TFrmFolvane::RzListViewPagesSelectItem);
    PageList->SetRowMenu(PopupMenuPages);

    // bind finds an action among the window's children by the object name that CreateMenus or
    // CreatePopupMenus gave it. A name that is not found gives a null action and no connection.
    const auto bind = [this](const char* name, void (TFrmFolvane::*handler)()) {
        QAction* item = findChild<QAction*>(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, handler);
    };
    bind("M_SetMark", &TFrmFolvane::M_SetMarkClick);
    bind("M_AutoScroll", &TFrmFolvane::BtnAutoScrollClick);
    bind("M_Font", &TFrmFolvane::BtnFontClick);
    bind("M_LineSpace", &TFrmFolvane::BtnLineSpaceClick);
    // Each tool button shares its handler with the menu item for the same command.
    connect(BtnAutoScroll, &QToolButton::clicked, this, &TFrmFolvane::BtnAutoScrollClick);
    connect(BtnFont, &QToolButton::clicked, this, &TFrmFolvane::BtnFontClick);
    connect(BtnLineSpace, &QToolButton::clicked, this, &TFrmFolvane::BtnLineSpaceClick);
    connect(BtnFirst, &QToolButton::clicked, this, &TFrmFolvane::BtnFirstClick);
    connect(BtnUp, &QToolButton::clicked, this, &TFrmFolvane::BtnUpClick);
    connect(BtnDown, &QToolButton::clicked, this, &TFrmFolvane::BtnDownClick);
    connect(RzToolButton3, &QToolButton::clicked, this, &TFrmFolvane::RzToolButton3Click);
    connect(TimerScroll, &QTimer::timeout, this, &TFrmFolvane::TimerScrollTimer);
    connect(ScrollBoxPages, &TPageView::WheelTurned, this, &TFrmFolvane::FormMouseWheel);
    connect(ScrollBoxPages, &TPageView::PageMousePressed, this, &TFrmFolvane::PageViewMouseDown);
    connect(ScrollBoxPages, &TPageView::PageMouseMoved, this, &TFrmFolvane::PageViewMouseMove);
    connect(ScrollBoxPages, &TPageView::PageMouseReleased, this, &TFrmFolvane::PageViewMouseUp);
    // Every event in the application passes through this window's eventFilter first.
    qApp->installEventFilter(this);
    // The pages popup's PM_Mark runs the same handler as M_SetMark and BtnMark.
    bind("PM_Mark", &TFrmFolvane::M_SetMarkClick);
    bind("M_DelAllMark", &TFrmFolvane::M_DelAllMarkClick);
    bind("M_Options", &TFrmFolvane::M_OptionsClick);
    bind("M_NightMode", &TFrmFolvane::M_NightModeClick);
    bind("M_About", &TFrmFolvane::M_AboutClick);
    bind("M_HomePage", &TFrmFolvane::M_HomePageClick);
    bind("M_SaveAs", &TFrmFolvane::M_SaveAsClick);
    bind("M_FTJT", &TFrmFolvane::M_FTJTClick);
    bind("M_JTFT", &TFrmFolvane::M_JTFTClick);
    connect(BtnSaveAs, &QToolButton::clicked, this, &TFrmFolvane::M_SaveAsClick);
    connect(BtnMark, &QToolButton::clicked, this, &TFrmFolvane::M_SetMarkClick);
    ConnectFileHandlers();

    connect(FDocument, &TBookDocument::MarkChanged, this, &TFrmFolvane::ShowMark);
    // Failed record writes go to the save-failure notice through ReportWriteFailure.
    connect(FDocument, &TBookDocument::RecordWriteFailed, this, &TFrmFolvane::ReportWriteFailure);
    connect(FSettings, &TReaderSettings::Changed, this, &TFrmFolvane::SettingsChanged);
    connect(FLoader, &TBookLoader::Finished, this, &TFrmFolvane::BookRead);

    connect(ChapterPanel, &TChapterPanel::JumpToPage, this, &TFrmFolvane::GoToPage);
    connect(ChapterPanel, &TChapterPanel::JumpToHeading, ScrollBoxPages, &TPageView::ShowLineAtTop);
    connect(ChapterPanel, &TChapterPanel::PatternWanted, this, &TFrmFolvane::ChapterPanelPatternWanted);
    // The chapter list reports only an error text, so the path is taken from the document's
    // chapter choice file.
    connect(FDocument->ChapterList(), &TBookChapters::StoreFailed, this,
        [this](const QString& error) { ReportWriteFailure(FDocument->ChapterChoiceFile(), error); });
    connect(FindBar, &TFindBar::MatchShown, ScrollBoxPages, &TPageView::ShowLine);
    connect(FindBar, &TFindBar::Notice, RzStatusBar1, &TReadingStatusBar::SetNotice);
    // When the find bar closes, keyboard focus goes back to the pages.
    connect(FindBar, &TFindBar::Closed, this, [this] { ScrollBoxPages->setFocus(); });
}

void TFrmFolvane::FormCreate()
{
    QApplication::setApplicationDisplayName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
    setWindowTitle(AppTitle);
    // 宋体 at 9 points is inherited by every child that sets no font of its own.
    setFont(QFont(QStringLiteral("宋体"), 9));

    // A missing or damaged file leaves the default cursor over the pages.
    FHandCursor = new TAnimatedCursor(this);
    FHandCursor->Load(ProgramDir() + QStringLiteral("Hand.ani"));
    ScrollBoxPages->SetPageCursor(FHandCursor);
    // The banner picture gets the same pointing-hand cursor as the link label.
    ImageAD->setCursor(RzURLLabelAD->cursor());

    // Temporary files and locks of copies that were killed would otherwise pile up.
    CleanStaleStateFiles(StateDir());
    // Settings are loaded before the encoding menu is checked and before the histories fill their
    // menus.
    LoadSettings();
    ShowEncodingChoice();
    LoadFileHistory();
    LoadFolderHistory();
    // Drops on the reading area and the file list arrive as signals of those controls.
    FAdBanner->Start();
    TakeScreenshotWhenAsked();
    // A zero-delay single shot waits until the event loop runs, so the pending notice comes up
    // then and not from inside the constructor.
    QTimer::singleShot(0, this, [this] { FSaveFailures.ShowPending(*FPrompter, this); });
}

void TFrmFolvane::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // showEvent fires on every show, for example after restoring from minimised; FShown limits
    // FormShow to the first one.
    if (FShown)
        return;
    FShown = true;
    FormShow();
}

void TFrmFolvane::FormShow()
{
    PageList->View()->setFocus();
}

void TFrmFolvane::closeEvent(QCloseEvent* event)
{
    // A read under way is called off at once, and ends within a chunk.
    CancelRead();
    // FClosed makes the close work run once, whether SaveSessionQuietly or a close event came
    // first. The event is accepted in every case.
    if (!FClosed) {
        FClosed = true;
        FormClose();
    }
    event->accept();
}

void TFrmFolvane::FormClose()
{
    // Every save below runs inside the close bracket, so its failures are collected and not shown
    // one by one.
    FSaveFailures.BeginClose();
    WriteBookmarks();
    FSync->FinishForClose();
    SaveSettings();
    SaveFileHistory();
    SaveFolderHistory();
    // FQuietClose, set by SaveSessionQuietly, sends the collected failures to stderr and the
    // pending file instead of showing a box.
    FSaveFailures.EndClose(FQuietClose, *FPrompter, this);
}

void TFrmFolvane::SaveSessionQuietly()
{
    // The flag is set even when the close already ran, but it then has no effect, because
    // FormClose does not run again.
    FQuietClose = true;
    CancelRead();
    if (FClosed)
        return;
    FClosed = true;
    FormClose();
}

void TFrmFolvane::ReportWriteFailure(const QString& path, const QString& error)
{
    // systemError is left at 0, so the notice looks at the disk and folder itself.
    FSaveFailures.Report(path, error, *FPrompter, this);
}

void TFrmFolvane::FormDestroy()
{
    PagePublicMsg.PaperBitmap = QImage();
    PagePublicMsg.BgBitmap = QImage();
    PagePublicMsg.MarkBitmap = QImage();
}

void TFrmFolvane::M_CloseClick()
{
    // Goes through closeEvent, which does the saving.
    close();
}

QToolButton* TFrmFolvane::CreateBarButton(
    const char* name, int image, const QRect& geometry, const QString& text, bool showCaption)
{
    // Buttons are placed at fixed coordinates on the top panel, not in a layout.
    auto* button = new QToolButton(RzPanelTop);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setIcon(BarIcon(image));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    // Large buttons show their text under the icon; small ones keep the text only as a tool tip.
    if (showCaption) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    } else {
        button->setToolTip(text);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return button;
}

QSlider* TFrmFolvane::CreateTrackBar(const char* name, TSettingRange range, const QRect& geometry, const QString& hint)
{
    auto* trackBar = new QSlider(Qt::Horizontal, RzPanelTop);
    trackBar->setObjectName(QString::fromLatin1(name));
    trackBar->setRange(range.Min, range.Max);
    // The slider starts at the minimum of its range until a value is set.
    trackBar->setValue(range.Min);
    trackBar->setGeometry(geometry);
    trackBar->setToolTip(hint);
    trackBar->setTickPosition(QSlider::NoTicks);
    // Transparency lets the top panel's picture show around the groove.
    trackBar->setAttribute(Qt::WA_TranslucentBackground);
    trackBar->setStyleSheet(
        QStringLiteral("QSlider { background: transparent; }"
                       "QSlider::groove:horizontal { height: 4px; border: 1px solid rgb(120,160,190);"
                       " background: rgb(245,250,252); }"
                       "QSlider::handle:horizontal { image: url(:/icons/thumb.svg); width: 11px; height: 18px;"
                       " margin: -8px 0; }"));
    SetTag(trackBar, 0);
    return trackBar;
}

QLabel* TFrmFolvane::CreateValueLabel(const char* name, const QString& text, const QPoint& pos)
{
    auto* label = new QLabel(text, RzPanelTop);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(QFont(QStringLiteral("Arial"), 9));
    label->move(pos);
    label->resize(60, 16);
    return label;
}

void TFrmFolvane::CreateTopPanel()
{
    RzPanelTop = new TTopPanel(this);
    BtnLast = CreateBarButton("BtnLast", 7, { 4, 10, 74, 54 }, QStringLiteral("打开文件"), true);
    BtnOpenFolder = CreateBarButton("BtnOpenFolder", 0, { 80, 10, 74, 54 }, QStringLiteral("打开文件夹"), true);
    BtnSaveAs = CreateBarButton("BtnSaveAs", 1, { 156, 10, 74, 54 }, QStringLiteral("另存为图片"), true);
    BtnFont = CreateBarButton("BtnFont", 5, { 270, 10, 28, 28 }, QStringLiteral("字体"), false);
    TrackBarFontSize
        = CreateTrackBar("TrackBarFontSize", FontSizeRange, { 242, 41, 85, 23 }, QStringLiteral("字体大小"));
    Label1 = CreateValueLabel("Label1", QStringLiteral("8"), { 303, 22 });
    BtnLineSpace = CreateBarButton("BtnLineSpace", 6, { 366, 10, 28, 28 }, QStringLiteral("行间距"), false);
    TrackBarHJJ = CreateTrackBar("TrackBarHJJ", LineSpacingRange, { 338, 41, 85, 23 }, QStringLiteral("行间距"));
    Label2 = CreateValueLabel("Label2", QStringLiteral("0"), { 398, 22 });
    BtnAutoScroll = CreateBarButton("BtnAutoScroll", 3, { 460, 10, 28, 28 }, QStringLiteral("自动滚屏"), false);
    // Checkable, so the button shows whether auto scroll is on.
    BtnAutoScroll->setCheckable(true);
    TrackBarSpeed = CreateTrackBar("TrackBarSpeed", ScrollSpeedRange, { 432, 41, 85, 23 }, QStringLiteral("滚屏速度"));
    Label3 = CreateValueLabel("Label3", QStringLiteral("0.5Sec."), { 493, 22 });

    // The banner panel and its labels start hidden. They are handed to the banner in the
    // constructor.
    PanelAD = new QWidget(RzPanelTop);
    PanelAD->setObjectName(QStringLiteral("PanelAD"));
    PanelAD->setGeometry(538, 20, 170, 48);
    PanelAD->hide();
    ImageAD = new QLabel(PanelAD);
    ImageAD->setObjectName(QStringLiteral("ImageAD"));
    ImageAD->setGeometry(0, 0, 170, 48);
    SetTag(ImageAD, -1);
    // The link and text labels sit on the top panel itself, not inside PanelAD.
    RzURLLabelAD = new QLabel(QStringLiteral("ADURL"), RzPanelTop);
    RzURLLabelAD->setObjectName(QStringLiteral("RzURLLabelAD"));
    RzURLLabelAD->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont urlFont(QStringLiteral("宋体"));
    urlFont.setPixelSize(12);
    urlFont.setUnderline(true);
    RzURLLabelAD->setFont(urlFont);
    RzURLLabelAD->setCursor(Qt::PointingHandCursor);
    RzURLLabelAD->hide();
    LabelAD = new QLabel(QStringLiteral("LabelAD"), RzPanelTop);
    LabelAD->setObjectName(QStringLiteral("LabelAD"));
    LabelAD->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont labelFont = LabelAD->font();
    labelFont.setUnderline(true);
    LabelAD->setFont(labelFont);
    LabelAD->setCursor(Qt::PointingHandCursor);
    LabelAD->hide();
}

void TFrmFolvane::CreateMiddlePanel()
{
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(RzPanelTop);

    auto* RzPanelM = new QWidget(central);
    RzPanelM->setObjectName(QStringLiteral("RzPanelM"));
    auto* middleLayout = new QVBoxLayout(RzPanelM);
    middleLayout->setContentsMargins(4, 4, 4, 4);
    centralLayout->addWidget(RzPanelM, 1);

    auto* RzSplitter1 = new QSplitter(Qt::Horizontal, RzPanelM);
    RzSplitter1->setObjectName(QStringLiteral("RzSplitter1"));
    RzSplitter1->setHandleWidth(7);
    // Neither pane can be dragged down to nothing.
    RzSplitter1->setChildrenCollapsible(false);
    middleLayout->addWidget(RzSplitter1);

    Splitter1 = new QSplitter(Qt::Vertical, RzSplitter1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);

    RzListViewFiles = new QTreeWidget(Splitter1);
    RzListViewFiles->setObjectName(QStringLiteral("RzListViewFiles"));
    RzListViewFiles->setHeaderLabels({ QStringLiteral("文件"), QStringLiteral("大小") });
    RzListViewFiles->setRootIsDecorated(false);
    RzListViewFiles->setUniformRowHeights(true);
    RzListViewFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    RzListViewFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    RzListViewFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzListViewFiles->setIconSize(QSize(16, 16));
    RzListViewFiles->setColumnWidth(0, 161);
    RzListViewFiles->setColumnWidth(1, 55);
    RzListViewFiles->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // Files dropped here arrive as a signal of this control.
    RzListViewFiles->setAcceptDrops(true);

    auto* lower = new QWidget(Splitter1);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(0);

    // 231 is the width the DesignLeft values assume, so the buttons keep their distance from the
    // right edge as the panel resizes. BtnMark at 205 and 22 wide ends at 227, 4 pixels from the
    // edge.
    RzPanel2 = new TRightAnchoredPanel(lower, 231);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    RzPanel2->setFixedHeight(31);
    const auto pageButton = [this](const char* name, int left, int width, int image, const QString& hint) {
        auto* button = new QToolButton(RzPanel2);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(left, 4, width, 22);
        // TRightAnchoredPanel shifts the button from this value on every resize; without it the
        // button would land at the shift alone.
        button->setProperty("DesignLeft", left);
        button->setIcon(SmallIcon(image));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(hint);
        button->setAutoRaise(true);
        return button;
    };
    const auto spacer = [this](const char* name, int left) {
        auto* groove = new QFrame(RzPanel2);
        groove->setObjectName(QString::fromLatin1(name));
        groove->setFrameShape(QFrame::VLine);
        groove->setFrameShadow(QFrame::Sunken);
        groove->setGeometry(left, 5, 8, 20);
        groove->setProperty("DesignLeft", left);
    };
    BtnFirst = pageButton("BtnFirst", 61, 22, 12, QStringLiteral("第一页"));
    BtnUp = pageButton("BtnUp", 83, 22, 2, QStringLiteral("上一页"));
    BtnDown = pageButton("BtnDown", 105, 22, 3, QStringLiteral("下一页"));
    RzToolButton3 = pageButton("RzToolButton3", 127, 22, 13, QStringLiteral("最后一页"));
    spacer("RzSpacer1", 150);
    BtnGoTo = pageButton("BtnGoTo", 159, 36, 4, QStringLiteral("跳转到书签"));
    // InstantPopup opens the bookmark menu on any press, so the button has no click action of its
    // own.
    BtnGoTo->setPopupMode(QToolButton::InstantPopup);
    spacer("RzSpacer2", 196);
    BtnMark = pageButton("BtnMark", 205, 22, 1, QStringLiteral("当前页设书签"));
    lowerLayout->addWidget(RzPanel2);

    PageList = new TPageList(lower);
    PageList->SetBookmarkIcon(SmallIcon(1));
    // The page list and the chapter list share the place below the page buttons.
    auto* PageControlLeft = new QTabWidget(lower);
    PageControlLeft->setObjectName(QStringLiteral("PageControlLeft"));
    PageControlLeft->setDocumentMode(true);
    PageControlLeft->addTab(PageList, QStringLiteral("页码"));
    ChapterPanel = new TChapterPanel(PageControlLeft);
    PageControlLeft->addTab(ChapterPanel, QStringLiteral("章节"));
    lowerLayout->addWidget(PageControlLeft, 1);

    // The file list starts 152 pixels tall and the tab area 400. Only the lower part takes extra
    // height when the window grows.
    Splitter1->setSizes({ 152, 400 });
    Splitter1->setStretchFactor(1, 1);

    auto* reading = new QWidget(RzSplitter1);
    reading->setObjectName(QStringLiteral("PanelReading"));
    auto* readingLayout = new QVBoxLayout(reading);
    readingLayout->setContentsMargins(0, 0, 0, 0);
    readingLayout->setSpacing(0);
    FindBar = new TFindBar(reading);
    // The find bar stays hidden until it is asked for. It sits above the pages in the same column.
    FindBar->hide();
    readingLayout->addWidget(FindBar);
    ScrollBoxPages = new TPageView(reading);
    ScrollBoxPages->setObjectName(QStringLiteral("ScrollBoxPages"));
    ScrollBoxPages->SetClient(this);
    readingLayout->addWidget(ScrollBoxPages, 1);
    // The left column starts 235 wide and keeps its width when the window is resized; the reading
    // column takes the change.
    RzSplitter1->setSizes({ 235, 465 });
    RzSplitter1->setStretchFactor(1, 1);

    setCentralWidget(central);
}

QAction* TFrmFolvane::CreateMenuItem(QMenu* menu, const char* name, const QString& caption, int icon)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    // A negative icon index leaves the item without an icon.
    if (icon >= 0)
        item->setIcon(SmallIcon(icon));
    return item;
}

void TFrmFolvane::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("AdvMainMenu1"));
    auto* styler = new TMenuStyler();
    styler->setObjectName(QStringLiteral("AdvMenuFantasyStyler1"));
    // The styler is parented to the window so that it is deleted with it, because QMenu::setStyle
    // does not take ownership.
    styler->setParent(this);

    const auto topMenu = [&](const char* name, const QString& caption) {
        QMenu* menu = bar->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name));
        // The menu's action gets the same object name, so the menu can also be found as an action
        // by that name.
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        menu->setStyle(styler);
        return menu;
    };
    const auto subMenu = [&](QMenu* parent, const char* name, const QString& caption, int icon, const char* noneName) {
        QMenu* menu = parent->addMenu(SmallIcon(icon), caption);
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        menu->setStyle(styler);
        QAction* none = CreateMenuItem(menu, noneName, QStringLiteral("无"));
        // Data -1 tags the 无 entry that each of these submenus starts with.
        none->setData(-1);
        return menu;
    };
    const auto separator
        = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QString::fromLatin1(name)); };

    QMenu* files = topMenu("M_Files", QStringLiteral("  文件(&F) "));
    QAction* openFile = CreateMenuItem(files, "M_OpenFile", QStringLiteral("打开文件(&O)"));
    QAction* openFolder = CreateMenuItem(files, "M_OpenFolder", QStringLiteral("打开文件夹(&F)"), 5);
    CreateMenuItem(files, "M_SaveAs", QStringLiteral("另存为图片(&S)"), 6);
    separator(files, "N1");
    M_HisFile = subMenu(files, "M_HisFile", QStringLiteral("历史记录 - 文件(&H)"), 14, "M_NoneFile");
    M_HisFolder = subMenu(files, "M_HisFolder", QStringLiteral("历史记录 - 文件夹(&L)"), 14, "M_NoneFolder");
    separator(files, "N4");
    QAction* closeItem = CreateMenuItem(files, "M_Close", QStringLiteral("退出(&X)"));
    connect(closeItem, &QAction::triggered, this, &TFrmFolvane::M_CloseClick);
    Q_UNUSED(openFile);
    Q_UNUSED(openFolder);

    QMenu* mark = topMenu("M_Mark", QStringLiteral("  书签(&M) "));
    QAction* setMark = CreateMenuItem(mark, "M_SetMark", QStringLiteral("当前页设书签(&M)"), 1);
    // With the default window context, Ctrl+M works whenever this window is active.
    setMark->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    separator(mark, "N8");
    M_GoToMark = subMenu(mark, "M_GoToMark", QStringLiteral("跳转到书签(&G)"), 4, "M_MarkNone");
    CreateMenuItem(mark, "M_DelAllMark", QStringLiteral("删除所有书签(&D)"));

    QMenu* option = topMenu("M_Option", QStringLiteral("  选项(&O) "));
    CreateMenuItem(option, "M_Font", QStringLiteral("字体(&F)"), 7);
    CreateMenuItem(option, "M_LineSpace", QStringLiteral("行间距(&H)"), 8);
    separator(option, "N3");
    CreateMenuItem(option, "M_Options", QStringLiteral("设置(&O)"), 15);
    M_NightMode = CreateMenuItem(option, "M_NightMode", QStringLiteral("夜间模式(&N)"));
    M_NightMode->setCheckable(true);
    // F9 works from anywhere through the window's key preview; the menu shows it.
    M_NightMode->setShortcut(QKeySequence(Qt::Key_F9));
    // A widget-context shortcut on an action inside a menu is only live while that menu has focus.
    // Outside it, F9 reaches the command only through the key preview.
    M_NightMode->setShortcutContext(Qt::WidgetShortcut);

    QMenu* act = topMenu("M_Act", QStringLiteral("  应用(&A) "));
    M_AutoScroll = CreateMenuItem(act, "M_AutoScroll", QStringLiteral("自动滚屏(&S)"));
    M_ReadAloud = CreateMenuItem(act, "M_ReadAloud", QStringLiteral("朗读(&R)"));
    M_ReadAloud->setCheckable(true);
    M_ReadAloud->setShortcut(QKeySequence(Qt::Key_F5));
    // Same widget context as F9: F5 is shown in the menu but is not bound by Qt outside it.
    M_ReadAloud->setShortcutContext(Qt::WidgetShortcut);
    connect(M_ReadAloud, &QAction::triggered, this, &TFrmFolvane::M_ReadAloudClick);
    M_Sleep = act->addMenu(QStringLiteral("定时停止朗读"));
    M_Sleep->setObjectName(QStringLiteral("M_Sleep"));
    auto* sleeps = new QActionGroup(M_Sleep);
    // Each entry's data holds its minutes: 0 means no timer and -1 means stopping at the end of
    // the chapter. The group makes the choices exclusive, and 0 starts checked.
    for (const auto& [caption, minutes] : { std::pair { u"不定时", 0 }, std::pair { u"15 分钟", 15 },
             std::pair { u"30 分钟", 30 }, std::pair { u"60 分钟", 60 }, std::pair { u"本章结束时", -1 } }) {
        QAction* item = M_Sleep->addAction(QString::fromUtf16(caption));
        item->setCheckable(true);
        item->setChecked(minutes == 0);
        item->setData(minutes);
        sleeps->addAction(item);
        // The item is captured so that the handler can read the minutes stored in its data.
        connect(item, &QAction::triggered, this, [this, item] { M_SleepItemClick(item); });
    }
    separator(act, "N2");
    CreateMenuItem(act, "M_FTJT", QStringLiteral("繁体转简体(&F)"), 17);
    CreateMenuItem(act, "M_JTFT", QStringLiteral("简体转繁体(&J)"), 16);
    act->addSeparator();
    M_Encoding = act->addMenu(QStringLiteral("编码(&E)"));
    M_Encoding->setObjectName(QStringLiteral("M_Encoding"));
    M_Encoding->setStyle(styler);
    auto* encodings = new QActionGroup(M_Encoding);
    for (const TEncodingMenuItem& entry : EncodingMenuItems()) {
        QAction* item = M_Encoding->addAction(QString::fromUtf16(entry.Caption));
        const QString name = EncodingChoiceName(entry.Choice);
        // The choice with an empty name becomes M_EncodingAuto, so no item gets the bare name
        // M_Encoding that the menu itself uses.
        item->setObjectName(QStringLiteral("M_Encoding") + (name.isEmpty() ? QStringLiteral("Auto") : name));
        item->setCheckable(true);
        item->setData(int(entry.Choice));
        encodings->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { M_EncodingItemClick(item); });
    }

    QMenu* help = topMenu("M_Help", QStringLiteral("  帮助(&H) "));
    QAction* helpContent = CreateMenuItem(help, "M_HelpContent", QStringLiteral("帮助主题(&H)"), 10);
    helpContent->setShortcut(QKeySequence(Qt::Key_F1));
    // The help topic item and the separator after it are built but kept hidden.
    helpContent->setVisible(false);
    QAction* n10 = help->addSeparator();
    n10->setObjectName(QStringLiteral("N10"));
    n10->setVisible(false);
    CreateMenuItem(help, "M_HomePage", QStringLiteral("主页(&P)"), 9);
    CreateMenuItem(help, "M_About", QStringLiteral("关于(&A)"));
}

void TFrmFolvane::CreatePopupMenus()
{
    // Finds the styler by the object name that CreateMenus gave it, so CreateMenus must run first.
    auto* styler = findChild<TMenuStyler*>(QStringLiteral("AdvMenuFantasyStyler1"));
    const auto popup = [&](const char* name) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        menu->setStyle(styler);
        return menu;
    };
    PopupMenuPages = popup("PopupMenuPages");
    CreateMenuItem(PopupMenuPages, "PM_Mark", QStringLiteral("当前页设书签"), 1);

    PopupMenuFiles = popup("PopupMenuFiles");
    CreateMenuItem(PopupMenuFiles, "PM_OpenTxt", QStringLiteral("打开"));
    PopupMenuFiles->addSeparator()->setObjectName(QStringLiteral("N6"));
    CreateMenuItem(PopupMenuFiles, "PM_OpenShell", QStringLiteral("外部打开"));
    CreateMenuItem(PopupMenuFiles, "PM_OpenShellEx", QStringLiteral("使用指定软件打开"));
    PopupMenuFiles->addSeparator()->setObjectName(QStringLiteral("N7"));
    CreateMenuItem(PopupMenuFiles, "PM_Prop", QStringLiteral("属性"));

    PopupMenuMark = popup("PopupMenuMark");
    // The bookmark popup starts with only the 无 entry, with data -1.
    QAction* none = CreateMenuItem(PopupMenuMark, "PM_None", QStringLiteral("无"));
    none->setData(-1);
    // BtnGoTo, created in CreateMiddlePanel, opens this menu.
    BtnGoTo->setMenu(PopupMenuMark);
}

void TFrmFolvane::TakeScreenshotWhenAsked()
{
    // For the run script on a machine without a display: grab the screen, then close normally.
    const QString path = qEnvironmentVariable("QUILLMERE_SCREENSHOT");
    // Without the variable, nothing is scheduled.
    if (path.isEmpty())
        return;
    // A delay that is unset, zero, negative or not a number falls back to 3000 ms.
    const int delay = qEnvironmentVariableIntValue("QUILLMERE_SCREENSHOT_DELAY_MS");
    QTimer::singleShot(delay > 0 ? delay : 3000, this, [this, path] {
        QScreen* screen = QGuiApplication::primaryScreen();
        // When there is no primary screen, or the screen grab comes back null, the window's own
        // rendering is saved instead.
        const QPixmap shot = screen ? screen->grabWindow(0) : grab();
        (shot.isNull() ? grab() : shot).save(path);
        // Nobody is there to answer a notice.
        SaveSessionQuietly();
        // SaveSessionQuietly has already saved, so the close event finds FClosed set and only
        // accepts.
        close();
    });
}
