// Opening a book: the one road by which a text file becomes the open document.

#include "app/ControlTag.h"
#include "app/StatusPane.h"
#include "app/UnitFolvane.h"
#include "app/library/FolderFiles.h"
#include "app/model/TextReader.h"
#include "app/view/PageListModel.h"
#include "app/view/PagePublicMsg.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>

void TFrmFolvane::ShowEncoding(int encoding)
{
    RzStatusPane3->SetCaption(EncodingText(encoding));
}

bool TFrmFolvane::OpenTextFile(const QString& fileName, bool ignoreReadingPoint)
{
    // The new book is read, keyed and laid out completely before the open one
    // is touched, and no event runs until it is in place: no handler can see
    // a half-switched book.
    TLoadedBook book = LoadBook(fileName, TPageLayout{FLineFonts[1], FLineFonts[2], PagePublicMsg.LineSpacing},
                                FDocument->EncodingChoiceFile());
    const bool goToReadingPoint = !ignoreReadingPoint && FSettings->Values().AutoLocation;
    switch (FDocument->Adopt(std::move(book), goToReadingPoint)) {
    case TBookDocument::TAdoptResult::AlreadyOpen:
        return true;
    case TBookDocument::TAdoptResult::Failed:
        FPrompter->Error(this, QStringLiteral("无法打开文件\r\n") + fileName);
        return false;
    case TBookDocument::TAdoptResult::Opened:
        return true;
    }
    return false;
}

void TFrmFolvane::ShowBook()
{
    const TBookDocument& doc = *FDocument;
    const int startPage = doc.CurPage();
    PagePublicMsg.FileName = QFileInfo(doc.Path()).fileName();
    ShowEncoding(doc.Encoding());
    ShowEncodingChoice();

    ScrollBoxPages->Tag = -1;
    ScrollBoxPages->DisableAutoRange();
    SetTag(RzListViewPages, -1);
    ScrollBoxPages->SetVertPosition(0);
    ScrollBoxPages->SetHorzPosition(0);
    qint64 top = PageGap;
    const int count = doc.PageCount();
    for (int i = 0; i < count; ++i)
        top = CreatePageView(i, i < 10 || i == count - 1, top);
    FPageListModel->Reset(&doc.Pages());

    RzStatusPane4->SetCaption(doc.Path());
    RebuildMarkMenus(false);
    AddFileHistory(doc.Path());

    ScrollBoxPages->EnableAutoRange();
    ScrollBoxPages->viewport()->update();
    ScrollBoxPages->Tag = 0;
    // The start page is current already; the view goes there without asking the list.
    if (startPage > 0)
        GoToPage(startPage - 1);
    ScrollBoxPagesCanResize();
    SetTag(RzListViewPages, 0);
    ShowCurPage();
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
