// Opening a book: the one road by which a text file becomes the open document.

#include "app/ReadingStatusBar.h"
#include "app/UnitFolvane.h"
#include "app/library/BookLoader.h"
#include "app/library/FolderFiles.h"
#include "app/model/TextReader.h"
#include "app/view/PagePublicMsg.h"

#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <functional>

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

} // namespace

bool TFrmFolvane::IsReading() const
{
    return FLoader->Running();
}

TPageLayout TFrmFolvane::PageLayout() const
{
    return { FLineFonts[1], FLineFonts[2], PagePublicMsg.LineSpacing };
}

void TFrmFolvane::OpenTextFile(const QString& fileName, bool ignoreReadingPoint, std::function<void(bool opened)> then)
{
    const auto done = [then](bool opened) {
        if (then)
            then(opened);
    };
    // One read at a time: input that could start another is held meanwhile.
    if (FLoader->Running() || FClosed) {
        done(false);
        return;
    }
    const TPageLayout layout = PageLayout();
    const QString choiceFile = FDocument->EncodingChoiceFile();
    const QString markFile = FDocument->MarkFile();
    const QString placeFile = FDocument->PlaceFile();
    // The book being left is saved first, on the reading thread, where a
    // bookmark file locked by another copy keeps no window waiting.
    const TRecordWrite outgoing = FDocument->PendingRecordWrite();
    auto written = std::make_shared<TRecordWritten>();
    auto job = [=](const std::atomic<bool>& cancelled) {
        *written = WriteRecordNow(outgoing);
        TLoadedBook book = LoadBook(fileName, layout, choiceFile, TEncodingChoice::Auto, &cancelled);
        book.OutgoingWritten = true;
        if (!book.Failed())
            book.Record = ReadBookRecord(markFile, placeFile, fileName, book.Key);
        return book;
    };
    ReadBook(fileName, FLongOpen, std::move(job), [=, this](TLoadedBook&& book) {
        const TMarkWrite marks = FDocument->RecordWritten(outgoing, *written);
        if (!marks.Written && !marks.Skipped)
            ReportWriteFailure(FDocument->MarkFile(), marks.Error);
        // Closed or called off while the book was read: the new one is dropped.
        if (FClosed || book.Text.Failure == TReadFailure::Cancelled) {
            done(false);
            return;
        }
        const QString failure = CannotOpenText(fileName, book.Text);
        const bool goToReadingPoint = !ignoreReadingPoint && FSettings->Values().AutoLocation;
        switch (FDocument->Adopt(std::move(book), goToReadingPoint)) {
        case TBookDocument::TAdoptResult::Failed:
            FPrompter->Error(this, failure);
            done(false);
            return;
        case TBookDocument::TAdoptResult::AlreadyOpen:
        case TBookDocument::TAdoptResult::Opened:
            done(true);
            return;
        }
    });
}

void TFrmFolvane::ReadBook(const QString& fileName, std::chrono::milliseconds wait, TBookLoader::TJob job,
    std::function<void(TLoadedBook&&)> finish)
{
    // The scan of the open book's chapters would only slow the read down; it
    // goes on if that book stays open.
    FDocument->PauseChapterScan();
    FLoader->Start(std::move(job));
    // Tests ask for every read to be a long one.
    if (std::optional<TLoadedBook> book = wait.count() > 0 ? FLoader->WaitFor(wait) : std::nullopt) {
        finish(std::move(*book));
        FDocument->ResumeChapterScan();
        return;
    }
    // A long read: the window repaints, shows the progress and can be
    // closed; the book arrives by BookRead.
    FReadFinish = std::move(finish);
    FReadName = QFileInfo(fileName).fileName();
    FScrollingBeforeRead = TimerScroll->isActive();
    TimerScroll->stop();
    FNoticeBeforeRead = RzStatusBar1->Notice();
    ShowReadProgress();
    FReadProgress->start();
}

void TFrmFolvane::ShowReadProgress()
{
    RzStatusBar1->SetNotice(QStringLiteral("正在打开 %1 … %2 秒 （Esc 取消）")
                                .arg(FReadName)
                                .arg(FLoader->ElapsedMs() / 1000.0, 0, 'f', 1));
}

void TFrmFolvane::BookRead(std::shared_ptr<TLoadedBook> book)
{
    FReadProgress->stop();
    RzStatusBar1->SetNotice(FNoticeBeforeRead);
    std::function<void(TLoadedBook &&)> finish = std::move(FReadFinish);
    FReadFinish = nullptr;
    if (finish)
        finish(std::move(*book));
    FDocument->ResumeChapterScan();
    if (FScrollingBeforeRead && !FClosed && FDocument->PageCount() > 0)
        TimerScroll->start();
    FScrollingBeforeRead = false;
}

void TFrmFolvane::CancelRead()
{
    FLoader->Cancel();
}

void TFrmFolvane::ShowBook()
{
    const TBookDocument& doc = *FDocument;
    // Drawn in every page's header: set before the views paint the new book.
    PagePublicMsg.FileName = QFileInfo(doc.Path()).fileName();
    ShowEncodingChoice();
    RebuildMarkMenus(false);
    AddFileHistory(doc.Path());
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
    OpenTextFile(drop.Files.front().Path, false, [this, files = drop.Files](bool opened) {
        if (!opened)
            return;
        ListFiles(files);
        ScrollBoxPages->setFocus();
    });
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
