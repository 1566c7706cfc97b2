#pragma once
// Saves of state files that failed, told to the user without nagging: while
// the reader runs, one notice per file and run; at the close, one notice for
// every file that could not be saved, each with its reason in Chinese. A
// close nobody can answer (a termination signal, the end of the desktop
// session, an unattended run) shows no box at all: the reasons go to stderr
// and into a small file of ours, whose notice is shown at the next start.

#include <QList>
#include <QSet>
#include <QString>

class QWidget;
class TPrompter;

struct TFailedSave {
    QString Path; // native separators
    QString Reason; // in Chinese, for the user
    QString Detail; // what the store said, for the log
};

class TSaveFailureNotice
{
public:
    // "SaveNotice.dat" beside the bookmarks in the state folder.
    TSaveFailureNotice();
    // pendingFile keeps the notice of a quiet close until the next start.
    explicit TSaveFailureNotice(QString pendingFile);

    // A save of path failed; error is the store's own detail, systemError
    // the errno it kept (0 when none: the disk and folder are looked at).
    void Report(const QString& path, const QString& error, TPrompter& prompter, QWidget* parent, int systemError = 0);
    // From here until EndClose, failures are collected instead of shown.
    void BeginClose();
    // The one notice of the close; quiet shows none and keeps it for the next start.
    void EndClose(bool quiet, TPrompter& prompter, QWidget* parent);
    // The notice a quiet close left, shown once; the file is removed first
    // so a failing notice cannot come back at every start.
    void ShowPending(TPrompter& prompter, QWidget* parent);

    const QString& PendingFile() const { return FPendingFile; }

    static QString NoticeText(const QList<TFailedSave>& failures);
    static QString PendingNoticeText(const QList<TFailedSave>& failures);

private:
    void KeepForNextStart(const QList<TFailedSave>& failures) const;

    const QString FPendingFile;
    QSet<QString> FReported; // files told about while running
    bool FClosing = false;
    QList<TFailedSave> FAtClose;
};
