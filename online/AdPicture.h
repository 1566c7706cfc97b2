#pragma once
// Reads an advertisement picture downloaded from the network. The format
// comes from the file's extension alone (.bmp, .jpg, .jpeg, .gif, .ico; the
// first frame of an animation), and a picture whose header claims more than
// MaxAdPictureSide pixels a side is refused before any pixel is decoded, so
// a small file cannot make the reader allocate gigabytes. A JPEG is refused
// too when it holds more scans than MaxAdJpegScans: every scan makes the
// decoder walk the whole picture again, so a small file of a thousand scans
// costs minutes of work.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

constexpr int MaxAdPictureSide = 4096;
// Encoders write 1 scan (baseline) and up to about a dozen (progressive:
// libjpeg's script has 10 for colour and 18 for CMYK, tuned scripts a few
// more); 100 leaves room for any hand-made script.
constexpr int MaxAdJpegScans = 100;
// Each scan costs a pass over the whole picture, so the work is bounded by
// scans times pixels too: 20 passes over the largest picture (about a second
// of a worker's time at most), while a banner-sized picture may use all 100 scans.
constexpr qint64 MaxAdJpegScanPixels = qint64(20) * MaxAdPictureSide * MaxAdPictureSide;
// Far beyond the banner's download limit: the whole file is read before decoding.
constexpr qint64 MaxAdPictureBytes = 16 * 1024 * 1024;

struct TAdPicture {
    QImage Image;
    QString Error; // empty when Image holds the picture

    bool Ok() const { return Error.isEmpty(); }
};

// format is "bmp", "jpeg", "gif" or "ico"; anything else is refused.
TAdPicture DecodeAdPicture(const QByteArray& bytes, const QByteArray& format);
TAdPicture LoadAdPicture(const QString& fileName);

// The start-of-scan markers of a JPEG stream, counted by walking its segments
// without decoding; stops counting at stopAt. A stream cut short counts the
// scans before the cut.
int CountJpegScans(QByteArrayView bytes, int stopAt);
