#pragma once
// Decodes one banner picture off the window's thread. Decoding is bounded
// (size, allocation and scan limits of LoadAdPicture), so the banner may wait
// for a running decode when it is destroyed. Only the part the banner can
// show is handed back, so turning it into a pixmap costs the window nothing.

#include <QImage>
#include <QSize>
#include <QString>
#include <QThread>

class TAdPictureThread : public QThread
{
    Q_OBJECT
public:
    // visible is the largest part of a picture the banner shows (its top left).
    TAdPictureThread(const QString& fileName, int index, QSize visible, QObject* parent);

signals:
    // The picture of entry index: its top left part and its full size.
    void AdPicDecoded(int index, const QString& fileName, const QImage& shown, QSize fullSize);

protected:
    void run() override;

private:
    const QString FFileName;
    const int FIndex;
    const QSize FVisible;
};
