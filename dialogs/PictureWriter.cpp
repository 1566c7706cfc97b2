/*
 * Writes a page picture to a file of the chosen type. QSaveFile writes to a temporary file and
 * renames it only on commit. GIF goes through WriteGif, while the other types go through
 * QImageWriter.
 */
#include "dialogs/PictureWriter.h"

#include "dialogs/GifWriter.h"

#include <QImageWriter>
#include <QSaveFile>

QString PicTypeName(TPicType type)
{
    switch (type) {
    case TPicType::Jpeg:
        return QStringLiteral("JPEG");
    case TPicType::Gif:
        return QStringLiteral("GIF");
    case TPicType::Png:
        return QStringLiteral("PNG");
    case TPicType::Bmp:
        break;
    }
    // Bmp, and any value outside the enum, come out as BMP.
    return QStringLiteral("BMP");
}

QString PicTypeExtension(TPicType type)
{
    switch (type) {
    case TPicType::Jpeg:
        return QStringLiteral(".jpg");
    case TPicType::Gif:
        return QStringLiteral(".gif");
    case TPicType::Png:
        return QStringLiteral(".png");
    case TPicType::Bmp:
        break;
    }
    return QStringLiteral(".bmp");
}

TWriteResult WritePicture(const QImage& image, const QString& path, TPicType type)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return { file.errorString() };
    // 24 bits per pixel whatever the renderer drew on; Qt's BMP writer then
    // writes an uncompressed 24-bit bitmap.
    const QImage picture = image.convertToFormat(QImage::Format_RGB888);
    QString error;
    if (type == TPicType::Gif) {
        error = WriteGif(picture, file);
    } else {
        // Qt's format names for its JPEG, PNG and BMP plugins.
        QImageWriter writer(&file, type == TPicType::Jpeg ? "jpeg" : type == TPicType::Png ? "png" : "bmp");
        if (type == TPicType::Jpeg)
            writer.setQuality(JpegQuality);
        if (!writer.write(picture))
            error = writer.errorString();
    }
    if (!error.isEmpty()) {
        // The file's own reason (a full disk) says more than the encoder's.
        if (file.error() != QFileDevice::NoError)
            error = file.errorString();
        // Drops the temporary file; the target keeps whatever it held before.
        file.cancelWriting();
        return { error };
    }
    // The rename itself can fail, for example when the folder has gone.
    if (!file.commit())
        return { file.errorString() };
    return {};
}
