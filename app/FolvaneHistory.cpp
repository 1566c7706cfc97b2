// The file and folder history lists and their two submenus.

#include "app/UnitFolvane.h"
#include <QAction>
#include <QFileInfo>
#include <QMenu>

// Loads the stored list, then rebuilds the submenu to match it.
void TFrmFolvane::LoadFileHistory()
{
    FFileHistory.Load();
    RebuildFileHistoryMenu(M_HisFile);
}

void TFrmFolvane::LoadFolderHistory()
{
    FFolderHistory.Load();
    RebuildFolderHistoryMenu(M_HisFolder);
}

void TFrmFolvane::SaveFileHistory()
{
    // Cleared on disk only: the list stays in memory for the rest of the run.
    const TSettings& s = FSettings->Values();
    // Save gets the clear flag and the count limit from the settings; a failed write is reported
    // with the history file's path.
    const TSaveResult saved = FFileHistory.Save(s.ClearFileHis, s.HisFileCount);
    if (!saved)
        ReportWriteFailure(FFileHistory.Path(), saved.Error);
}

void TFrmFolvane::SaveFolderHistory()
{
    const TSettings& s = FSettings->Values();
    const TSaveResult saved = FFolderHistory.Save(s.ClearFolderHis, s.HisFolderCount);
    if (!saved)
        ReportWriteFailure(FFolderHistory.Path(), saved.Error);
}

void TFrmFolvane::AddFileHistory(const QString& path)
{
    // Add also gets the count limit from the settings, and the submenu is then rebuilt to show the
    // change.
    FFileHistory.Add(path, FSettings->Values().HisFileCount);
    RebuildFileHistoryMenu(M_HisFile);
}

void TFrmFolvane::TrimFileHistory(int maxCount)
{
    // Trim reports whether the list changed, and the submenu is rebuilt only then.
    if (FFileHistory.Trim(maxCount))
        RebuildFileHistoryMenu(M_HisFile);
}

void TFrmFolvane::TrimFolderHistory(int maxCount)
{
    if (FFolderHistory.Trim(maxCount))
        RebuildFolderHistoryMenu(M_HisFolder);
}

void TFrmFolvane::RebuildFileHistoryMenu(QMenu* menu)
{
    RebuildHistoryMenu(menu, FFileHistory.Entries(), &TFrmFolvane::FileHistoryItemClick);
}

void TFrmFolvane::RebuildFolderHistoryMenu(QMenu* menu)
{
    RebuildHistoryMenu(menu, FFolderHistory.Entries(), &TFrmFolvane::FolderHistoryItemClick);
}

// Reuses the menu's actions in order, adds new ones and removes the extras, always keeping at
// least one. With 3 items and a list of 1, item 0 is relabelled and items 1 and 2 are dropped. An
// empty list turns item 0 into 无 with data -1.
void TFrmFolvane::RebuildHistoryMenu(QMenu* menu, const QStringList& list, void (TFrmFolvane::*click)(QAction*))
{
    QList<QAction*> items = menu->actions();
    const auto itemAt = [&](int k) {
        if (k < items.size())
            return items[k];
        QAction* item = menu->addAction(QString());
        // Each action reads its index from its data at click time, so a reused action follows its
        // new entry.
        connect(item, &QAction::triggered, this, [this, item, click] { (this->*click)(item); });
        items.append(item);
        return item;
    };
    if (list.isEmpty()) {
        QAction* none = itemAt(0);
        none->setData(-1);
        none->setText(QStringLiteral("无"));
    }
    for (int k = 0; k < list.size(); ++k) {
        QAction* item = itemAt(k);
        item->setData(k);
        // A path with "&" must not turn into an accelerator.
        item->setText(QString(list[k]).replace(u'&', QStringLiteral("&&")));
    }
    const int wanted = std::max<int>(1, list.size());
    while (items.size() > wanted) {
        QAction* last = items.takeLast();
        menu->removeAction(last);
        // deleteLater rather than delete, so an action whose trigger is still being handled is not
        // destroyed under it.
        last->deleteLater();
    }
}

void TFrmFolvane::FileHistoryItemClick(QAction* item)
{
    const int k = item->data().toInt();
    // Rejects the placeholder's -1 and any index the list no longer has.
    if (k < 0 || k >= FFileHistory.Entries().size())
        return;
    const QString path = FFileHistory.Entries()[k];
    // A missing file gets a notice and stays in the history.
    if (!QFileInfo(path).isFile()) {
        FPrompter->Notice(this, QStringLiteral("文件不存在\r\n") + path);
        return;
    }
    OpenFiles({ path });
}

void TFrmFolvane::FolderHistoryItemClick(QAction* item)
{
    const int k = item->data().toInt();
    if (k < 0 || k >= FFolderHistory.Entries().size())
        return;
    const QString folder = FFolderHistory.Entries()[k];
    if (!QFileInfo(folder).isDir()) {
        FPrompter->Notice(this, QStringLiteral("文件夹不存在\r\n") + folder);
        return;
    }
    OpenFolder(folder);
}

void TFrmFolvane::AddFolderHistory(const QString& folder)
{
    FFolderHistory.Add(folder, FSettings->Values().HisFolderCount);
    RebuildFolderHistoryMenu(M_HisFolder);
}
