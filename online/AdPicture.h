#pragma once
// Reads an advertisement picture downloaded from the network. The format
// comes from the file's extension alone (.bmp, .jpg, .jpeg, .gif, .ico; the
// first frame of an animation), and a picture whose header claims more than
// MaxAdPictureSide pixels a side is refused before any pixel is decoded, so
// a small file cannot make the reader allocate gigabytes.

#include <QImage>
#include <QString>

constexpr int MaxAdPictureSide = 4096;

struct TAdPicture {
    QImage Image;
    QString Error; // empty when Image holds the picture

    bool Ok() const { return Error.isEmpty(); }
};

TAdPicture LoadAdPicture(const QString& fileName);
