#pragma once
// The synced part of this machine's own state files, gathered per book: the
// marks and reading point of "Mark.dat", the line in page and length of
// "Places.dat", the choices of "Encoding.dat" and of the chapter store. The
// reader keeps writing those files as it always did; sync reads them, and
// writes a merged book back through the same stores, so their formats,
// locks and atomic writes stay theirs.

#include "app/library/SyncEvents.h"
#include "common/AtomicFile.h"

#include <QSet>
#include <QString>

// Hook for the chapter choice: the chapter store's file in the data folder,
// one "KEY=VALUE" line per book, the value kept as it is. When the chapter
// store lands, point this at its own file-name constant and the two
// functions below at its read and store.
inline constexpr char SyncChapterChoiceFileName[] = "Chapters.dat";
QHash<QString, QString> ReadSyncChapterChoices(const QString& file);
TSaveResult StoreSyncChapterChoice(const QString& file, const QString& key, const QString& value);

// The files of one data folder ("Data" in the state folder).
struct TSyncFiles {
    QString MarkFile;
    QString PlaceFile;
    QString EncodingFile;
    QString ChapterFile;
    QString SyncDir; // our own: device id, logs, copies of other devices' logs

    static TSyncFiles InDataDir(const QString& dataDir);
};

struct TLocalBooks {
    TSyncBooks Books;
    bool MarkFileFull = false; // the bookmark file drops its oldest books from now on
    QHash<QString, QString> Paths; // of the books in the place file
    bool Ok = true;
    QString Error;
};
TLocalBooks ReadLocalBooks(const TSyncFiles& files);

// Writes book into the state files where it differs from local, through the
// stores. What could not be written is in the result's error; the files are
// each left whole.
TSaveResult ApplySyncBook(const TSyncFiles& files, const QString& key, const TSyncBook& book, const TSyncBook& local,
    const QString& localPath);

// The books as sync last saw them in the state files, so what changed since
// is told from what other machines changed.
TSyncBooks LoadSyncSnapshot(const QString& path);
TSaveResult SaveSyncSnapshot(const QString& path, const TSyncBooks& books);
