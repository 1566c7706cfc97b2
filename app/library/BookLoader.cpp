/*
 * Runs one book read at a time on a std::async thread, with a shared TRun holding the cancel flag,
 * the future and the clock. The result reaches the caller once: either WaitFor takes it, or the
 * worker queues Deliver onto the loader's thread, which emits Finished. Whichever of the two
 * clears FRun first wins.
 */
#include "app/library/BookLoader.h"

#include <QMetaObject>

TBookLoader::TBookLoader(QObject* parent)
    : QObject(parent)
{
}

TBookLoader::~TBookLoader()
{
    if (!FRun)
        return;
    FRun->Cancel = true;
    FRun->Result.wait();
}

bool TBookLoader::Start(TJob job)
{
    if (FRun)
        return false;
    auto run = std::make_shared<TRun>();
    run->Clock.start();
    FRun = run;
    // The run is held by the thread too, so its flag outlives a loader destroyed meanwhile.
    run->Result = std::async(std::launch::async, [this, run, job = std::move(job)] {
        TLoadedBook book = job(run->Cancel);
        QMetaObject::invokeMethod(
            this, [this, run] { Deliver(run); }, Qt::QueuedConnection);
        return book;
    });
    return true;
}

std::optional<TLoadedBook> TBookLoader::WaitFor(std::chrono::milliseconds wait)
{
    if (!FRun || FRun->Result.wait_for(wait) != std::future_status::ready)
        return std::nullopt;
    // Moving FRun out first makes the Deliver the worker has already queued see a different run
    // and return.
    std::shared_ptr<TRun> run = std::move(FRun);
    return run->Result.get();
}

void TBookLoader::Cancel()
{
    if (FRun)
        FRun->Cancel = true;
}

void TBookLoader::Deliver(const std::shared_ptr<TRun>& run)
{
    // Taken already by WaitFor.
    if (FRun != run)
        return;
    FRun.reset();
    emit Finished(std::make_shared<TLoadedBook>(run->Result.get()));
}
