#pragma once
// When this machine syncs, and what the window hears of it. Rounds run one at
// a time on a worker thread; a request during a round runs one more round
// after it. The settings and the password are looked up afresh before each
// round, so a change in the options dialog counts from the next one.
//
// Moments: Start (program start, then every PeriodMs), BookOpened (a round,
// and BookReady for that key as soon as it ends or after OpenWaitMs,
// whichever is first), BookLeft (after the record of the book left was
// written), SyncNow (the menu), and FinishForClose (a last round; waits at
// most CloseWaitMs, and what did not go is sent at the next start, since the
// changes are in the own log already).

#include "app/library/SyncRound.h"
#include "app/library/SyncSettings.h"
#include "online/SyncKeyring.h"
#include "online/SyncWebDav.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QThread;

struct TSyncControllerOptions {
    int PeriodMs = 5 * 60 * 1000;
    int OpenWaitMs = 1500;
    int CloseWaitMs = 3000;
    TSyncWebDavOptions WebDav;
};

class TSyncController : public QObject
{
    Q_OBJECT
public:
    using TClock = std::function<qint64()>; // wall-clock milliseconds

    // stateDir holds "Options.ini" and the folder "Data".
    TSyncController(QString stateDir, TSyncKeyring& keyring, TSyncControllerOptions options = {}, TClock clock = {},
        QObject* parent = nullptr);
    ~TSyncController() override;

    bool Running() const { return FWorker != nullptr; }
    const QString& LastStatus() const { return FStatus; }

public slots:
    void Start();
    void SyncNow();
    void BookOpened(const QString& key);
    void BookLeft(const QString& key);

public:
    // Runs a last round and waits for it at most CloseWaitMs; false when it
    // was called off (its changes go at the next start).
    bool FinishForClose();

signals:
    // The key's latest is in the state files, or the wait for it is over.
    void BookReady(const QString& key);
    // A round wrote the state files of this book.
    void BookUpdated(const QString& key);
    // For the status bar: the last sync and any error, in plain words; said once per change.
    void StatusChanged(const QString& text);

private:
    void Request();
    void Launch(const TSyncConfig& config, const QString& password);
    void RoundFinished(const TSyncRoundResult& result);
    void ReleaseWaitingBook();
    void SetStatus(const QString& text);

    QString FStateDir;
    TSyncKeyring& FKeyring;
    TSyncControllerOptions FOptions;
    TClock FClock;
    QTimer FPeriod;
    QTimer FOpenWait;
    QThread* FWorker = nullptr;
    bool FAgain = false;
    bool FClosing = false;
    bool FAskingKeyring = false;
    QString FWaitingKey;
    QString FStatus;
    // The last password the keyring gave, for the round at close, which cannot wait for the keyring.
    QString FPasswordKey;
    QString FPassword;
};
