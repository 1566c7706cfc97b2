// The file list and the ways books reach it: the open dialog, a folder,
// drops, and the commands that hand a listed file to the desktop.

#include "app/StatusPane.h"
#include "app/UnitFolvane.h"
#include "app/library/FolderFiles.h"
#include "common/AppPaths.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <functional>

namespace
{

// Lets the window act on another object's events without a subclass of it.
class TEventHook : public QObject
{
public:
    using THandler = std::function<bool(QEvent*)>;

    // Parented to the watched object, the hook is destroyed with it, so the filter never outlives
    // the widget and nothing else has to delete the hook.
    TEventHook(QObject* watched, THandler handler)
        : QObject(watched)
        , FHandler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    // True swallows the event; false lets it go on to the watched object.
    bool eventFilter(QObject*, QEvent* event) override { return FHandler(event); }

private:
    THandler FHandler;
};

bool IsDragEvent(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

// Keeps only URLs that name local files, in order. A drag of one web link and one local file gives
// one path, and no mime data gives none.
QStringList LocalFilePaths(const QMimeData* data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

void TFrmFolvane::ConnectFileHandlers()
{
    // Finds the menu action by object name among the window's children and ties its trigger to a
    // handler that takes no arguments.
    const auto bind = [this](const char* name, void (TFrmFolvane::*handler)()) {
        QAction* item = findChild<QAction*>(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, handler);
    };
    connect(BtnLast, &QToolButton::clicked, this, &TFrmFolvane::BtnLastClick);
    bind("M_OpenFile", &TFrmFolvane::BtnLastClick);
    connect(BtnOpenFolder, &QToolButton::clicked, this, &TFrmFolvane::BtnOpenFolderClick);
    bind("M_OpenFolder", &TFrmFolvane::BtnOpenFolderClick);
    bind("PM_OpenTxt", &TFrmFolvane::PM_OpenTxtClick);
    bind("PM_OpenShell", &TFrmFolvane::PM_OpenShellClick);
    bind("PM_OpenShellEx", &TFrmFolvane::PM_OpenShellExClick);
    bind("PM_Prop", &TFrmFolvane::PM_PropClick);
    // The placeholders become the first history entries once there are any.
    QAction* noneFile = findChild<QAction*>(QStringLiteral("M_NoneFile"));
    // Connected here because RebuildHistoryMenu connects only the actions it adds itself. The
    // placeholder is reused as item 0 and reads its index from its data when clicked.
    connect(noneFile, &QAction::triggered, this, [this, noneFile] { FileHistoryItemClick(noneFile); });
    QAction* noneFolder = findChild<QAction*>(QStringLiteral("M_NoneFolder"));
    connect(noneFolder, &QAction::triggered, this, [this, noneFolder] { FolderHistoryItemClick(noneFolder); });

    // Presses and drops land on the viewport; a drop may also reach the list
    // itself where the viewport does not take it.
    RzListViewFiles->setAcceptDrops(true);
    RzListViewFiles->viewport()->setAcceptDrops(true);
    // Presses are passed on (false) after being noted, so the view still selects rows itself.
    new TEventHook(RzListViewFiles->viewport(), [this](QEvent* event) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            RzListViewFilesMouseDown(static_cast<QMouseEvent*>(event));
            return false;
        case QEvent::MouseButtonDblClick:
            // The second press of a double-click comes only as this event.
            RzListViewFilesMouseDown(static_cast<QMouseEvent*>(event));
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                PM_OpenTxtClick();
            return false;
        default:
            // Other events also come while the window is being torn down: leave them alone.
            return IsDragEvent(event) && RzListViewFilesDragEvent(event);
        }
    });
    // The list-level hook takes only drag events; everything else goes on.
    new TEventHook(
        RzListViewFiles, [this](QEvent* event) { return IsDragEvent(event) && RzListViewFilesDragEvent(event); });
}

void TFrmFolvane::BtnLastClick()
{
    const QStringList paths = FPrompter->PickOpenFiles(
        this, QStringLiteral("打开文件"), FOpenDialogFolder, QStringLiteral("文本文件(*.txt)"));
    if (paths.isEmpty())
        return;
    // The next open dialog starts in the folder of the first file picked.
    FOpenDialogFolder = QFileInfo(paths.first()).absolutePath();
    OpenFiles(paths);
}

// Only the first path is opened; all of them, each with its size read from disk, are listed after
// that open succeeds.
void TFrmFolvane::OpenFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // A book that cannot be opened leaves the list of the book being read.
    OpenTextFile(paths.first(), false, [this, paths](bool opened) {
        if (!opened)
            return;
        std::vector<TListedFile> files;
        files.reserve(paths.size());
        for (const QString& path : paths)
            files.push_back({ path, ReadFileSize(path) });
        ListFiles(files);
        ScrollBoxPages->setFocus();
    });
}

void TFrmFolvane::BtnOpenFolderClick()
{
    const QString open = FDocument->Path();
    // Starts the picker in the open book's folder, with a trailing separator; with no book open it
    // starts with no folder.
    QString folder = open.isEmpty() ? QString() : WithTrailingSeparator(QFileInfo(open).absolutePath());
    if (!SelectFolder(QStringLiteral("选择文件夹"), folder))
        return;
    OpenFolder(folder);
}

// folder is in-out: a start that is not an existing folder is cleared before the picker. On cancel
// the function returns false and folder keeps that possibly cleared value.
bool TFrmFolvane::SelectFolder(const QString& title, QString& folder)
{
    if (!QFileInfo(folder).isDir())
        folder.clear();
    const QString chosen = FPrompter->PickFolder(this, title, folder);
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    return true;
}

void TFrmFolvane::OpenFolder(const QString& folder)
{
    // An empty path or one that is not a folder does nothing, with no notice.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const std::vector<TListedFile> files = CollectFolderFiles(folder);
    // A folder with no files to list keeps the current list and shows a notice.
    if (files.empty()) {
        FPrompter->Notice(this, folder + QStringLiteral("\r\n文件夹中没有TXT文本文件"));
        return;
    }
    ListFiles(files);
    OpenTextFile(files.front().Path, false);
    // Listed is enough: the folder counts as visited even when its first book would not open.
    AddFolderHistory(WithTrailingSeparator(folder));
    ScrollBoxPages->setFocus();
}

void TFrmFolvane::RzListViewFilesMouseDown(QMouseEvent* event)
{
    // While auto-scroll runs, clicks neither change the remembered row nor open the menu.
    if (BtnAutoScroll->isChecked())
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = RzListViewFiles->indexAt(pos);
    // Remembers column 0 of the row under the mouse, where the full path is stored. A persistent
    // index stays on that row as the list changes, and a click on empty space clears it.
    FListFileItem = index.isValid() ? QPersistentModelIndex(index.siblingAtColumn(0)) : QPersistentModelIndex();
    if (event->button() == Qt::RightButton && FListFileItem.isValid())
        PopupMenuFiles->popup(RzListViewFiles->viewport()->mapToGlobal(pos));
}

bool TFrmFolvane::RzListViewFilesDragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent is a QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // A drag is offered only if it holds at least one local file.
        if (LocalFilePaths(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        // Returning true keeps the drag from reaching the widget's own handling.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = LocalFilePaths(drop->mimeData());
        if (paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        OpenDroppedFiles(paths);
        return true;
    }
    default:
        return false;
    }
}

// Empty when no row is remembered or the remembered row has been removed.
QString TFrmFolvane::ListFilePath() const
{
    if (!FListFileItem.isValid())
        return {};
    return FListFileItem.data(FullPathRole).toString();
}

void TFrmFolvane::PM_OpenTxtClick()
{
    if (BtnAutoScroll->isChecked())
        return;
    const QString path = ListFilePath();
    // Picking the book already open does not reload it.
    if (path.isEmpty() || path == FDocument->Path())
        return;
    OpenTextFile(path, false);
}

void TFrmFolvane::PM_OpenShellClick()
{
    // The shell commands do nothing without a remembered row.
    const QString path = ListFilePath();
    if (!path.isEmpty())
        FShell->OpenFile(path);
}

void TFrmFolvane::PM_OpenShellExClick()
{
    const QString path = ListFilePath();
    if (!path.isEmpty())
        FShell->OpenWith(path);
}

void TFrmFolvane::PM_PropClick()
{
    const QString path = ListFilePath();
    if (!path.isEmpty())
        FShell->ShowProperties(path);
}
