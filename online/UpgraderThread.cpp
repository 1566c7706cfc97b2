/*
 * Runs the two banner downloads on their own threads: each fetches its address within the given
 * limits, writes the result with WriteFileAtomically, and emits its signal only after that write
 * succeeds.
 */
#include "online/UpgraderThread.h"

#include "common/AtomicFile.h"
#include "online/AdList.h"
#include "online/ClearFolderFiles.h"

#include <QFileInfo>

TADThread::TADThread(const QString& url, const QString& version, const QString& fileName, const TDownloadLimits& limits,
    const QLocale& locale, std::shared_ptr<const TAdClock> clock, QObject* parent)
    : QThread(parent)
    , FURL(url)
    , FVersion(version)
    , FFileName(fileName)
    , FLimits(limits)
    , FLocale(locale)
    , FClock(std::move(clock))
{
}

void TADThread::run()
{
    const TGetResult got = HttpGet(FURL, FLimits.TimeoutMs, FLimits.MaxRedirects, FLimits.MaxListBytes);
    // The stop request is checked after the download returns, so even a complete answer is dropped
    // once a stop was asked for.
    if (!got.Ok() || isInterruptionRequested())
        return;
    const TServedList list = PrepareServedList(got.Body, FVersion, FClock->Now(), FLocale);
    if (list.Status != TServedList::Store)
        return;
    // The folder of FFileName is emptied before the write; if the write then fails, the folder
    // stays empty and no signal is sent.
    ClearFolderFiles(QFileInfo(FFileName).path());
    if (WriteFileAtomically(FFileName, list.Stored))
        emit AdListReady();
}

TGetPicThread::TGetPicThread(
    const QString& url, const QString& fileName, int index, const TDownloadLimits& limits, QObject* parent)
    : QThread(parent)
    , FURL(url)
    , FFileName(fileName)
    , FIndex(index)
    , FLimits(limits)
{
}

void TGetPicThread::run()
{
    // The file appears whole or not at all, so a cut download leaves nothing to be shown half.
    const TGetResult got = HttpGet(FURL, FLimits.TimeoutMs, FLimits.MaxRedirects, FLimits.MaxPicBytes);
    if (!got.Ok() || isInterruptionRequested())
        return;
    if (WriteFileAtomically(FFileName, got.Body))
        emit AdPicReady(FIndex);
}
