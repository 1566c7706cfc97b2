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

#include <utility>
#include <vector>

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
    QSet<QString> MarkKeys; // books with a line in the bookmark file
    bool Ok = true;
    QString Error;
};
TLocalBooks ReadLocalBooks(const TSyncFiles& files);

// A merged book to write, beside what the state files hold of it now.
struct TSyncApply {
    QString Key;
    TSyncBook Book;
    TSyncBook Local;
    QString LocalPath; // this machine's path of the book, empty when never opened here
};
// Writes the books into the state files where they differ from local,
// through the stores, one write per file. What could not be written is in
// the result's error; the files are each left whole.
TSaveResult ApplySyncBooks(const TSyncFiles& files, const std::vector<TSyncApply>& books);

// The books as sync last saw them in the state files, so what changed since
// is told from what other machines changed.
TSyncBooks LoadSyncSnapshot(const QString& path);
TSaveResult SaveSyncSnapshot(const QString& path, const TSyncBooks& books);
