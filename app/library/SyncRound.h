#pragma once
// One sync of this machine with the shared folder. First the changes made in
// the state files since the last round become events in this machine's own
// log (written locally before anything goes out, so nothing is lost when the
// network is not there). Then the folder is listed; only device files whose
// tag changed are fetched, a rejected one is skipped with a notice, and this
// machine's file is put when it holds events not yet sent. Only when all of
// that went through are the merged books written to the state files, and
// only those whose merged state the new files changed. A failed round leaves
// the state files as they were.
//
// The sync folder ("Data/Sync") is ours alone: the device id, our own log,
// copies of the other machines' logs with their tags, and the snapshot of
// the state files as the last round left them.

#include "app/library/SyncLocalState.h"
#include "app/library/SyncTransport.h"

#include <QStringList>

inline constexpr char SyncDeviceIdFileName[] = "Device.id";

// The device id of the sync folder, made and stored the first time.
struct TDeviceId {
    QString Id;
    TSaveResult Status;
};
TDeviceId LoadOrMakeDeviceId(const QString& syncDir);

struct TSyncRoundResult {
    TSyncError Error; // the folder could not be reached or refused: nothing was applied
    QString LocalError; // our own files could not be read or written
    QStringList Notices; // device files skipped, and why
    QStringList UpdatedKeys; // books whose state files the round changed
    bool UploadPending = false; // own events not yet in the shared folder
    int Fetched = 0; // device files downloaded
    bool Sent = false;

    bool Ok() const { return !Error && LocalError.isEmpty(); }
};

// Records the changes of the state files in the own log; no network.
TSyncRoundResult RecordLocalChanges(const TSyncFiles& files, qint64 nowMs);

// A whole round; nowMs is this machine's clock.
TSyncRoundResult RunSyncRound(TSyncTransport& transport, const TSyncFiles& files, qint64 nowMs);
