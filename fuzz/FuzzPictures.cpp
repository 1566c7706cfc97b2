// "Mark.bmp" and the pictures of "PagePic" of any bytes: the glyph is always
// an image (blank when unreadable), and a background either loads as an
// image or fails with a reason and leaves the old one.
#include "FuzzSupport.h"

#include "app/view/Paper.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString programDir = ScratchDir("pictures");
    QDir().mkpath(programDir + QStringLiteral("/PagePic"));
    const QByteArray bytes = Bytes(data, size);
    WriteWhole(programDir + QStringLiteral("/Mark.bmp"), bytes);
    WriteWhole(programDir + QStringLiteral("/PagePic/Fuzz.bmp"), bytes);

    const QImage mark = LoadMarkBitmap(programDir);
    Require(!mark.isNull() && mark.format() == QImage::Format_ARGB32, QStringLiteral("no glyph"));

    QImage background(2, 2, QImage::Format_RGB32);
    background.fill(Qt::red);
    const TPictureRead read = LoadBgPicture(programDir, QStringLiteral("Fuzz.bmp"), background);
    if (read.Ok)
        Require(!background.isNull() && background.format() == QImage::Format_RGB32, QStringLiteral("bad background"));
    else
        Require(!read.Error.isEmpty() && background.size() == QSize(2, 2) && background.pixel(0, 0) == qRgb(255, 0, 0),
            QStringLiteral("failed load changed the background or gave no reason"));
    return 0;
}
