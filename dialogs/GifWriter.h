#pragma once
// Writes a picture as a GIF file through giflib, since Qt reads GIF but does
// not write it: the colours are reduced to one palette of 256 by giflib's
// median-cut quantiser, one frame, no transparency.

#include <QIODevice>
#include <QImage>
#include <QString>

// Writes image to device; an empty text on success, else what went wrong.
QString WriteGif(const QImage& image, QIODevice& device);
