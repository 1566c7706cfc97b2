#pragma once
// One history list (recent files or recent folders) and its file. Two copies
// of the reader may run at once: a save merges in, under a lock, the entries
// the other copy wrote since this one loaded the file, instead of dropping them.

#include "app/library/HistoryStore.h"

#include <QString>
#include <QStringList>

class TRecentList
{
public:
    enum class TKind { Files, Folders };
    TRecentList(QString path, TKind kind);

    const QString& Path() const { return FPath; }
    const QStringList& Entries() const { return FEntries; }

    TReadResult Load();
    // Puts the entry at the top (folders in their history form); false for
    // an entry the file cannot hold.
    bool Add(const QString& entry, int maxCount);
    // Cuts the list to maxCount entries; true when it got shorter.
    bool Trim(int maxCount);
    // Writes the list, merged with what the file gained meanwhile, or an
    // empty file when cleared; the list in memory stays as it is when cleared.
    TSaveResult Save(bool cleared, int maxCount);

private:
    QString FPath;
    TKind FKind;
    QStringList FEntries;
    QStringList FOnDisk; // what the file held when this list last read or wrote it
};
