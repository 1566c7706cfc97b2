/*
 * Schedules sync rounds: the period timer, book events and the menu all go through Request, which
 * loads the settings, asks the keyring for a password when a server user is set, and hands over to
 * Launch. Launch runs RunSyncRound on one worker thread, which posts its result back to this
 * object's thread. There RoundFinished deletes the thread, emits BookUpdated and the status, lets
 * a waiting book go, and runs one more round if a request came in meanwhile. FClosing, set by
 * FinishForClose, stops every later round from starting.
 */
#include "online/SyncController.h"

#include "app/model/SettingsStore.h"
#include "online/SyncFolderTransport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QPointer>
#include <QThread>

#include <memory>

namespace
{

std::unique_ptr<TSyncTransport> MakeTransport(
    const TSyncConfig& config, const QString& password, const TSyncWebDavOptions& options)
{
    // Any mode but Folder builds a WebDAV transport; both callers have already returned on Off.
    if (config.Mode() == TSyncConfig::TMode::Folder)
        return std::make_unique<TSyncFolderTransport>(config.Folder.trimmed());
    return std::make_unique<TSyncWebDav>(QUrl(config.Url.trimmed()), config.User, password, options);
}

} // namespace

TSyncController::TSyncController(
    QString stateDir, TSyncKeyring& keyring, TSyncControllerOptions options, TClock clock, QObject* parent)
    : QObject(parent)
    , FStateDir(std::move(stateDir))
    , FKeyring(keyring)
    , FOptions(options)
    , FClock(clock ? std::move(clock) : TClock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
    FPeriod.setInterval(FOptions.PeriodMs);
    connect(&FPeriod, &QTimer::timeout, this, &TSyncController::Request);
    FOpenWait.setSingleShot(true);
    // When OpenWaitMs passes before the round ends, the waiting book is let go anyway.
    connect(&FOpenWait, &QTimer::timeout, this, &TSyncController::ReleaseWaitingBook);
}

TSyncController::~TSyncController()
{
    if (!FWorker)
        return;
    // The worker's function captures this, so the destructor stops and joins it before the object
    // goes.
    FWorker->requestInterruption();
    FWorker->wait();
    delete FWorker;
}

void TSyncController::Start()
{
    FPeriod.start();
    Request();
}

void TSyncController::SyncNow()
{
    Request();
}

void TSyncController::BookOpened(const QString& key)
{
    // A book still waiting is let go first, so at most one key waits at a time.
    ReleaseWaitingBook();
    FWaitingKey = key;
    FOpenWait.start(FOptions.OpenWaitMs);
    Request();
}

void TSyncController::BookLeft(const QString&)
{
    Request();
}

void TSyncController::Request()
{
    if (FClosing)
        return;
    // FAgain folds any number of requests during a round or a keyring read into one extra round.
    if (FWorker || FAskingKeyring) {
        FAgain = true;
        return;
    }
    const TSyncConfig config = LoadSyncConfig(FStateDir + QLatin1String(SettingsFileName));
    if (config.Mode() == TSyncConfig::TMode::Off) {
        ReleaseWaitingBook();
        return;
    }
    // A folder or a server without a user needs no password, so the keyring is asked only
    // otherwise.
    if (config.Mode() == TSyncConfig::TMode::Folder || config.User.isEmpty()) {
        Launch(config, {});
        return;
    }
    FAskingKeyring = true;
    // The keyring answers later; the QPointer makes a late answer do nothing once the controller
    // is gone.
    QPointer<TSyncController> self(this);
    FKeyring.Read(config.KeyringKey(), [self, config](const TKeyringAnswer& answer) {
        if (!self)
            return;
        self->FAskingKeyring = false;
        // Kept so FinishForClose can use the password without asking the keyring again.
        self->FPasswordKey = config.KeyringKey();
        self->FPassword = answer.Password;
        self->Launch(config, answer.Password);
    });
}

void TSyncController::Launch(const TSyncConfig& config, const QString& password)
{
    // A keyring answer may arrive after FinishForClose set FClosing or while a round runs; then
    // nothing starts.
    if (FClosing || FWorker)
        return;
    const TSyncFiles files = TSyncFiles::InDataDir(FStateDir + QStringLiteral("Data"));
    // The time is read on this thread before the worker starts, so the worker never calls the
    // clock.
    const qint64 now = FClock();
    const TSyncWebDavOptions webDav = FOptions.WebDav;
    // The round gets copies of everything it needs; this is used only to post the result with a
    // queued call, so RoundFinished runs on the controller's thread.
    FWorker = QThread::create([this, config, password, files, now, webDav] {
        const std::unique_ptr<TSyncTransport> transport = MakeTransport(config, password, webDav);
        const TSyncRoundResult result = RunSyncRound(*transport, files, now);
        QMetaObject::invokeMethod(
            this, [this, result] { RoundFinished(result); }, Qt::QueuedConnection);
    });
    FWorker->start();
}

void TSyncController::RoundFinished(const TSyncRoundResult& result)
{
    if (FWorker) {
        // The worker posts its result as its last step, so this wait is short and the thread
        // object can then be deleted.
        FWorker->wait();
        delete FWorker;
        FWorker = nullptr;
    }
    for (const QString& key : result.UpdatedKeys)
        emit BookUpdated(key);
    QString text;
    // The text names the round's error, a failure to write the local record, or the time of the
    // sync as hours and minutes; notices are appended in brackets.
    if (result.Error)
        text = QStringLiteral("同步失败：") + SyncErrorText(result.Error);
    else if (!result.LocalError.isEmpty())
        text = QStringLiteral("同步失败：无法写入本机的同步记录");
    else
        text = QStringLiteral("已同步 ") + QDateTime::fromMSecsSinceEpoch(FClock()).toString(QStringLiteral("HH:mm"));
    if (!result.Notices.isEmpty())
        text += QStringLiteral("（") + result.Notices.join(QStringLiteral("；")) + QStringLiteral("）");
    SetStatus(text);
    ReleaseWaitingBook();
    if (FAgain) {
        FAgain = false;
        Request();
    }
}

void TSyncController::ReleaseWaitingBook()
{
    FOpenWait.stop();
    if (FWaitingKey.isEmpty())
        return;
    // The key is emptied before the signal goes out, so a slot that opens another book starts from
    // no waiting key.
    const QString key = std::exchange(FWaitingKey, QString());
    emit BookReady(key);
}

void TSyncController::SetStatus(const QString& text)
{
    if (text == FStatus)
        return;
    FStatus = text;
    emit StatusChanged(text);
}

bool TSyncController::FinishForClose()
{
    // One deadline is shared by the wait for a running round and the wait for the last round.
    const QDeadlineTimer deadline(FOptions.CloseWaitMs);
    FPeriod.stop();
    ReleaseWaitingBook();
    FAgain = false;
    FAskingKeyring = false;
    // A round under way may have read the state files before the window's
    // last write; it ends first, then one more round takes that write.
    if (FWorker && !FWorker->wait(deadline)) {
        // The running round did not end in time: it is interrupted and joined, the local changes
        // are recorded for the next start, and no last round is tried.
        FClosing = true;
        FWorker->requestInterruption();
        FWorker->wait();
        delete std::exchange(FWorker, nullptr);
        RecordLocalChanges(TSyncFiles::InDataDir(FStateDir + QStringLiteral("Data")), FClock());
        return false;
    }
    // Deleting a null pointer does nothing when no round was running.
    delete std::exchange(FWorker, nullptr);

    const TSyncConfig config = LoadSyncConfig(FStateDir + QLatin1String(SettingsFileName));
    const TSyncFiles files = TSyncFiles::InDataDir(FStateDir + QStringLiteral("Data"));
    if (config.Mode() == TSyncConfig::TMode::Off) {
        FClosing = true;
        return true;
    }
    // The keyring answers later, which a closing window cannot wait for: a
    // server whose password was never asked for this run gets the changes at
    // the next start.
    bool finished = false;
    // True when no password is needed or the stored one was given for the key of the current
    // settings; otherwise the last round is skipped.
    const bool havePassword
        = config.Mode() == TSyncConfig::TMode::Folder || config.User.isEmpty() || config.KeyringKey() == FPasswordKey;
    if (havePassword) {
        const qint64 now = FClock();
        const TSyncWebDavOptions webDav = FOptions.WebDav;
        const QString password = FPassword;
        // finished is written by the worker and read only after wait has returned, so both threads
        // never touch it at once.
        std::unique_ptr<QThread> worker(QThread::create([&finished, config, password, files, now, webDav] {
            const std::unique_ptr<TSyncTransport> transport = MakeTransport(config, password, webDav);
            finished = RunSyncRound(*transport, files, now).Ok();
        }));
        worker->start();
        // A round past the deadline is interrupted and joined, and counts as not finished.
        if (!worker->wait(deadline)) {
            worker->requestInterruption();
            worker->wait();
            finished = false;
        }
    }
    // Set before returning, so a late keyring answer or request starts nothing.
    FClosing = true;
    if (!finished)
        RecordLocalChanges(files, FClock());
    return finished;
}
