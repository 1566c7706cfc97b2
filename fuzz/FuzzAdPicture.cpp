// A banner picture of any bytes, read as the banner reads it: the first byte
// picks the format its file name would give (JPEG, GIF, ICO, BMP). A picture
// either fails with a reason or keeps the banner's limits: no side beyond
// MaxAdPictureSide, and a JPEG never has more scans than MaxAdJpegScans nor
// more work than MaxAdJpegScanPixels.
#include "FuzzSupport.h"

#include "online/AdPicture.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "FuzzAdPicture";
    static char* argv[] = { name, nullptr };
    static QGuiApplication app(argc, argv);
    if (size == 0)
        return 0;
    static const QByteArray formats[] = { "jpeg", "gif", "ico", "bmp" };
    const QByteArray& format = formats[data[0] % 4];
    const QByteArray bytes = Bytes(data + 1, size - 1);

    const TAdPicture picture = DecodeAdPicture(bytes, format);
    if (!picture.Ok()) {
        Require(picture.Image.isNull() || !picture.Error.isEmpty(), QStringLiteral("failure without a reason"));
        return 0;
    }
    Require(!picture.Image.isNull(), QStringLiteral("success without a picture"));
    Require(picture.Image.width() <= MaxAdPictureSide && picture.Image.height() <= MaxAdPictureSide,
        QStringLiteral("picture of %1 x %2 let through").arg(picture.Image.width()).arg(picture.Image.height()));
    if (format == "jpeg") {
        const int scans = CountJpegScans(bytes, MaxAdJpegScans + 1);
        Require(scans <= MaxAdJpegScans, QStringLiteral("scan bomb decoded"));
        const qint64 pixels = qint64(picture.Image.width()) * picture.Image.height();
        Require(scans <= 1 || scans * pixels <= MaxAdJpegScanPixels, QStringLiteral("too many scans for the size"));
    }
    return 0;
}
