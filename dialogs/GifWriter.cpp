/*
 * Encodes a QImage as a single-frame GIF with giflib. The pixels are split into three colour
 * planes, and GifQuantizeBuffer reduces them to a 256-colour palette plus one index per pixel. The
 * palette and the index rows are then written through giflib's output callback to the QIODevice.
 * Every failure is returned as text; an empty string means success.
 */
#include "dialogs/GifWriter.h"

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace
{

// 256 entries is the most an 8-bit GIF index can address.
constexpr int PaletteSize = 256;

int WriteToDevice(GifFileType* gif, const GifByteType* bytes, int length)
{
    // UserData is the device handed to EGifOpen below; giflib passes it back with each block of
    // bytes.
    auto* device = static_cast<QIODevice*>(gif->UserData);
    return static_cast<int>(device->write(reinterpret_cast<const char*>(bytes), length));
}

QString GifError(int code)
{
    const char* text = GifErrorString(code);
    // GifErrorString has no text for an unknown code, so the number is shown instead.
    return text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(code);
}

struct TMapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

} // namespace

QString WriteGif(const QImage& image, QIODevice& device)
{
    if (image.isNull())
        return QStringLiteral("empty picture");
    // RGB888 gives exactly three bytes per pixel in R, G, B order, which the split below reads.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    // The product is taken in size_t: a 50000 by 50000 picture has 2.5e9 pixels, more than an int
    // holds.
    const size_t count = size_t(width) * size_t(height);
    std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
    for (int y = 0; y < height; ++y) {
        const uchar* line = rgb.constScanLine(y);
        const size_t row = size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            red[row + x] = line[3 * x];
            green[row + x] = line[3 * x + 1];
            blue[row + x] = line[3 * x + 2];
        }
    }
    std::unique_ptr<ColorMapObject, TMapFree> palette(GifMakeMapObject(PaletteSize, nullptr));
    if (!palette)
        return GifError(E_GIF_ERR_NOT_ENOUGH_MEM);
    int paletteSize = PaletteSize;
    // Fills indices with one palette index per pixel and palette->Colors with the colours;
    // paletteSize may come back smaller than 256.
    if (GifQuantizeBuffer(unsigned(width), unsigned(height), &paletteSize, red.data(), green.data(), blue.data(),
            indices.data(), palette->Colors)
        == GIF_ERROR)
        return GifError(E_GIF_ERR_NOT_ENOUGH_MEM);

    int error = 0;
    GifFileType* gif = EGifOpen(&device, WriteToDevice, &error);
    if (!gif)
        return GifError(error);
    // The arguments are 8 bits of colour resolution, background colour 0 and a global palette; the
    // image descriptor puts one non-interlaced frame at the origin with no local palette.
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, palette.get()) != GIF_ERROR
        && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(width), width) != GIF_ERROR;
    // The error is read before EGifCloseFile frees gif.
    const int lastError = gif->Error;
    int closeError = 0;
    // The file is closed even after a failed line, so the handle is freed. A write error is
    // reported ahead of a close error.
    const bool closed = EGifCloseFile(gif, &closeError) != GIF_ERROR;
    if (!ok)
        return GifError(lastError);
    if (!closed)
        return GifError(closeError);
    return {};
}
