/*
 * Run posts each job to a worker object that lives on a low-priority thread of its own, and the
 * delivery is posted back to this object. Each job holds its own shared cancel flag. The flag is
 * checked before the job starts, after it returns, and again on the owner's thread just before
 * delivery.
 */
#include "app/library/JobThread.h"

#include <QMetaObject>
#include <QThread>

TJobThread::TJobThread(const QString& name, QObject* parent)
    : QObject(parent)
    , FThread(new QThread(this))
    , FWorker(new QObject)
{
    FThread->setObjectName(name);
    FWorker->moveToThread(FThread);
    // The worker has no parent and lives on another thread, so it is deleted once that thread's
    // loop ends.
    connect(FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    FThread->start(QThread::LowPriority);
}

TJobThread::~TJobThread()
{
    Cancel();
    // Deliveries the worker posts before it stops are dropped with this object.
    FThread->quit();
    FThread->wait();
}

void TJobThread::Run(TJob job)
{
    Cancel();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    FCancel = cancel;
    QMetaObject::invokeMethod(
        FWorker,
        [this, job = std::move(job), cancel] {
            // Jobs queued behind a newer one are cancelled before they begin.
            if (cancel->load())
                return;
            TDelivery deliver = job(*cancel);
            if (cancel->load() || !deliver)
                return;
            QMetaObject::invokeMethod(
                this,
                [this, deliver = std::move(deliver), cancel] {
                    if (cancel->load())
                        return;
                    // The flag is cleared before deliver(), so Busy() reads false inside it and a
                    // Run started from the delivery keeps its new flag.
                    FCancel.reset();
                    deliver();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TJobThread::Cancel()
{
    if (FCancel)
        FCancel->store(true);
    FCancel.reset();
}
