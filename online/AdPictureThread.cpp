/*
 * Runs LoadAdPicture on a worker thread and emits only the top-left part the banner can show, with
 * the full size; a failed or interrupted decode emits nothing.
 */
#include "online/AdPictureThread.h"

#include "online/AdPicture.h"

TAdPictureThread::TAdPictureThread(const QString& fileName, int index, QSize visible, QObject* parent)
    : QThread(parent)
    , FFileName(fileName)
    , FIndex(index)
    , FVisible(visible)
{
}

void TAdPictureThread::run()
{
    const TAdPicture picture = LoadAdPicture(FFileName);
    if (!picture.Ok() || isInterruptionRequested())
        return;
    const QSize full = picture.Image.size();
    emit AdPicDecoded(FIndex, FFileName, picture.Image.copy(QRect(QPoint(0, 0), full.boundedTo(FVisible))), full);
}
