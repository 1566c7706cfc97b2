/*
 * Tests the reading of icon, cursor and animated cursor files, and the animator that shows them.
 * Builders write these files byte by byte in little-endian order: Dib makes a bottom-up bitmap
 * with an optional transparency mask, IconFile wraps images in an icon or cursor directory, and
 * Ani packs cursor files into a RIFF ACON file with header, rates and sequence. Decoded frames are
 * compared pixel by pixel with a 5 x 3 picture. Truncated, damaged and randomly corrupted files
 * must give no frames and an error. TAnimatedCursor is driven both by Advance and by its own timer
 * on real widgets.
 */
#include "app/view/AniCursor.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <random>

#include <gtest/gtest.h>

namespace
{

// ------------------------------------------------------------ fixture builders

void Put16(QByteArray& out, uint32_t v)
{
    // Writes the low byte first: 0x1234 appends 0x34 and then 0x12.
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray& out, uint32_t v)
{
    // Writes the low half first, so all four bytes are little-endian: 40 becomes 28 00 00 00.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A RIFF chunk is a tag, the body length, the body, and a zero pad byte after an odd body so the
// next chunk starts at an even offset. The written length leaves the pad out.
QByteArray Chunk(const char* tag, const QByteArray& body)
{
    QByteArray out(tag, 4);
    Put32(out, uint32_t(body.size()));
    out += body;
    if (body.size() % 2)
        out.append('\0');
    return out;
}

// The picture every decoded frame is compared with: 5 x 3 (an odd width pads
// every row), four colours, transparent corners. Row 0 is the top row, which a
// bottom-up bitmap stores last.
const QRgb Colours[4] = { qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(220, 20, 30), qRgb(10, 40, 200) };
constexpr int PicW = 5, PicH = 3;
// Gives the palette index of a pixel, cycling through the four colours: (1, 0) is 1 (white) and
// (1, 1) is 3.
int IndexAt(int x, int y)
{
    return (x + 2 * y) % 4;
}
// Only the top-left and bottom-right corners are transparent.
bool ClearAt(int x, int y)
{
    return (x == 0 && y == 0) || (x == 4 && y == 2);
}

// Value gives each pixel, top row first. The other fields go into the header exactly as set, so a
// test can write sizes or a compression that a decoder must reject.
struct TDibSpec {
    int Bpp = 24;
    int PaletteSize = 0; // entries written; 0 with a bpp <= 8 means the full 2^bpp
    std::function<uint32_t(int, int)> Value; // palette index, or 0xAARRGGBB
    bool WithMask = true;
    int32_t Width = PicW;
    int32_t Height = PicH;
    uint32_t Compression = 0;
};

QByteArray Dib(const TDibSpec& spec)
{
    const int w = spec.Width, h = spec.Height, bpp = spec.Bpp;
    QByteArray out;
    Put32(out, 40);
    Put32(out, uint32_t(w));
    // The height is doubled because an icon bitmap counts its colour rows and its mask rows
    // together.
    Put32(out, uint32_t(h * 2));
    Put16(out, 1);
    Put16(out, uint32_t(bpp));
    Put32(out, spec.Compression);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    // Colours-used field: only paletted bitmaps carry the given palette size, and 0 there stands
    // for a full palette.
    Put32(out, bpp <= 8 ? uint32_t(spec.PaletteSize) : 0);
    Put32(out, 0);
    if (bpp <= 8) {
        const int entries = spec.PaletteSize ? spec.PaletteSize : 1 << bpp;
        for (int i = 0; i < entries; ++i) {
            // Entries past the four test colours are filler. Each entry is stored as blue, green,
            // red, then zero.
            const QRgb c = i < 4 ? Colours[i] : qRgb(1, 2, 3);
            out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
        }
    }
    // Rows are padded to a multiple of four bytes. At 24 bits, 5 pixels take 15 bytes, padded to
    // 16; at 4 bits, 20 bits become 4 bytes.
    const int stride = ((w * bpp + 31) / 32) * 4;
    // The bottom row is written first.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const uint32_t v = spec.Value(x, y);
            if (bpp == 32) {
                row[x * 4] = char(qBlue(v));
                row[x * 4 + 1] = char(qGreen(v));
                row[x * 4 + 2] = char(qRed(v));
                row[x * 4 + 3] = char(qAlpha(v));
            } else if (bpp == 24) {
                row[x * 3] = char(qBlue(v));
                row[x * 3 + 1] = char(qGreen(v));
                row[x * 3 + 2] = char(qRed(v));
            } else {
                const int bit = x * bpp;
                // Pixels below 8 bits are packed from the high bits down. At 4 bits, x = 0 fills
                // the high nibble of byte 0 (shift 4) and x = 1 the low nibble (shift 0).
                row[bit / 8] = char(uchar(row[bit / 8]) | (v << (8 - bpp - bit % 8)));
            }
        }
        out += row;
    }
    if (spec.WithMask) {
        // The mask has one bit per pixel, most significant bit first, set where ClearAt holds.
        // Five pixels take one byte, padded to four.
        const int maskStride = ((w + 31) / 32) * 4;
        for (int y = h - 1; y >= 0; --y) {
            QByteArray row(maskStride, '\0');
            for (int x = 0; x < w; ++x)
                if (ClearAt(x, y))
                    row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
            out += row;
        }
    }
    return out;
}

struct TIconImage {
    QByteArray Data;
    int Width = PicW;
    int Height = PicH;
    QPoint HotSpot; // cursors only
};

// Writes a type 1 (icon) or type 2 (cursor) directory: a 6-byte header, one 16-byte entry per
// image, then the images in order. The first image's offset is 6 + 16 × count, so 22 for one
// image.
QByteArray IconFile(int type, const std::vector<TIconImage>& images)
{
    QByteArray out;
    Put16(out, 0);
    Put16(out, uint32_t(type));
    Put16(out, uint32_t(images.size()));
    uint32_t offset = 6 + 16 * uint32_t(images.size());
    for (const TIconImage& image : images) {
        // Width and height take one byte each, followed by a zero colour count and a zero reserved
        // byte.
        out.append(char(image.Width)).append(char(image.Height)).append('\0').append('\0');
        // Cursors store the hot spot in these two 16-bit fields; icons store 1 plane and 32 bits
        // there.
        Put16(out, type == 2 ? uint32_t(image.HotSpot.x()) : 1);
        Put16(out, type == 2 ? uint32_t(image.HotSpot.y()) : 32);
        Put32(out, uint32_t(image.Data.size()));
        Put32(out, offset);
        offset += uint32_t(image.Data.size());
    }
    for (const TIconImage& image : images)
        out += image.Data;
    return out;
}

// A 5 x 3 cursor of one opaque colour, at 32 bits a pixel, with its mask. The hot spot is (1, 2)
// unless one is given.
QByteArray SolidCursor(QRgb colour, QPoint hot = { 1, 2 })
{
    TDibSpec spec;
    spec.Bpp = 32;
    spec.Value = [=](int, int) { return colour; };
    return IconFile(2, { { Dib(spec), PicW, PicH, hot } });
}

// FrameCount and Steps go into the header unchecked, so a test can make them disagree with the
// chunks. The rate and seq chunks are written only when given.
struct TAniSpec {
    std::vector<QByteArray> Frames;
    std::optional<uint32_t> FrameCount; // default: the frames given
    uint32_t Steps = 0;
    uint32_t DisplayRate = 10;
    std::optional<std::vector<uint32_t>> Rates;
    std::optional<std::vector<uint32_t>> Sequence;
};

QByteArray Ani(const TAniSpec& spec)
{
    QByteArray header;
    // The header holds nine values: its own size 36, the frame count, the step count, four zero
    // fields, the display rate, and flags. The flags are 3 when a sequence follows and 1
    // otherwise.
    for (uint32_t v : { 36u, spec.FrameCount.value_or(uint32_t(spec.Frames.size())), spec.Steps, 0u, 0u, 0u, 0u,
             spec.DisplayRate, spec.Sequence ? 3u : 1u })
        Put32(header, v);
    // ACON opens the body, so the RIFF length counts it.
    QByteArray body("ACON");
    // An INFO list comes before anih, so a reader must skip chunks it does not use.
    body += Chunk("LIST", QByteArray("INFO") + Chunk("INAM", "test\0"));
    body += Chunk("anih", header);
    auto dwords = [](const std::vector<uint32_t>& values) {
        QByteArray out;
        for (uint32_t v : values)
            Put32(out, v);
        return out;
    };
    if (spec.Rates)
        body += Chunk("rate", dwords(*spec.Rates));
    if (spec.Sequence)
        body += Chunk("seq ", dwords(*spec.Sequence));
    // Each frame is a whole icon file in its own icon chunk, inside a LIST of type fram.
    QByteArray frames("fram");
    for (const QByteArray& frame : spec.Frames)
        frames += Chunk("icon", frame);
    body += Chunk("LIST", frames);
    QByteArray out("RIFF");
    // The RIFF length covers everything after the length field.
    Put32(out, uint32_t(body.size()));
    return out + body;
}

// Three solid frames (white, red and blue), shown as frames 0, 1, 2, 1 for 30, 5, 12 and 5
// jiffies.
TAniSpec ThreeFramesInFourSteps()
{
    TAniSpec spec;
    spec.Frames = { SolidCursor(Colours[1]), SolidCursor(Colours[2]), SolidCursor(Colours[3]) };
    spec.Steps = 4;
    spec.Rates = std::vector<uint32_t> { 30, 5, 12, 5 };
    spec.Sequence = std::vector<uint32_t> { 0, 1, 2, 1 };
    return spec;
}

// Offset of a chunk's tag in a built file.
qsizetype TagOffset(const QByteArray& file, const char* tag)
{
    // Returns the first match; with several icon chunks, this is the first frame's.
    return file.indexOf(QByteArray(tag, 4));
}

// Overwrites four bytes at offset with v in little-endian order.
void Patch32(QByteArray& file, qsizetype offset, uint32_t v)
{
    QByteArray bytes;
    Put32(bytes, v);
    file.replace(offset, 4, bytes);
}

// ------------------------------------------------------------ the shipped cursor

TEST(AniCursorTest, ShippedHandCursorHasItsFramesAndSequence)
{
    const TAniCursorData data = LoadAniCursor(QStringLiteral(QUILL_SHIPPED_PICTURES "/Hand.ani"));
    ASSERT_TRUE(data.Error.isEmpty()) << data.Error.toStdString();
    ASSERT_EQ(data.Frames.size(), 3u);
    for (const TCursorFrame& frame : data.Frames) {
        EXPECT_EQ(frame.Image.size(), QSize(32, 32));
        EXPECT_EQ(frame.HotSpot, QPoint(15, 18));
        EXPECT_EQ(qAlpha(frame.Image.pixel(0, 0)), 0);
        EXPECT_EQ(frame.Image.pixel(15, 22), qRgb(255, 255, 255)) << "the palm is white";
    }
    ASSERT_EQ(data.Steps.size(), 4u);
    const int frames[] = { 0, 1, 2, 1 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(data.Steps[i].Frame, frames[i]);
        EXPECT_GT(data.Steps[i].Jiffies, 0);
    }
    EXPECT_NE(data.Frames[0].Image, data.Frames[2].Image) << "the fingers move";
}

// ------------------------------------------------------------ frame decoding

struct TIconCase {
    const char* Name;
    std::function<QByteArray()> Build;
    bool PartialAlpha = false; // column 1 is half transparent

    friend void PrintTo(const TIconCase& c, std::ostream* os) { *os << c.Name; }
};

class IconImageTest : public testing::TestWithParam<TIconCase>
{
};

TEST_P(IconImageTest, DecodesColoursTransparencyAndRowOrder)
{
    // Every decoded pixel is checked: masked corners must have alpha 0, and every other pixel must
    // have its test colour with the expected alpha.
    const TCursorFrameRead read = ReadIconImage(GetParam().Build());
    ASSERT_TRUE(read.ok()) << read.Error.toStdString();
    const QImage& image = read.Frame.Image;
    ASSERT_EQ(image.size(), QSize(PicW, PicH));
    for (int y = 0; y < PicH; ++y)
        for (int x = 0; x < PicW; ++x) {
            const QRgb got = image.pixel(x, y);
            if (ClearAt(x, y)) {
                EXPECT_EQ(qAlpha(got), 0) << x << "," << y;
                continue;
            }
            // In cases that write alpha, column 1 has alpha 128. For example, (1, 0) should read
            // as white with alpha 128 there, and as opaque white otherwise.
            const int alpha = GetParam().PartialAlpha && x == 1 ? 128 : 255;
            EXPECT_EQ(got, (Colours[IndexAt(x, y)] & 0xFFFFFFu) | uint32_t(alpha) << 24) << x << "," << y;
        }
}

QByteArray Paletted(int bpp, int paletteSize)
{
    TDibSpec spec;
    spec.Bpp = bpp;
    spec.PaletteSize = paletteSize;
    // Value holds palette indexes 0 to 3, so each decoded colour has to come through the palette.
    spec.Value = [](int x, int y) { return uint32_t(IndexAt(x, y)); };
    return IconFile(1, { { Dib(spec), PicW, PicH, {} } });
}

QByteArray Direct(int bpp, bool withAlpha, bool withMask)
{
    TDibSpec spec;
    spec.Bpp = bpp;
    spec.WithMask = withMask;
    // Without alpha, every pixel has alpha 0, so transparency can come only from the mask. With
    // alpha, the clear corners get 0 and column 1 gets 128.
    spec.Value = [=](int x, int y) {
        const QRgb c = Colours[IndexAt(x, y)];
        if (!withAlpha)
            return uint32_t(c & 0xFFFFFFu);
        const uint32_t alpha = ClearAt(x, y) ? 0 : x == 1 ? 128 : 255;
        return uint32_t(c & 0xFFFFFFu) | alpha << 24;
    };
    return IconFile(1, { { Dib(spec), PicW, PicH, {} } });
}

QByteArray Png()
{
    // The PNG entry carries its transparency in the picture itself; no mask is written.
    QImage image(PicW, PicH, QImage::Format_ARGB32);
    for (int y = 0; y < PicH; ++y)
        for (int x = 0; x < PicW; ++x)
            image.setPixel(x, y, ClearAt(x, y) ? qRgba(0, 0, 0, 0) : Colours[IndexAt(x, y)]);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return IconFile(1, { { png, PicW, PicH, {} } });
}

// FourBitFullPalette writes all 16 palette entries, while EightBitShortPalette writes only 4 of
// 256. ThirtyTwoBitZeroAlphaUsesMask has alpha 0 everywhere yet must show opaque colours, with
// only the masked corners clear.
INSTANTIATE_TEST_SUITE_P(Encodings, IconImageTest,
    testing::Values(TIconCase { "FourBitFullPalette", [] { return Paletted(4, 0); } },
        TIconCase { "EightBitShortPalette", [] { return Paletted(8, 4); } },
        TIconCase { "TwentyFourBitWithMask", [] { return Direct(24, false, true); } },
        TIconCase { "ThirtyTwoBitAlpha", [] { return Direct(32, true, true); }, true },
        TIconCase { "ThirtyTwoBitAlphaWithoutMask", [] { return Direct(32, true, false); }, true },
        TIconCase { "ThirtyTwoBitZeroAlphaUsesMask", [] { return Direct(32, false, true); } },
        TIconCase { "PngEntry", Png }),
    [](const testing::TestParamInfo<TIconCase>& info) { return std::string(info.param.Name); });

TEST(IconImageTest, OneBitImageUsesItsTwoColoursAndMask)
{
    TDibSpec spec;
    spec.Bpp = 1;
    // A checkerboard of indexes 0 and 1, which the palette maps to black and white; (0, 0) is
    // masked clear.
    spec.Value = [](int x, int y) { return uint32_t((x + y) % 2); };
    const TCursorFrameRead read = ReadIconImage(IconFile(1, { { Dib(spec), PicW, PicH, {} } }));
    ASSERT_TRUE(read.ok()) << read.Error.toStdString();
    EXPECT_EQ(qAlpha(read.Frame.Image.pixel(0, 0)), 0);
    EXPECT_EQ(read.Frame.Image.pixel(1, 0), Colours[1]);
    EXPECT_EQ(read.Frame.Image.pixel(2, 0), Colours[0]);
    EXPECT_EQ(read.Frame.Image.pixel(0, 1), Colours[1]);
}

TEST(IconImageTest, HotSpotFromCursorsCentreForIconsClampedToTheImage)
{
    TDibSpec spec;
    spec.Bpp = 24;
    spec.Value = [](int, int) { return 0u; };
    const QByteArray dib = Dib(spec);
    // A cursor's stored hot spot is kept as it is.
    EXPECT_EQ(ReadIconImage(IconFile(2, { { dib, PicW, PicH, { 3, 1 } } })).Frame.HotSpot, QPoint(3, 1));
    // An icon has no hot spot, so it gets the centre: 5 / 2 and 3 / 2.
    EXPECT_EQ(ReadIconImage(IconFile(1, { { dib, PicW, PicH, {} } })).Frame.HotSpot, QPoint(2, 1));
    // (60, 60) is clamped to the last pixel, (4, 2).
    EXPECT_EQ(ReadIconImage(IconFile(2, { { dib, PicW, PicH, { 60, 60 } } })).Frame.HotSpot, QPoint(4, 2));
}

TEST(IconImageTest, PicksTheLargestImage)
{
    auto dibOf = [](int side) {
        TDibSpec spec;
        spec.Bpp = 24;
        spec.Width = spec.Height = side;
        spec.Value = [](int, int) { return 0u; };
        return Dib(spec);
    };
    // The 16 x 16 image is neither first nor last, so position alone cannot pick it.
    const QByteArray file
        = IconFile(1, { { dibOf(8), 8, 8, {} }, { dibOf(16), 16, 16, {} }, { dibOf(12), 12, 12, {} } });
    EXPECT_EQ(ReadIconImage(file).Frame.Image.size(), QSize(16, 16));
}

// ------------------------------------------------------------ animation steps

TEST(AniCursorTest, SequenceAndRatesGiveTheSteps)
{
    const TAniCursorData data = ReadAniCursor(Ani(ThreeFramesInFourSteps()));
    ASSERT_TRUE(data.Error.isEmpty()) << data.Error.toStdString();
    ASSERT_EQ(data.Frames.size(), 3u);
    ASSERT_EQ(data.Steps.size(), 4u);
    // Each step's frame comes from seq and its jiffies from rate, one entry per step.
    const int frames[] = { 0, 1, 2, 1 }, jiffies[] = { 30, 5, 12, 5 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(data.Steps[i].Frame, frames[i]);
        EXPECT_EQ(data.Steps[i].Jiffies, jiffies[i]);
    }
    // Frame 2 is the blue cursor.
    EXPECT_EQ(data.Frames[2].Image.pixel(0, 0), Colours[3]);
}

TEST(AniCursorTest, WithoutSequenceFramesRunInOrderAtTheDisplayRate)
{
    TAniSpec spec;
    spec.Frames = { SolidCursor(Colours[1]), SolidCursor(Colours[2]) };
    spec.DisplayRate = 0; // would spin the timer
    const TAniCursorData data = ReadAniCursor(Ani(spec));
    ASSERT_TRUE(data.Error.isEmpty()) << data.Error.toStdString();
    ASSERT_EQ(data.Steps.size(), 2u);
    EXPECT_EQ(data.Steps[0].Frame, 0);
    EXPECT_EQ(data.Steps[1].Frame, 1);
    // With no rate chunk, every step takes the display rate. Here that is 0, which must come out
    // as 1 jiffy.
    EXPECT_EQ(data.Steps[1].Jiffies, 1);
}

TEST(AniCursorTest, MissingFileGivesNoFrames)
{
    const TAniCursorData data = LoadAniCursor(QStringLiteral("/nonexistent/Hand.ani"));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_FALSE(data.Error.isEmpty());
}

// ------------------------------------------------------------ damaged files

TEST(AniCursorTest, TruncatedAtAnyPointGivesNoFrames)
{
    const QByteArray good = Ani(ThreeFramesInFourSteps());
    ASSERT_FALSE(ReadAniCursor(good).isEmpty());
    // Every prefix is tried, from empty to one byte short of the whole file.
    for (qsizetype length = 0; length < good.size(); ++length) {
        const TAniCursorData data = ReadAniCursor(QByteArrayView(good).first(length));
        ASSERT_TRUE(data.isEmpty()) << "cut at " << length;
        ASSERT_FALSE(data.Error.isEmpty()) << "cut at " << length;
    }
}

struct TDamage {
    const char* Name;
    std::function<void(QByteArray&)> Apply;

    friend void PrintTo(const TDamage& c, std::ostream* os) { *os << c.Name; }
};

class DamagedAniTest : public testing::TestWithParam<TDamage>
{
};

TEST_P(DamagedAniTest, GivesNoFramesAndSaysWhy)
{
    QByteArray file = Ani(ThreeFramesInFourSteps());
    GetParam().Apply(file);
    const TAniCursorData data = ReadAniCursor(file);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_TRUE(data.Steps.empty());
    EXPECT_FALSE(data.Error.isEmpty());
}

// Offsets of the anih fields: tag, length, then cbSize, nFrames, nSteps, ...
constexpr int FramesField = 12, StepsField = 16;

// Offsets after an icon tag: +8 skips the tag and length to reach the icon file; +4 is its image
// count; +6+12 is the first entry's image offset; +22 is the bitmap header (after the 6-byte
// header and one entry), with the width at +4 and the compression at +16. seq +8 is the first
// sequence entry, set to 3 when only frames 0 to 2 exist. RiffSizeBeyondTheFile claims 8 bytes
// more than follow.
INSTANTIATE_TEST_SUITE_P(Damage, DamagedAniTest,
    testing::Values(TDamage { "NotRiff", [](QByteArray& f) { f[0] = 'X'; } },
        TDamage { "RiffSizeBeyondTheFile", [](QByteArray& f) { Patch32(f, 4, uint32_t(f.size())); } },
        TDamage { "HugeFrameCount", [](QByteArray& f) { Patch32(f, TagOffset(f, "anih") + FramesField, 0x7FFFFFFF); } },
        TDamage { "ZeroFrames", [](QByteArray& f) { Patch32(f, TagOffset(f, "anih") + FramesField, 0); } },
        TDamage { "MoreFramesThanIcons", [](QByteArray& f) { Patch32(f, TagOffset(f, "anih") + FramesField, 4); } },
        TDamage { "HugeStepCount", [](QByteArray& f) { Patch32(f, TagOffset(f, "anih") + StepsField, 0xFFFFFFFF); } },
        TDamage { "MoreStepsThanSequence", [](QByteArray& f) { Patch32(f, TagOffset(f, "anih") + StepsField, 5); } },
        TDamage { "SequenceNamesAMissingFrame", [](QByteArray& f) { Patch32(f, TagOffset(f, "seq ") + 8, 3); } },
        TDamage { "ChunkLengthBeyondTheFile", [](QByteArray& f) { Patch32(f, TagOffset(f, "rate") + 4, 0xFFFFFFF0); } },
        TDamage { "IconLengthBeyondItsList", [](QByteArray& f) { Patch32(f, TagOffset(f, "icon") + 4, 0x10000); } },
        TDamage { "NoHeader", [](QByteArray& f) { f.replace(TagOffset(f, "anih"), 4, "xxxx"); } },
        TDamage { "IconDirectoryCountHuge",
            [](QByteArray& f) {
                // Sets the first frame's image count to 0xFFFF, the largest 16-bit value.
                f[TagOffset(f, "icon") + 8 + 4] = char(0xFF);
                f[TagOffset(f, "icon") + 8 + 5] = char(0xFF);
            } },
        TDamage { "IconImageOffsetOutside",
            [](QByteArray& f) { Patch32(f, TagOffset(f, "icon") + 8 + 6 + 12, 0xFFFFFF00); } },
        TDamage { "BitmapWidthHuge", [](QByteArray& f) { Patch32(f, TagOffset(f, "icon") + 8 + 22 + 4, 100000); } },
        TDamage {
            "BitmapWidthNegative", [](QByteArray& f) { Patch32(f, TagOffset(f, "icon") + 8 + 22 + 4, 0xFFFFFFF0); } },
        TDamage { "BitmapCompressed", [](QByteArray& f) { Patch32(f, TagOffset(f, "icon") + 8 + 22 + 16, 1); } },
        TDamage {
            "BitmapHeaderSizeHuge", [](QByteArray& f) { Patch32(f, TagOffset(f, "icon") + 8 + 22, 0x7FFFFFFF); } }),
    [](const testing::TestParamInfo<TDamage>& info) { return std::string(info.param.Name); });

TEST(AniCursorTest, RandomCorruptionNeverYieldsInconsistentSteps)
{
    const QByteArray good = Ani(ThreeFramesInFourSteps());
    // A fixed seed makes every run corrupt the same bytes.
    std::mt19937 random(4711);
    for (int round = 0; round < 3000; ++round) {
        QByteArray file = good;
        // One to eight bytes are overwritten with random values each round.
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i)
            file[qsizetype(random() % uint32_t(file.size()))] = char(random());
        const TAniCursorData data = ReadAniCursor(file);
        // Only two outcomes are allowed: nothing at all, or steps that each name an existing frame
        // and last at least one jiffy.
        if (data.isEmpty()) {
            ASSERT_TRUE(data.Steps.empty());
            continue;
        }
        for (const TCursorStep& step : data.Steps) {
            ASSERT_LT(step.Frame, int(data.Frames.size()));
            ASSERT_GE(step.Jiffies, 1);
        }
    }
}

// ------------------------------------------------------------ the animator

QRgb CursorColour(const QCursor& cursor)
{
    // (2, 1) is not a masked corner, so it shows the frame's own colour.
    return cursor.pixmap().toImage().pixel(2, 1);
}

TEST(AnimatedCursorTest, ShowsTheStepsFramesOnAttachedWidgets)
{
    TAnimatedCursor animator;
    animator.SetData(ReadAniCursor(Ani(ThreeFramesInFourSteps())));
    ASSERT_TRUE(animator.HasFrames());
    QWidget widget;
    animator.Attach(&widget);
    // Attach shows step 0, which is frame 0 (white), with the hot spot SolidCursor gave.
    EXPECT_EQ(CursorColour(widget.cursor()), Colours[1]);
    EXPECT_EQ(widget.cursor().hotSpot(), QPoint(1, 2));
    // The first three Advance calls show frames 1, 2 and 1; the fourth wraps back to step 0 and
    // frame 0.
    const QRgb expected[] = { Colours[2], Colours[3], Colours[2], Colours[1] };
    for (QRgb colour : expected) {
        animator.Advance();
        EXPECT_EQ(CursorColour(widget.cursor()), colour);
    }
}

TEST(AnimatedCursorTest, TimerMovesOnByItself)
{
    TAniSpec spec;
    spec.Frames = { SolidCursor(Colours[1]), SolidCursor(Colours[2]) };
    spec.Steps = 2;
    spec.Rates = std::vector<uint32_t> { 1, 600 }; // 17 ms, then ten seconds
    TAnimatedCursor animator;
    animator.SetData(ReadAniCursor(Ani(spec)));
    QWidget widget;
    animator.Attach(&widget);
    QEventLoop loop;
    // 300 ms is long past the first step's 1 jiffy and far short of the second's 600, so the
    // animator should rest on step 1.
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(animator.CurrentStep(), 1);
    EXPECT_EQ(CursorColour(widget.cursor()), Colours[2]);
}

TEST(AnimatedCursorTest, WithoutFramesTheWidgetKeepsItsCursor)
{
    TAnimatedCursor animator;
    // Load returns the error message as its result.
    EXPECT_FALSE(animator.Load(QStringLiteral("/nonexistent/Hand.ani")).isEmpty());
    EXPECT_FALSE(animator.HasFrames());
    QWidget widget;
    widget.setCursor(Qt::IBeamCursor);
    animator.Attach(&widget);
    animator.Advance();
    EXPECT_EQ(widget.cursor().shape(), Qt::IBeamCursor);
    // Without frames, the animator's own cursor is the arrow.
    EXPECT_EQ(animator.Cursor().shape(), Qt::ArrowCursor);
}

TEST(AnimatedCursorTest, DestroyedWidgetIsForgotten)
{
    TAnimatedCursor animator;
    animator.SetData(ReadAniCursor(Ani(ThreeFramesInFourSteps())));
    {
        QWidget widget;
        animator.Attach(&widget);
    }
    animator.Advance(); // must not touch the dead widget
    QWidget other;
    animator.Attach(&other);
    // A widget attached later gets the current frame at once.
    EXPECT_EQ(CursorColour(other.cursor()), CursorColour(animator.Cursor()));
}

} // namespace

// ------------------------------------------------------------ hostile sizes and counts

namespace
{

QByteArray HugePng()
{
    // A one-bit picture of a single colour makes a small PNG file while its dimensions stay large.
    QImage image(5500, 5500, QImage::Format_Mono);
    image.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// An icon directory whose entries all point at the same image.
QByteArray IconOfRepeatedImage(const QByteArray& image, int entries)
{
    // A type 2 directory with zero size bytes and a zero hot spot. Every entry gives the same
    // offset, just past the entries, so the file holds the picture only once.
    QByteArray out;
    Put16(out, 0);
    Put16(out, 2);
    Put16(out, uint32_t(entries));
    const uint32_t offset = 6 + 16 * uint32_t(entries);
    for (int i = 0; i < entries; ++i) {
        out.append(char(0)).append(char(0)).append('\0').append('\0');
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, uint32_t(image.size()));
        Put32(out, offset);
    }
    return out + image;
}

} // namespace

// A Hand.ani whose icon directories pointed thousands of times at one
// 5500 x 5500 PNG was decoded entry by entry and hung start-up for minutes.
TEST(AniCursorTest, ManyEntriesOfOneHugePictureAreRefusedWithoutDecoding)
{
    const QByteArray png = HugePng();
    QElapsedTimer timer;
    timer.start();

    // Even a single entry is refused, with this exact message.
    const TCursorFrameRead single = ReadIconImage(IconOfRepeatedImage(png, 1));
    EXPECT_FALSE(single.ok());
    EXPECT_EQ(single.Error, "image too large");
    // 65535 is the most a 16-bit count can hold.
    EXPECT_FALSE(ReadIconImage(IconOfRepeatedImage(png, 65535)).ok());

    TAniSpec spec;
    // Every frame except the last carries the most entries allowed; the last is a good cursor.
    // That good frame does not save the file, and the whole read must end within 3 seconds.
    spec.Frames.assign(MaxAniFrames, IconOfRepeatedImage(png, MaxIconEntries));
    spec.Frames.back() = SolidCursor(Colours[1]);
    const TAniCursorData data = ReadAniCursor(Ani(spec));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_TRUE(data.Error.contains("image too large")) << data.Error.toStdString();
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST(IconImageTest, BrokenEntriesCostAtMostAFewDecodesThenTheFrameFails)
{
    // More damaged images than are tried hide a good one behind them.
    TDibSpec compressed;
    compressed.Value = [](int, int) { return 0u; };
    compressed.Compression = 1;
    // MaxIconDecodeTries compressed 64 x 64 images come before one good 1 x 1 image, which is both
    // the smallest entry and the last.
    std::vector<TIconImage> images(MaxIconDecodeTries, { Dib(compressed), 64, 64, {} });
    TDibSpec good;
    good.Value = [](int, int) { return 0u; };
    images.push_back({ Dib(good), 1, 1, {} });
    const TCursorFrameRead read = ReadIconImage(IconFile(2, images));
    EXPECT_FALSE(read.ok());
    // The error names the damage found in the entries that were tried.
    EXPECT_EQ(read.Error, "compressed bitmap");

    // With one damaged entry fewer, the good image is reached within the tries and the frame
    // reads.
    images.erase(images.begin());
    EXPECT_TRUE(ReadIconImage(IconFile(2, images)).ok());
}
