#pragma once
// The main window: every control of the reader. It makes the views of the
// open book (TBookDocument) and of the settings (TReaderSettings), connects
// them, and keeps the controls' handlers; the views observe the book and
// keep their own state.

#include "app/PlatformShell.h"
#include "app/Prompter.h"
#include "app/SaveFailureNotice.h"
#include "app/library/BookDocument.h"
#include "app/library/BookLoader.h"
#include "app/library/FolderFiles.h"
#include "app/library/RecentList.h"
#include "app/model/PageModel.h"
#include "app/model/ReaderSettings.h"
#include "app/view/PageView.h"
#include "app/view/TextDrawer.h"
#include "common/DecoderWarmUp.h"
#include "online/AdBanner.h"

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QLabel;
class QMenu;
class QSlider;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class TAnimatedCursor;
class TBookLoader;
class TChapterPanel;
class TFindBar;
class TPageList;
class TReadAloud;
class TReadingStatusBar;
class TSleepClock;
class TSpeaker;
class TSyncController;
class TSyncKeyring;
class TStartPageStore;
class TTopPanel;

// The file list keeps each file's full path in this role of its first column.
constexpr int FullPathRole = Qt::UserRole + 1;

// How long an open may take before the window shows its progress and stays
// responsive: a book opened at start shows at once, without a frame of an
// empty window.
inline constexpr std::chrono::milliseconds LongOpen { 400 };
// The same for reading the open book again in another encoding: its page
// stays on screen meanwhile, so a read longer than a frame goes on while the
// window does.
inline constexpr std::chrono::milliseconds LongDecode { 16 };

class TFrmFolvane : public QMainWindow, private TPageViewClient
{
    Q_OBJECT
public:
    // The prompter answers every question the window asks, the shell takes the
    // files handed to the desktop; tests pass a scripted prompter and a recording shell.
    // adListURL is the full address of the advertisement list; empty fetches nothing.
    explicit TFrmFolvane(std::unique_ptr<TPrompter> prompter = std::make_unique<TQtPrompter>(),
        std::unique_ptr<TShell> shell = std::make_unique<TPlatformShell>(),
        const QString& adListURL = DefaultAdListURL(), QWidget* parent = nullptr);
    ~TFrmFolvane() override;

    // Opens the book, then calls then with whether it is open. A short read
    // ends before this returns; a long one goes on while the window repaints,
    // shows its progress and can be called off (Esc) or closed, with input
    // that acts on a book held until the book is in place.
    void OpenTextFile(const QString& fileName, bool ignoreReadingPoint, std::function<void(bool opened)> then = {});
    // Paths given on the command line, treated as a drop on the window.
    void OpenCommandLine(const QStringList& paths);
    // The most recent book of the file history, when the settings ask for it at start.
    void OpenLastBookWhenAsked();

    // Saves everything the close box saves, once; for the end of the
    // desktop session and termination signals, which allow no questions.
    void SaveSessionQuietly();
    // The window was closed; an open still under way is dropped.
    bool IsClosed() const { return FClosed; }
    // A read is under way: opening a book or choosing an encoding.
    bool IsReading() const;
    // Tests read aloud through a speaker of theirs; by default the desktop's
    // engine is started the first time reading aloud is asked for.
    void SetSpeakerForTesting(TSpeaker* speaker, TSleepClock* clock);
    bool IsReadingAloud() const;
    // Tests make every read a long one, to act while it runs.
    void SetLongOpenForTesting(std::chrono::milliseconds wait) { FLongOpen = wait; }

    const TBookDocument& Document() const { return *FDocument; }
    const TReaderSettings& Settings() const { return *FSettings; }
    // Read-only views for tests and the benchmark.
    const TPages& Pages() const { return FDocument->Pages(); }
    int CurPage() const { return FDocument->CurPage(); }
    const TLineFont& LineFont(int kind) const { return FLineFonts[kind]; }
    int32_t TotalChars() const { return FDocument->TotalChars(); }
    const QString& FileKey() const { return FDocument->FileKey(); }
    const QStringList& FileHistory() const { return FFileHistory.Entries(); }
    const QStringList& FolderHistory() const { return FFolderHistory.Entries(); }
    std::optional<TPageBox> PageBox(int index) const;
    // The page as the reading area draws it, for tests that compare the screen.
    QImage RenderPage(int index) const;

    int RelayoutCount() const { return FRelayoutCount; }

    void GoToPage(int pageIndex);
    // When this machine syncs its places and marks with the others.
    TSyncController* Sync() const { return FSync; }
    // The page, with its display line at the middle of the view when it can be.
    void GoToLine(int pageIndex, int line);
    void RelayoutPages();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Lifecycle
    void ConnectHandlers();
    void FormCreate();
    void FormShow();
    void FormClose();
    void CreateSync();
    void SyncBookUpdated(const QString& key);
    void FormDestroy();
    void M_CloseClick();
    // One notice per file and run: a failing disk must not nag at every page turn.
    void ReportWriteFailure(const QString& path, const QString& error);

    // Building the window
    void CreateTopPanel();
    void CreateMiddlePanel();
    void CreateMenus();
    void CreatePopupMenus();
    QToolButton* CreateBarButton(
        const char* name, int image, const QRect& geometry, const QString& text, bool showCaption);
    QSlider* CreateTrackBar(const char* name, TSettingRange range, const QRect& geometry, const QString& hint);
    QLabel* CreateValueLabel(const char* name, const QString& text, const QPoint& pos);
    QAction* CreateMenuItem(QMenu* menu, const char* name, const QString& caption, int icon = -1);
    void TakeScreenshotWhenAsked();

    // Settings
    void LoadSettings();
    void SaveSettings();
    void SettingsChanged(const TSettings& before, const TSettings& now);
    // Applies the settings that need no re-layout: history sizes, text quality, colours, paper.
    void ShowSettings(const TSettings& now, bool reloadPaper);
    // Night mode on the pages, the reading area and the lists, or the day back.
    void ShowNightMode(const TSettings& now);
    void ApplySetting(const std::function<void(TSettings&)>& change);
    void PreparePaper(bool reload);
    void MeasureBodyFont();
    TPageLayout PageLayout() const;
    void SetTrackBarQuietly(QSlider* trackBar, int position);
    void TrackBarFontSizeChange();
    void TrackBarHJJChange();
    void TrackBarSpeedChange();

    // History
    void LoadFileHistory();
    void LoadFolderHistory();
    void SaveFileHistory();
    void SaveFolderHistory();
    void AddFileHistory(const QString& path);
    void TrimFileHistory(int maxCount);
    void TrimFolderHistory(int maxCount);
    void RebuildFileHistoryMenu(QMenu* menu);
    void RebuildFolderHistoryMenu(QMenu* menu);
    void RebuildHistoryMenu(QMenu* menu, const QStringList& list, void (TFrmFolvane::*click)(QAction*));
    void FileHistoryItemClick(QAction* item);
    void FolderHistoryItemClick(QAction* item);

    // Reading books
    // Runs job on the loader; finish takes its book on the window's thread,
    // now when the read ends within wait, or when it ends.
    void ReadBook(const QString& fileName, std::chrono::milliseconds wait, TBookLoader::TJob job,
        std::function<void(TLoadedBook&&)> finish);
    void BookRead(std::shared_ptr<TLoadedBook> book);
    void ShowReadProgress();
    void CancelRead();
    void ShowBook();
    void ListFiles(const std::vector<TListedFile>& files);
    void OpenDroppedFiles(const QStringList& paths);
    void AddFolderHistory(const QString& folder);

    // Bookmarks
    void WriteBookmarks();
    QString MarkCaption(int pageIndex) const;
    void RebuildMarkMenus(bool keepCaptions);
    void ShowMark(int pageIndex);
    void MarkItemClick(QAction* item);
    void M_SetMarkClick();
    void M_DelAllMarkClick();

    // Reading area and page list
    void ScrollBoxPagesClick();
    void ScrollBoxPagesEnter();
    void ScrollBoxPagesExit();
    void RzListViewPagesSelectItem(int row);

    // Navigation
    // True when the key was a reading key of the window's own.
    bool FormKeyDown(QKeyEvent* event);
    void ToggleFullScreen();
    void FormMouseWheel(QWheelEvent* event);
    void PageViewMouseDown(int pageIndex, QMouseEvent* event);
    void PageViewMouseMove(int pageIndex, QMouseEvent* event);
    void PageViewMouseUp(int pageIndex, QMouseEvent* event);
    void BtnFirstClick();
    void BtnUpClick();
    void BtnDownClick();
    void RzToolButton3Click();
    void BtnAutoScrollClick();
    void TimerScrollTimer();

    // Dialogs and script conversion
    void M_OptionsClick();
    void M_NightModeClick();
    void M_AboutClick();
    void M_HomePageClick();
    void M_SaveAsClick();
    void M_FTJTClick();
    void M_JTFTClick();
    void ConvertCommand(int mode);
    void M_EncodingItemClick(QAction* item);
    void ShowEncodingChoice();
    void OfferStartPage(const QString& address);

    // Typography
    void BtnFontClick();
    void BtnLineSpaceClick();
    void ShowLineSpaceDialog();

    // Files and folders
    void ConnectFileHandlers();
    void BtnLastClick();
    void OpenFiles(const QStringList& paths);
    void BtnOpenFolderClick();
    bool SelectFolder(const QString& title, QString& folder);
    void OpenFolder(const QString& folder);
    void RzListViewFilesMouseDown(QMouseEvent* event);
    bool RzListViewFilesDragEvent(QEvent* event);
    QString ListFilePath() const;
    void PM_OpenTxtClick();
    void PM_OpenShellClick();
    void PM_OpenShellExClick();
    void PM_PropClick();

    // Reading aloud
    TReadAloud& ReadAloud();
    void M_ReadAloudClick();
    void StopReadingAloud();
    void ReadAloudStopped(int why, const QString& message);
    void M_SleepItemClick(QAction* item);

    // Find bar
    void OpenFindBar();
    void CloseFindBar();
    void FindStep(bool forward);
    // Ctrl+Down and Ctrl+Up: the next chapter's heading, or the start of the
    // chapter being read (the one before, from its heading), at the top of the view.
    void ChapterStep(bool forward);
    void ChapterPanelPatternWanted();

    // TPageViewClient
    QImage RenderPageView(const TOnePage& page, int index) const override;
    TLineMetrics PageViewLineMetrics() const override;

    // The first member, so the decoder tables are being built while the window is made.
    TDecoderWarmUp FDecoderWarmUp;
    std::unique_ptr<TShell> FShell;
    std::unique_ptr<TPrompter> FPrompter;
    // The row under the last press on the file list; invalid when the press hit
    // no row or the list has been refilled since.
    QPersistentModelIndex FListFileItem;
    // Where the open dialog starts: the folder it was last left in, for this run.
    QString FOpenDialogFolder;

    TBookDocument* FDocument = nullptr;
    TReaderSettings* FSettings = nullptr;
    TBookLoader* FLoader = nullptr;
    std::unique_ptr<TSyncKeyring> FSyncKeyring;
    TSyncController* FSync = nullptr;
    // The current page when the open book opened: a reader who is elsewhere has moved.
    int FPageAtOpen = 0;
    TRecentList FFileHistory;
    TRecentList FFolderHistory;

    // Typography measured from the settings; index 1 body text, 2 the second line kind.
    std::array<TLineFont, 3> FLineFonts;
    QFont FMeasureCanvas;
    TAAFont FAAFont;

    int FDragX = 0;
    int FDragY = 0;
    bool FDragging = false;
    int FWheelDelta = 0;
    TSaveFailureNotice FSaveFailures;
    // What a long read does with its book when it arrives, and the notice
    // it took the place of.
    std::function<void(TLoadedBook&&)> FReadFinish;
    QString FNoticeBeforeRead;
    bool FScrollingBeforeRead = false;
    QTimer* FReadProgress = nullptr;
    QString FReadName;
    std::chrono::milliseconds FLongOpen = LongOpen;
    bool FFullScreen = false;
    Qt::WindowStates FWindowStateBeforeFullScreen;
    bool FQuietClose = false;
    const QKeyEvent* FPreviewedKey = nullptr;
    quint64 FPreviewedTime = 0;
    QPointer<QWidget> FPreviewedWidget;
    int FRelayoutCount = 0;
    bool FShown = false;
    bool FClosed = false;
    bool FConversionNoticeShown = false;

    // Controls, named as the user-visible design names them
    TTopPanel* RzPanelTop = nullptr;
    QToolButton* BtnLast = nullptr;
    QToolButton* BtnOpenFolder = nullptr;
    QToolButton* BtnSaveAs = nullptr;
    QToolButton* BtnFont = nullptr;
    QSlider* TrackBarFontSize = nullptr;
    QLabel* Label1 = nullptr;
    QToolButton* BtnLineSpace = nullptr;
    QSlider* TrackBarHJJ = nullptr;
    QLabel* Label2 = nullptr;
    QToolButton* BtnAutoScroll = nullptr;
    QSlider* TrackBarSpeed = nullptr;
    QLabel* Label3 = nullptr;
    QWidget* PanelAD = nullptr;
    QLabel* ImageAD = nullptr;
    QLabel* RzURLLabelAD = nullptr;
    QLabel* LabelAD = nullptr;

    QSplitter* Splitter1 = nullptr;
    QTreeWidget* RzListViewFiles = nullptr;
    QWidget* RzPanel2 = nullptr;
    QToolButton* BtnFirst = nullptr;
    QToolButton* BtnUp = nullptr;
    QToolButton* BtnDown = nullptr;
    QToolButton* RzToolButton3 = nullptr;
    QToolButton* BtnGoTo = nullptr;
    QToolButton* BtnMark = nullptr;
    TPageList* PageList = nullptr;
    TChapterPanel* ChapterPanel = nullptr;
    TFindBar* FindBar = nullptr;
    TPageView* ScrollBoxPages = nullptr;
    TReadingStatusBar* RzStatusBar1 = nullptr;
    TAnimatedCursor* FHandCursor = nullptr;

    QTimer* TimerScroll = nullptr;
    TAdBanner* FAdBanner = nullptr;
    std::unique_ptr<TStartPageStore> FStartPageStore;

    QMenu* M_HisFile = nullptr;
    QMenu* M_HisFolder = nullptr;
    QMenu* M_GoToMark = nullptr;
    QMenu* M_Encoding = nullptr;
    QAction* M_AutoScroll = nullptr;
    QAction* M_ReadAloud = nullptr;
    QMenu* M_Sleep = nullptr;
    TSpeaker* FSpeaker = nullptr;
    TSleepClock* FSleepClock = nullptr;
    TReadAloud* FReadAloud = nullptr;
    QAction* M_NightMode = nullptr;
    QMenu* PopupMenuPages = nullptr;
    QMenu* PopupMenuFiles = nullptr;
    QMenu* PopupMenuMark = nullptr;
};
