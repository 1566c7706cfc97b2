#include "online/AdPicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace
{

constexpr int AllocationLimitMb = 64;

QByteArray FormatOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("bmp"))
        return "bmp";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "jpeg";
    if (suffix == QLatin1String("gif"))
        return "gif";
    if (suffix == QLatin1String("ico"))
        return "ico";
    return {};
}

TAdPicture Failed(const QString& why)
{
    TAdPicture picture;
    picture.Error = why;
    return picture;
}

bool FitsTheBanner(QSize size)
{
    return size.width() <= MaxAdPictureSide && size.height() <= MaxAdPictureSide;
}

TAdPicture TooLarge(QSize size)
{
    return Failed(QStringLiteral("picture of %1 x %2 pixels is too large").arg(size.width()).arg(size.height()));
}

// Markers that stand alone, without a length: TEM, RST0-7, SOI, EOI.
bool IsStandalone(uchar marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

} // namespace

int CountJpegScans(QByteArrayView bytes, int stopAt)
{
    const qsizetype size = bytes.size();
    const auto at = [&](qsizetype i) { return static_cast<uchar>(bytes[i]); };
    int scans = 0;
    qsizetype i = 0;
    while (i + 1 < size && scans < stopAt) {
        if (at(i) != 0xFF) {
            ++i; // entropy-coded data or stray bytes between segments
            continue;
        }
        const uchar marker = at(i + 1);
        if (marker == 0xFF) {
            ++i; // fill byte
            continue;
        }
        if (marker == 0x00 || IsStandalone(marker)) {
            i += 2; // a stuffed data byte, or a marker without a segment
            continue;
        }
        if (i + 3 >= size)
            break;
        const qsizetype length = (qsizetype(at(i + 2)) << 8) | at(i + 3);
        if (marker == 0xDA)
            ++scans;
        // The scan's entropy-coded data follows its header; the walk above skips it byte by byte.
        i += 2 + std::max<qsizetype>(length, 2);
    }
    return scans;
}

TAdPicture DecodeAdPicture(const QByteArray& bytes, const QByteArray& format)
{
    if (format != "bmp" && format != "jpeg" && format != "gif" && format != "ico")
        return Failed(QStringLiteral("not a picture type the banner reads"));
    const int scans = format == "jpeg" ? CountJpegScans(bytes, MaxAdJpegScans + 1) : 0;
    if (scans > MaxAdJpegScans)
        return Failed(QStringLiteral("JPEG with more than %1 scans").arg(MaxAdJpegScans));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The extension decides, as it always has; content sniffing would let any
    // other decoder of the platform loose on a file from the network.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(AllocationLimitMb);
    // A decoder that cannot tell the size before decoding is held by the allocation limit instead.
    const QSize size = reader.size();
    if (size.isValid() && !FitsTheBanner(size))
        return TooLarge(size);
    if (scans > 1 && size.isValid() && scans * qint64(size.width()) * size.height() > MaxAdJpegScanPixels)
        return Failed(QStringLiteral("JPEG of %1 scans over %2 x %3 pixels is too much work")
                          .arg(scans)
                          .arg(size.width())
                          .arg(size.height()));
    TAdPicture picture;
    if (!reader.read(&picture.Image))
        return Failed(reader.errorString());
    if (!FitsTheBanner(picture.Image.size()))
        return TooLarge(picture.Image.size());
    return picture;
}

TAdPicture LoadAdPicture(const QString& fileName)
{
    const QByteArray format = FormatOf(fileName);
    if (format.isEmpty())
        return Failed(QStringLiteral("not a picture type the banner reads"));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Failed(file.errorString());
    if (file.size() > MaxAdPictureBytes)
        return Failed(QStringLiteral("picture file of %1 bytes is too large").arg(file.size()));
    return DecodeAdPicture(file.read(MaxAdPictureBytes), format);
}
