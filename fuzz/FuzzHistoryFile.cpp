// "Files.his" and "Folders.his" of any bytes: at most the loading limit of
// entries, none blank, and saving the list and loading it again gives it back.
#include "FuzzSupport.h"

#include "app/library/HistoryStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TMemoryFile file;
    static const QString saved = ScratchDir("history") + QStringLiteral("/Files.his");
    file.Set(data, size);
    const THistoryLoad loaded = LoadHistoryFile(file.Path());
    Require(loaded.Status.Ok, QStringLiteral("load failed: ") + loaded.Status.Error);
    Require(loaded.Entries.size() <= MaxHistoryEntriesLoaded, QStringLiteral("too many entries"));
    for (const QString& entry : loaded.Entries)
        Require(!entry.trimmed().isEmpty() && !entry.contains(u'\r') && !entry.contains(u'\n'),
            QStringLiteral("blank or broken entry"));

    Require(SaveHistoryFile(saved, loaded.Entries).Ok, QStringLiteral("save failed"));
    const THistoryLoad again = LoadHistoryFile(saved);
    Require(again.Entries == loaded.Entries, QStringLiteral("save then load changes the list"));

    QStringList list = loaded.Entries;
    if (!list.isEmpty() && AddFolderHistoryEntry(list, list.last(), 10)) {
        Require(list.size() <= 10, QStringLiteral("list longer than its maximum"));
        Require(list.first().endsWith(u'/'), QStringLiteral("folder entry without separator"));
    }
    return 0;
}
