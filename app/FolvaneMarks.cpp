// Bookmarks of the open book: the mark commands and the two menus that list
// the document's marked pages.

#include "app/UnitFolvane.h"
#include "app/model/PageConversion.h"
#include "app/model/Pagination.h"
#include "app/view/PageList.h"
#include "common/FolvaneFun.h"
#include "common/Gbk.h"

#include <QAction>
#include <QMenu>

void TFrmFolvane::WriteBookmarks()
{
    const TMarkWrite written = FDocument->WriteRecord();
    // Only a write that neither happened nor was skipped counts as a failure.
    if (!written.Written && !written.Skipped)
        ReportWriteFailure(FDocument->MarkFile(), written.Error);
}

// Builds the caption for one page. Page index 4 gives page number 5, padded by ZeroPad to width 3,
// followed by the page's first line. That line is converted to the document's script as GBK bytes,
// shortened by EllipsisText to 20, then decoded back.
QString TFrmFolvane::MarkCaption(int pageIndex) const
{
    // The page's first line as the page list shows it.
    const QByteArray firstText
        = ConvertByMode(OriginalFirstText(FDocument->Pages()[size_t(pageIndex)]), FDocument->Script());
    return QStringLiteral("第") + ZeroPad(QString::number(pageIndex + 1), 3) + QStringLiteral(" 页 (")
        + FromGbk(EllipsisText(firstText, 20)) + u')';
}

void TFrmFolvane::RebuildMarkMenus(bool keepCaptions)
{
    // Items of pages still marked keep the caption they were made with.
    QHash<int, QString> captions;
    // Captions are taken from PopupMenuMark alone, keyed by the page index in each item's data.
    if (keepCaptions)
        for (const QAction* item : PopupMenuMark->actions())
            captions.insert(item->data().toInt(), item->text());
    PopupMenuMark->clear();
    M_GoToMark->clear();

    const std::vector<int> marked = FDocument->MarkedPages();
    const auto addItem = [this](QMenu* menu, int pageIndex, const QString& caption) {
        QAction* item = menu->addAction(caption);
        item->setData(pageIndex);
        connect(item, &QAction::triggered, this, [this, item] { MarkItemClick(item); });
        return item;
    };
    // For each page in the order MarkedPages returns, each menu gets one item, and both items
    // carry the same caption.
    for (int pageIndex : marked) {
        const QString caption = captions.value(pageIndex, MarkCaption(pageIndex));
        addItem(PopupMenuMark, pageIndex, caption);
        addItem(M_GoToMark, pageIndex, caption);
    }
    if (marked.empty()) {
        // The placeholders carry -1, which MarkItemClick rejects.
        addItem(PopupMenuMark, -1, QStringLiteral("无"))->setObjectName(QStringLiteral("PM_None"));
        addItem(M_GoToMark, -1, QStringLiteral("无"))->setObjectName(QStringLiteral("M_MarkNone"));
    }
}

void TFrmFolvane::ShowMark(int)
{
    // The page argument is ignored; the menus are rebuilt keeping the existing captions.
    RebuildMarkMenus(true);
}

void TFrmFolvane::MarkItemClick(QAction* item)
{
    const int pageIndex = item->data().toInt();
    // Indexes outside the page list, such as the placeholder's -1, do nothing.
    if (pageIndex < 0 || pageIndex >= PageList->RowCount())
        return;
    PageList->SelectRow(pageIndex);
}

void TFrmFolvane::M_SetMarkClick()
{
    if (FDocument->PageCount() == 0) {
        FPrompter->Notice(this, QStringLiteral("请先打开一个文件"));
        return;
    }
    // CurPage counts from 1, while marks and pages are indexed from 0.
    const int n = FDocument->CurPage();
    if (n < 1 || n > FDocument->PageCount())
        return;
    // A marked page asks whether to remove its mark; an unmarked one asks whether to set it.
    if (FDocument->Pages().Bookmarked(size_t(n - 1))) {
        if (FPrompter->Question(this, QStringLiteral("确实要取消该页的书签吗？")))
            FDocument->SetMark(n - 1, false);
    } else if (FPrompter->ConfirmSetMark(this)) {
        FDocument->SetMark(n - 1, true);
    }
}

void TFrmFolvane::M_DelAllMarkClick()
{
    if (FDocument->PageCount() == 0) {
        FPrompter->Notice(this, QStringLiteral("请先打开一个文件"));
        return;
    }
    if (!FPrompter->Question(this, QStringLiteral("确实要删除所有的书签吗？")))
        return;
    FDocument->ClearMarks();
}
