#pragma once
// Reads a book off the window's thread: opening one, and reading the open one
// again in another encoding. One read at a time. The caller may wait a moment
// for a short read; otherwise the result arrives by a queued signal, and the
// read can be called off meanwhile.

#include "app/library/BookDocument.h"

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class TBookLoader : public QObject
{
    Q_OBJECT
public:
    using TJob = std::function<TLoadedBook(const std::atomic<bool>& cancelled)>;

    explicit TBookLoader(QObject* parent = nullptr);
    // Calls a running read off and waits for it.
    ~TBookLoader() override;

    // False while another read runs.
    bool Start(TJob job);
    // The result, when the read ends within wait; Finished then never comes for it.
    std::optional<TLoadedBook> WaitFor(std::chrono::milliseconds wait);
    // The read ends within a chunk, failing; its Finished still comes.
    void Cancel();
    bool Running() const { return FRun != nullptr; }
    bool Cancelled() const { return FRun && FRun->Cancel; }
    qint64 ElapsedMs() const { return FRun ? FRun->Clock.elapsed() : 0; }

signals:
    void Finished(std::shared_ptr<TLoadedBook> book);

private:
    struct TRun {
        std::atomic<bool> Cancel = false;
        std::future<TLoadedBook> Result;
        QElapsedTimer Clock;
    };
    void Deliver(const std::shared_ptr<TRun>& run);

    std::shared_ptr<TRun> FRun;
};
