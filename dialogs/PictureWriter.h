#pragma once
// Writes one page picture in the format the user chose. The file is written
// beside its target and renamed over it when complete, so a failed write
// (disk full, folder gone) leaves no half-written picture and an older file
// of the same name untouched.

#include <QImage>
#include <QString>

enum class TPicType { Jpeg, Gif, Png, Bmp };

constexpr int JpegQuality = 60;

// "JPEG", "GIF", "PNG", "BMP": the names the file-type list shows.
QString PicTypeName(TPicType type);
// ".jpg", ".gif", ".png", ".bmp".
QString PicTypeExtension(TPicType type);

struct TWriteResult {
    QString Error; // what went wrong, empty on success

    bool Ok() const { return Error.isEmpty(); }
};

// JPEG at quality 60, PNG and an uncompressed 24-bit BMP through Qt's
// writers, GIF through giflib with a palette of 256 colours.
TWriteResult WritePicture(const QImage& image, const QString& path, TPicType type);
