// Opening a book: the one road by which a text file becomes the open document.

#include "app/ControlTag.h"
#include "app/StatusPane.h"
#include "app/UnitFolvane.h"
#include "app/library/FolderFiles.h"
#include "app/model/TextReader.h"
#include "app/view/PageListModel.h"
#include "app/view/PagePublicMsg.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>
#include <atomic>
#include <functional>
#include <future>

namespace
{

QString CannotOpenText(const QString& fileName, const TTextFile& text)
{
    QString message = QStringLiteral("无法打开文件\r\n") + fileName;
    // A file too large is refused for a reason the reader can act on; the
    // system's own words for other failures are not shown.
    if (text.Failure == TReadFailure::TooLarge)
        message += QStringLiteral("\r\n") + text.Error;
    return message;
}

// Tells the moment the window is closed, before anything else of the close runs.
class TCloseWatch : public QObject
{
public:
    explicit TCloseWatch(std::function<void()> closing)
        : FClosing(std::move(closing))
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            FClosing();
        return false;
    }

private:
    std::function<void()> FClosing;
};

} // namespace

void TFrmFolvane::ShowEncoding(int encoding)
{
    RzStatusPane3->SetCaption(EncodingText(encoding));
}

bool TFrmFolvane::OpenTextFile(const QString& fileName, bool ignoreReadingPoint)
{
    // One open at a time: input that could start another is held meanwhile.
    if (FOpening || FClosed)
        return false;
    // The scan of the open book's chapters would only slow the read down; it
    // starts again if that book stays open.
    const bool rescanChapters = FChapterScanner->Running();
    FChapterScanner->Cancel();
    std::optional<TLoadedBook> book = LoadBookShowingProgress(fileName);
    // Closed while the book was read: the book being left was saved, the new one is dropped.
    if (!book || FClosed)
        return false;
    const QString failure = CannotOpenText(fileName, book->Text);
    const bool goToReadingPoint = !ignoreReadingPoint && FSettings->Values().AutoLocation;
    const TBookDocument::TAdoptResult adopted = FDocument->Adopt(std::move(*book), goToReadingPoint);
    if (adopted != TBookDocument::TAdoptResult::Opened && rescanChapters)
        FChapterScanner->Start(FDocument->Source());
    switch (adopted) {
    case TBookDocument::TAdoptResult::AlreadyOpen:
        return true;
    case TBookDocument::TAdoptResult::Failed:
        FPrompter->Error(this, failure);
        return false;
    case TBookDocument::TAdoptResult::Opened:
        return true;
    }
    return false;
}

std::optional<TLoadedBook> TFrmFolvane::LoadBookShowingProgress(const QString& fileName)
{
    // The new book is read, keyed and laid out completely before the open one
    // is touched. A book that takes longer than a moment is read on a thread
    // of its own while the window repaints and can be closed; input that acts
    // on a book is held until the new book is in place (eventFilter).
    const TPageLayout layout { FLineFonts[1], FLineFonts[2], PagePublicMsg.LineSpacing };
    const QString choiceFile = FDocument->EncodingChoiceFile();
    // Closing the window calls the read off. Declared before the future,
    // whose end waits for the read, so the flag outlives every use of it.
    std::atomic<bool> cancel = false;
    std::future<TLoadedBook> loading = std::async(std::launch::async, [fileName, layout, choiceFile, &cancel] {
        return LoadBook(fileName, layout, choiceFile, TEncodingChoice::Auto, &cancel);
    });
    if (loading.wait_for(FLongOpen) == std::future_status::ready)
        return loading.get();

    FOpening = true;
    const bool autoScroll = TimerScroll->isActive();
    TimerScroll->stop();
    const QString before = RzStatusPane2->Caption();
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    // The read is called off at once, and ends within a chunk.
    TCloseWatch watch([&] {
        cancel = true;
        loop.quit();
    });
    installEventFilter(&watch);
    connect(&tick, &QTimer::timeout, &loop, [&] {
        if (loading.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            loop.quit();
            return;
        }
        RzStatusPane2->SetCaption(QStringLiteral("正在打开 %1 … %2 秒 ")
                                      .arg(QFileInfo(fileName).fileName())
                                      .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    });
    tick.start(100);
    loop.exec();
    removeEventFilter(&watch);
    // The loop also ends when the application quits (a termination signal).
    if (FClosed)
        cancel = true;
    FOpening = false;
    RzStatusPane2->SetCaption(before);
    if (autoScroll && !FClosed)
        TimerScroll->start();
    return loading.get();
}

void TFrmFolvane::ShowBook()
{
    const TBookDocument& doc = *FDocument;
    const int startPage = doc.CurPage();
    const int startLine = doc.LineInPage();
    PagePublicMsg.FileName = QFileInfo(doc.Path()).fileName();
    ShowEncoding(doc.Encoding());
    ShowEncodingChoice();

    ScrollBoxPages->Tag = -1;
    ScrollBoxPages->DisableAutoRange();
    SetTag(RzListViewPages, -1);
    ScrollBoxPages->SetVertPosition(0);
    ScrollBoxPages->SetHorzPosition(0);
    // The first ten pages and the last get their boxes; the rest as the view nears them.
    const int count = doc.PageCount();
    for (int i = 0; i < count && i < 10; ++i)
        CreatePageView(i, true, PageGap + i * doc.Pages().Slot());
    if (count > 10)
        CreatePageView(count - 1, true, PageGap + (count - 1) * doc.Pages().Slot());
    FPageListModel->Reset(&doc.Pages());

    RzStatusPane4->SetCaption(doc.Path());
    RebuildMarkMenus(false);
    AddFileHistory(doc.Path());

    ScrollBoxPages->EnableAutoRange();
    ScrollBoxPages->viewport()->update();
    ScrollBoxPages->Tag = 0;
    // The start page is current already; the view goes there without asking the list.
    if (startPage > 0)
        GoToLine(startPage - 1, startLine);
    ScrollBoxPagesCanResize();
    SetTag(RzListViewPages, 0);
    ShowCurPage();
    ResetSearch();
    ResetChapters();
}

void TFrmFolvane::ListFiles(const std::vector<TListedFile>& files)
{
    RzListViewFiles->setUpdatesEnabled(false);
    RzListViewFiles->clear();
    const QIcon icon(QStringLiteral(":/icons/small/11.svg"));
    for (const TListedFile& file : files) {
        auto* item = new QTreeWidgetItem(RzListViewFiles);
        item->setText(0, QFileInfo(file.Path).fileName());
        item->setText(1, FormatFileSize(file.Size));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, FullPathRole, file.Path);
        item->setIcon(0, icon);
    }
    RzListViewFiles->setUpdatesEnabled(true);
    if (QTreeWidgetItem* first = RzListViewFiles->topLevelItem(0)) {
        RzListViewFiles->setCurrentItem(first);
        RzListViewFiles->scrollToItem(first);
    }
}

void TFrmFolvane::OpenDroppedFiles(const QStringList& paths)
{
    const TDropFiles drop = CollectDroppedFiles(paths);
    for (const QString& folder : drop.FoldersWithFiles)
        AddFolderHistory(folder);
    if (drop.Files.empty())
        return;
    if (!OpenTextFile(drop.Files.front().Path, false))
        return;
    ListFiles(drop.Files);
    ScrollBoxPages->setFocus();
}

void TFrmFolvane::OpenCommandLine(const QStringList& paths)
{
    QStringList absolute;
    for (const QString& path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    OpenDroppedFiles(absolute);
}

void TFrmFolvane::OpenLastBookWhenAsked()
{
    if (!FSettings->Values().ReopenLastBook || FFileHistory.Entries().isEmpty())
        return;
    const QString last = FFileHistory.Entries().first();
    // A book gone since the last run is simply not opened.
    if (QFileInfo(last).isFile())
        OpenFiles({ last });
}
