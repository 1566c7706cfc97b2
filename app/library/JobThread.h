#pragma once
// One worker thread for the long reads of the open book (chapter scan,
// search). It runs one job at a time; a new job cancels the one before, and
// the result of a cancelled job never reaches the window, so a slow old
// answer cannot overwrite a new one.

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

class TJobThread : public QObject
{
    Q_OBJECT
public:
    // What a job hands back: run on the owner's thread, unless the job has
    // been cancelled by then.
    using TDelivery = std::function<void()>;
    // The job itself, on the worker thread; it polls the flag now and then.
    using TJob = std::function<TDelivery(const std::atomic<bool>& cancelled)>;

    explicit TJobThread(const QString& name, QObject* parent = nullptr);
    // Cancels the running job and waits for it to stop.
    ~TJobThread() override;

    void Run(TJob job);
    void Cancel();
    // A job has been started and has neither been delivered nor cancelled.
    bool Busy() const { return FCancel != nullptr; }

private:
    QThread* FThread = nullptr;
    QObject* FWorker = nullptr; // lives on FThread
    std::shared_ptr<std::atomic<bool>> FCancel;
};
