/*
 * Draws a fading drop shadow along the bottom and right edges of a rectangle by blending one
 * colour into existing image pixels. DrawShadowFrame walks rings outward from the rectangle and
 * lowers the alpha for each ring. TPixelBlender precomputes per-channel lookup tables for the
 * current alpha, so each pixel costs three table reads. BlendColor is the single mixing rule that
 * those tables are built from.
 */
#include "app/view/DrawingFun.h"

#include <cmath>

QRgb BlendColor(QRgb color1, QRgb color2, uint8_t alpha)
{
    // Single precision and the default rounding mode (ties to even) keep the
    // shadow's values what they always were, e.g. black over white at 128 -> 127.
    const float x = alpha / 255.0f;
    // alpha is the weight of color1, so alpha 255 yields color1 and alpha 0 yields color2.
    const float y = 1.0f - x;
    auto mix = [&](int c1, int c2) { return static_cast<int>(std::nearbyint(c1 * x + c2 * y)); };
    return qRgb(
        mix(qRed(color1), qRed(color2)), mix(qGreen(color1), qGreen(color2)), mix(qBlue(color1), qBlue(color2)));
}

namespace
{

class TPixelBlender
{
public:
    TPixelBlender(QImage& image, QRgb color)
        : FImage(image)
        , FColor(color)
    {
        // Only these two 32-bit formats let blend() write QRgb values straight into the scan line;
        // any other format goes through pixel()/setPixel().
        FDirect = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
    }

    // One ring blends one colour at one alpha: 3 x 256 results cover every pixel.
    void setAlpha(uint8_t alpha)
    {
        // BlendColor mixes each channel on its own, so blending over the grey (v, v, v) gives the
        // result for channel value v in all three tables at once.
        for (int v = 0; v < 256; ++v) {
            const QRgb mixed = BlendColor(FColor, qRgb(v, v, v), alpha);
            FRed[v] = qRed(mixed);
            FGreen[v] = qGreen(mixed);
            FBlue[v] = qBlue(mixed);
        }
    }

    void blend(int x, int y)
    {
        // Coordinates outside the image are skipped, so a shadow running past the image edge is
        // clipped rather than written out of bounds.
        if (x < 0 || y < 0 || x >= FImage.width() || y >= FImage.height())
            return;
        if (FDirect) {
            auto* line = reinterpret_cast<QRgb*>(FImage.scanLine(y));
            line[x] = mixed(line[x]);
            return;
        }
        FImage.setPixel(x, y, mixed(FImage.pixel(x, y)));
    }

    void column(int x, int fromY, int toY)
    {
        for (int y = fromY; y <= toY; ++y)
            blend(x, y);
    }

    void row(int y, int fromX, int toX)
    {
        for (int x = fromX; x <= toX; ++x)
            blend(x, y);
    }

private:
    QRgb mixed(QRgb old) const
    {
        // The old alpha byte is kept; only red, green and blue are replaced by their table
        // entries.
        return (old & 0xFF000000u) | uint32_t(FRed[qRed(old)]) << 16 | uint32_t(FGreen[qGreen(old)]) << 8
            | FBlue[qBlue(old)];
    }

    QImage& FImage;
    QRgb FColor;
    bool FDirect = false;
    uint8_t FRed[256] = {};
    uint8_t FGreen[256] = {};
    uint8_t FBlue[256] = {};
};

} // namespace

void DrawShadowFrame(QImage& image, const QRect& rect, int count, QRgb color)
{
    if (count <= 0 || image.isNull())
        return;
    const int l = rect.left();
    const int t = rect.top();
    // r and b are one past the rectangle's right and bottom edges, because QRect's right() and
    // bottom() are width-1 and height-1 in.
    const int r = rect.left() + rect.width();
    const int b = rect.top() + rect.height();
    const int n2 = 2 * count;
    // Integer division: with count 4 the rings get alphas 128, 96, 64 and 32; any count above 128
    // gives step 0 and alpha 128 on every ring.
    const int step = 128 / count;
    TPixelBlender px(image, color);
    for (int n = 1; n <= count; ++n) {
        px.setAlpha(static_cast<uint8_t>(128 - (n - 1) * step));
        // Ring n sits n-1 pixels beyond the rectangle and starts 2*count-n pixels in from its left
        // and top, so outer rings reach further back and are fainter.
        px.column(l + n2 - n, b - 1, b + n - 2);
        px.blend(l + n2 - n + 1, b + n - 2);
        px.row(b + n - 1, l + n2 - n + 1, r + n - 2);
        // The straight runs stop short of the ring's outer corner, and this single pixel rounds
        // the corner off diagonally.
        px.blend(r + n - 2, b + n - 2);
        px.row(t + n2 - n, r - 1, r + n - 2);
        px.blend(r + n - 2, t + n2 - n + 1);
        px.column(r + n - 1, t + n2 - n + 1, b + n - 2);
    }
}
