#include "app/library/RecentList.h"

#include <QDir>
#include <QLockFile>

#include <algorithm>
#include <chrono>

namespace
{

bool ListHolds(const QStringList& list, const QString& entry)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const QString& e) { return SameHistoryEntry(e, entry); });
}

} // namespace

TRecentList::TRecentList(QString path, TKind kind)
    : FPath(std::move(path))
    , FKind(kind)
{
}

TReadResult TRecentList::Load()
{
    THistoryLoad loaded = LoadHistoryFile(FPath);
    FEntries = loaded.Entries;
    FOnDisk = std::move(loaded.Entries);
    return loaded.Status;
}

bool TRecentList::Add(const QString& entry, int maxCount)
{
    return FKind == TKind::Folders ? AddFolderHistoryEntry(FEntries, entry, maxCount)
                                   : AddHistoryEntry(FEntries, entry, maxCount);
}

bool TRecentList::Trim(int maxCount)
{
    const qsizetype before = FEntries.size();
    TrimHistory(FEntries, maxCount);
    return FEntries.size() < before;
}

TSaveResult TRecentList::Save(bool cleared, int maxCount)
{
    QLockFile lock(FPath + QStringLiteral(".lock"));
    lock.setStaleLockTime(std::chrono::seconds(10));
    // Without the lock the other copy's entries may be lost, but ours are still worth writing.
    const bool locked = lock.tryLock(std::chrono::seconds(2));

    QStringList merged;
    if (!cleared) {
        merged = FEntries;
        const THistoryLoad current = LoadHistoryFile(FPath);
        for (const QString& entry : current.Entries)
            if (!ListHolds(FOnDisk, entry) && !ListHolds(merged, entry))
                merged.append(entry);
        TrimHistory(merged, std::max<qsizetype>(maxCount, FEntries.size()));
    }
    const TSaveResult saved = SaveHistoryFile(FPath, merged);
    if (saved)
        FOnDisk = merged;
    if (locked)
        lock.unlock();
    return saved;
}
