/*
 * Sets up synchronisation for the window. CreateSync builds the controller over the state folder
 * and the desktop keyring, adds its menu command, sends its status text to the status bar and
 * starts it. SyncBookUpdated then applies a record that arrived for the book that is open.
 */
#include "app/ReadingStatusBar.h"
#include "app/UnitFolvane.h"
#include "app/library/SyncOpenBook.h"
#include "common/AppPaths.h"
#include "online/SyncController.h"

#include <QMenu>

void TFrmFolvane::CreateSync()
{
    FSyncKeyring = std::make_unique<TDesktopKeyring>();
    FSync = new TSyncController(StateDir(), *FSyncKeyring, {}, {}, this);
    FSync->setObjectName(QStringLiteral("SyncController"));
    // 文件 → 立即同步, after the export and before the histories.
    QMenu* files = findChild<QMenu*>(QStringLiteral("M_Files"));
    QAction* syncNow = CreateMenuItem(files, "M_SyncNow", QStringLiteral("立即同步(&Y)"));
    // The item is taken out from wherever it was added and put back ahead of the N1 action.
    files->removeAction(syncNow);
    files->insertAction(files->findChild<QAction*>(QStringLiteral("N1")), syncNow);
    connect(syncNow, &QAction::triggered, FSync, &TSyncController::SyncNow);
    connect(FSync, &TSyncController::StatusChanged, RzStatusBar1, &TReadingStatusBar::SetNotice);
    connect(FSync, &TSyncController::BookUpdated, this, &TFrmFolvane::SyncBookUpdated);
    FSync->Start();
}

void TFrmFolvane::SyncBookUpdated(const QString& key)
{
    if (key.isEmpty() || key != FDocument->FileKey())
        return;
    FDocument->ChapterList()->Reload();
    // Pages count from one here, hence the minus one for GoToLine; whether the reader has left the
    // page seen at open is passed to ApplySyncedRecord.
    const bool moved = FDocument->CurPage() != FPageAtOpen;
    if (const std::optional<TSyncedPlace> place = ApplySyncedRecord(*FDocument, !moved)) {
        FPageAtOpen = place->Page;
        GoToLine(place->Page - 1, place->LineInPage);
    }
}
