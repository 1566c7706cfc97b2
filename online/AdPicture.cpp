#include "online/AdPicture.h"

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

} // namespace

TAdPicture LoadAdPicture(const QString& fileName)
{
    const QByteArray format = FormatOf(fileName);
    if (format.isEmpty())
        return Failed(QStringLiteral("not a picture type the banner reads"));
    QImageReader reader(fileName, format);
    // The extension decides, as it always has; content sniffing would let any
    // other decoder of the platform loose on a file from the network.
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(AllocationLimitMb);
    // A decoder that cannot tell the size before decoding is held by the allocation limit instead.
    const QSize size = reader.size();
    if (size.isValid() && !FitsTheBanner(size))
        return TooLarge(size);
    TAdPicture picture;
    if (!reader.read(&picture.Image))
        return Failed(reader.errorString());
    if (!FitsTheBanner(picture.Image.size()))
        return TooLarge(picture.Image.size());
    return picture;
}
