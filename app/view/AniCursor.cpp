/*
 * Parses ICO and CUR images and RIFF animated cursors into ARGB frames with hot spots, and plays
 * them on widgets. Every byte read goes through TBytes, whose checked reads return nullopt past
 * the end. ReadAniCursor collects the header, rate, sequence and icon chunks, decodes each frame
 * with ReadIconImage, and builds the steps. ReadIconImage picks the largest and deepest entry and
 * reads it as PNG or as a DIB with a mask. TAnimatedCursor turns the frames into QCursors, sets
 * the current one on each attached widget, and moves to the next step with a single-shot timer set
 * to that step's delay.
 */
#include "app/view/AniCursor.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <optional>

namespace
{

// Little-endian reads that fail instead of reading past the end.
class TBytes
{
public:
    explicit TBytes(QByteArrayView data)
        : FData(data)
    {
    }

    qsizetype size() const { return FData.size(); }
    bool has(qsizetype offset, qsizetype length) const
    {
        // Compares length with the room left instead of adding offset and length, so large values
        // cannot overflow.
        return offset >= 0 && length >= 0 && offset <= FData.size() && length <= FData.size() - offset;
    }
    std::optional<uint32_t> u32(qsizetype offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        const auto* p = reinterpret_cast<const uint8_t*>(FData.data() + offset);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    std::optional<uint16_t> u16(qsizetype offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        const auto* p = reinterpret_cast<const uint8_t*>(FData.data() + offset);
        return uint16_t(p[0] | p[1] << 8);
    }
    // Unchecked: callers first check the range with has().
    uint8_t u8(qsizetype offset) const { return static_cast<uint8_t>(FData[offset]); } // caller checked
    bool tagAt(qsizetype offset, const char* tag) const
    {
        return has(offset, 4) && std::memcmp(FData.data() + offset, tag, 4) == 0;
    }
    // Also unchecked: callers pass a range that has() accepted.
    QByteArrayView view(qsizetype offset, qsizetype length) const { return FData.sliced(offset, length); }

private:
    QByteArrayView FData;
};

TCursorFrameRead Failed(const QString& error)
{
    TCursorFrameRead result;
    result.Error = error;
    return result;
}

TCursorFrameRead ReadPng(QByteArrayView data)
{
    // fromRawData does not copy, so the buffer reads the caller's bytes, which must outlive this
    // function.
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    // The size comes from the header: a 5500 x 5500 picture is refused
    // before its pixels cost anything.
    const QSize size = reader.size();
    if (!size.isValid())
        return Failed(QStringLiteral("unreadable PNG image"));
    if (size.width() > MaxCursorSide || size.height() > MaxCursorSide)
        return Failed(QStringLiteral("image too large"));
    const QImage image = reader.read();
    // The decoded image is checked again, in case its size differs from the header's.
    if (image.isNull() || image.width() > MaxCursorSide || image.height() > MaxCursorSide)
        return Failed(QStringLiteral("unreadable PNG image"));
    TCursorFrameRead result;
    // Converted to the same format that DIB frames are built in.
    result.Frame.Image = image.convertToFormat(QImage::Format_ARGB32);
    return result;
}

TCursorFrameRead ReadDib(QByteArrayView data)
{
    const TBytes b(data);
    const auto headerSize = b.u32(0);
    // A header of at least 40 bytes makes the fixed reads at offsets 4 to 32 fall inside it, so
    // their optionals are dereferenced without checks.
    if (!headerSize || *headerSize < 40 || !b.has(0, *headerSize))
        return Failed(QStringLiteral("bad bitmap header"));
    const auto width = static_cast<int32_t>(*b.u32(4));
    const auto doubledHeight = static_cast<int32_t>(*b.u32(8));
    const int bpp = *b.u16(14);
    const uint32_t compression = *b.u32(16);
    const uint32_t colorsUsed = *b.u32(32);
    // The height counts the colour bitmap and the mask below it.
    const int height = doubledHeight / 2;
    if (width <= 0 || width > MaxCursorSide || height <= 0 || height > MaxCursorSide)
        return Failed(QStringLiteral("bad bitmap size"));
    if (compression != 0)
        return Failed(QStringLiteral("compressed bitmap"));
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return Failed(QStringLiteral("unsupported bit depth %1").arg(bpp));

    std::vector<QRgb> palette;
    qsizetype offset = *headerSize;
    if (bpp <= 8) {
        const uint32_t maxColors = 1u << bpp;
        // Example: at 4 bpp there are 16 colours, and a count of 0 means all 16. Each entry is 4
        // bytes in blue, green, red order.
        const uint32_t colors = colorsUsed == 0 ? maxColors : colorsUsed;
        if (colors > maxColors || !b.has(offset, qsizetype(colors) * 4))
            return Failed(QStringLiteral("bad palette"));
        for (uint32_t i = 0; i < colors; ++i, offset += 4)
            palette.push_back(qRgb(b.u8(offset + 2), b.u8(offset + 1), b.u8(offset)));
        palette.resize(maxColors, qRgb(0, 0, 0)); // indices past the palette read black
    }
    // Rows are padded to 4 bytes. Example: 20 pixels at 24 bpp make (480+31)/32*4 = 60 bytes, and
    // their mask takes 4 bytes.
    const qsizetype colorStride = ((qsizetype(width) * bpp + 31) / 32) * 4;
    const qsizetype maskStride = ((qsizetype(width) + 31) / 32) * 4;
    const qsizetype colorOffset = offset;
    const qsizetype maskOffset = colorOffset + colorStride * height;
    if (!b.has(colorOffset, colorStride * height))
        return Failed(QStringLiteral("bitmap data cut short"));
    // 32-bit images carry their transparency in alpha; the mask may be left out.
    const bool hasMask = b.has(maskOffset, maskStride * height);
    if (!hasMask && bpp != 32)
        return Failed(QStringLiteral("mask cut short"));

    QImage image(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so row y of the image is row height-1-y of the data.
        const qsizetype row = colorOffset + colorStride * (height - 1 - y);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (bpp) {
            case 32: {
                const qsizetype p = row + qsizetype(x) * 4;
                const int alpha = b.u8(p + 3);
                anyAlpha = anyAlpha || alpha != 0;
                line[x] = qRgba(b.u8(p + 2), b.u8(p + 1), b.u8(p), alpha);
                break;
            }
            case 24: {
                const qsizetype p = row + qsizetype(x) * 3;
                line[x] = qRgb(b.u8(p + 2), b.u8(p + 1), b.u8(p));
                break;
            }
            default: {
                const qsizetype bit = qsizetype(x) * bpp;
                // Pixels are packed from the high bits. Example: at 4 bpp, x=1 starts at bit 4, so
                // the shift is 8-4-4=0 (the low nibble); at 1 bpp, x=0 shifts by 7.
                const int shift = 8 - bpp - int(bit % 8);
                const int index = (b.u8(row + bit / 8) >> shift) & ((1 << bpp) - 1);
                line[x] = palette[index];
                break;
            }
            }
        }
    }
    // Any non-zero alpha means the image carries its own transparency and the mask is ignored. An
    // all-zero alpha is treated as no alpha at all.
    if (bpp == 32 && anyAlpha)
        return { { image, {} }, {} };
    // Mask pass: visible pixels are forced fully opaque. Without a mask, which is allowed only at
    // 32 bpp, every pixel becomes opaque.
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const qsizetype row = maskOffset + maskStride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            // Set mask bits are transparent (or inverted screen, which a
            // portable cursor cannot show; transparent is the safe reading).
            const bool transparent = hasMask && (b.u8(row + x / 8) >> (7 - x % 8)) & 1;
            line[x] = transparent ? qRgba(0, 0, 0, 0) : (line[x] | 0xFF000000u);
        }
    }
    return { { image, {} }, {} };
}

struct TIconEntry {
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    QPoint HotSpot;
    // Points into the caller's bytes without copying; HotSpot is (-1,-1) for icons.
    QByteArrayView Data;
};

} // namespace

TCursorFrameRead ReadIconImage(QByteArrayView data)
{
    const TBytes b(data);
    const auto reserved = b.u16(0);
    const auto type = b.u16(2);
    const auto count = b.u16(4);
    // Type 1 is an icon and 2 a cursor; anything else is refused.
    if (!reserved || !type || !count || *reserved != 0 || (*type != 1 && *type != 2))
        return Failed(QStringLiteral("not an icon or cursor"));
    // Each directory entry is 16 bytes from offset 6. This check puts every entry read in the loop
    // in range.
    if (*count == 0 || *count > MaxIconEntries || !b.has(6, qsizetype(*count) * 16))
        return Failed(QStringLiteral("bad icon directory"));
    const bool isCursor = *type == 2;

    std::vector<TIconEntry> entries;
    for (int i = 0; i < *count; ++i) {
        const qsizetype e = 6 + qsizetype(i) * 16;
        const uint32_t length = *b.u32(e + 8);
        const uint32_t offset = *b.u32(e + 12);
        // Entries whose image lies outside the data, or is empty, are skipped rather than failing
        // the whole file.
        if (!b.has(offset, length) || length == 0)
            continue;
        TIconEntry entry;
        // A width or height byte of 0 means 256.
        entry.Width = b.u8(e) == 0 ? 256 : b.u8(e);
        entry.Height = b.u8(e + 1) == 0 ? 256 : b.u8(e + 1);
        // Cursors keep the hot spot where icons keep planes and bit depth.
        const uint16_t field1 = *b.u16(e + 4);
        const uint16_t field2 = *b.u16(e + 6);
        entry.BitCount = isCursor ? 0 : field2;
        entry.HotSpot = isCursor ? QPoint(field1, field2) : QPoint(-1, -1);
        entry.Data = b.view(offset, length);
        entries.push_back(entry);
    }
    if (entries.empty())
        return Failed(QStringLiteral("icon images lie outside the data"));
    // Largest area first, then the higher bit depth. Cursor entries all have BitCount 0, so only
    // area orders them, and the stable sort keeps directory order among equals.
    std::stable_sort(entries.begin(), entries.end(), [](const TIconEntry& a, const TIconEntry& c) {
        if (a.Width * a.Height != c.Width * c.Height)
            return a.Width * a.Height > c.Width * c.Height;
        return a.BitCount > c.BitCount;
    });

    QString firstError;
    // Caps the number of entries tried, however many are valid.
    if (entries.size() > size_t(MaxIconDecodeTries))
        entries.resize(MaxIconDecodeTries);
    for (const TIconEntry& entry : entries) {
        static constexpr char PngSignature[] = "\x89PNG\r\n\x1a\n";
        // Data that starts with the PNG signature is read as PNG; anything else is read as a DIB.
        const bool isPng = entry.Data.size() >= 8 && std::memcmp(entry.Data.data(), PngSignature, 8) == 0;
        TCursorFrameRead read = isPng ? ReadPng(entry.Data) : ReadDib(entry.Data);
        if (!read.ok()) {
            if (firstError.isEmpty())
                firstError = read.Error;
            continue;
        }
        const QSize size = read.Frame.Image.size();
        // Icons get the image centre as their hot spot. Every hot spot is clamped into the image:
        // (40,5) on a 32 by 32 frame becomes (31,5).
        QPoint hot = entry.HotSpot.x() < 0 ? QPoint(size.width() / 2, size.height() / 2) : entry.HotSpot;
        hot.setX(std::clamp(hot.x(), 0, size.width() - 1));
        hot.setY(std::clamp(hot.y(), 0, size.height() - 1));
        read.Frame.HotSpot = hot;
        return read;
    }
    // Every tried entry failed; the error reported is the one from the first entry tried.
    return Failed(firstError);
}

namespace
{

TAniCursorData AniFailed(const QString& error)
{
    TAniCursorData data;
    data.Error = error;
    return data;
}

// Reads whole dwords only; 1 to 3 trailing bytes are ignored.
std::vector<uint32_t> ReadDwords(const TBytes& b, qsizetype offset, qsizetype length)
{
    std::vector<uint32_t> values;
    for (qsizetype i = 0; i + 4 <= length; i += 4)
        values.push_back(*b.u32(offset + i));
    return values;
}

} // namespace

TAniCursorData ReadAniCursor(QByteArrayView data)
{
    const TBytes b(data);
    if (!b.tagAt(0, "RIFF") || !b.tagAt(8, "ACON"))
        return AniFailed(QStringLiteral("not an animated cursor"));
    const uint32_t riffSize = *b.u32(4);
    // The RIFF size counts from byte 8, so the form type at 8 must fit inside it.
    if (riffSize < 4 || !b.has(8, riffSize))
        return AniFailed(QStringLiteral("file cut short"));
    const qsizetype end = 8 + qsizetype(riffSize);

    bool haveHeader = false;
    uint32_t frameCount = 0, stepCount = 0, displayRate = 0;
    std::optional<std::vector<uint32_t>> rates, sequence;
    std::vector<QByteArrayView> icons;

    // Chunks follow the form type at byte 12; a tail shorter than a chunk header is ignored.
    for (qsizetype pos = 12; pos + 8 <= end;) {
        const uint32_t length = *b.u32(pos + 4);
        const qsizetype body = pos + 8;
        // Compared as 64-bit, so a huge length cannot wrap.
        if (length > uint64_t(end - body))
            return AniFailed(QStringLiteral("chunk runs past the end of the file"));
        // Only the first header chunk counts; later ones fall through and are skipped.
        if (b.tagAt(pos, "anih") && !haveHeader) {
            if (length < 36)
                return AniFailed(QStringLiteral("header too short"));
            haveHeader = true;
            frameCount = *b.u32(body + 4);
            stepCount = *b.u32(body + 8);
            displayRate = *b.u32(body + 28);
        } else if (b.tagAt(pos, "rate")) {
            // Capped at MaxAniSteps dwords however long the chunk is; a short result is caught by
            // the step checks below.
            rates = ReadDwords(b, body, std::min<qsizetype>(length, qsizetype(MaxAniSteps) * 4));
        } else if (b.tagAt(pos, "seq ")) {
            sequence = ReadDwords(b, body, std::min<qsizetype>(length, qsizetype(MaxAniSteps) * 4));
        } else if (b.tagAt(pos, "LIST") && length >= 4 && b.tagAt(body, "fram")) {
            const qsizetype listEnd = body + length;
            for (qsizetype sub = body + 4; sub + 8 <= listEnd;) {
                const uint32_t subLength = *b.u32(sub + 4);
                if (subLength > uint64_t(listEnd - sub - 8))
                    return AniFailed(QStringLiteral("frame runs past the end of its list"));
                if (b.tagAt(sub, "icon")) {
                    if (icons.size() >= size_t(MaxAniFrames))
                        return AniFailed(QStringLiteral("too many frames"));
                    icons.push_back(b.view(sub + 8, subLength));
                }
                // Chunks are padded to an even length: a 5-byte body advances 8+5+1 = 14 bytes.
                sub += 8 + qsizetype(subLength) + (subLength & 1);
            }
        }
        pos = body + qsizetype(length) + (length & 1);
    }

    if (!haveHeader)
        return AniFailed(QStringLiteral("no header"));
    if (frameCount == 0)
        return AniFailed(QStringLiteral("no frames"));
    if (frameCount > uint32_t(MaxAniFrames) || stepCount > uint32_t(MaxAniSteps))
        return AniFailed(QStringLiteral("absurd frame or step count"));
    // Fewer icons than the header's frames fails; extra icons are ignored.
    if (icons.size() < frameCount)
        return AniFailed(QStringLiteral("%1 of %2 frames present").arg(icons.size()).arg(frameCount));
    // No step count means one step per frame, in order.
    if (stepCount == 0)
        stepCount = frameCount;
    if (sequence && sequence->size() < stepCount)
        return AniFailed(QStringLiteral("sequence shorter than the steps"));
    if (rates && rates->size() < stepCount)
        return AniFailed(QStringLiteral("rates shorter than the steps"));

    TAniCursorData result;
    for (uint32_t i = 0; i < frameCount; ++i) {
        TCursorFrameRead frame = ReadIconImage(icons[i]);
        if (!frame.ok())
            return AniFailed(QStringLiteral("frame %1: %2").arg(i).arg(frame.Error));
        result.Frames.push_back(std::move(frame.Frame));
    }
    // A zero rate would spin the timer; an hour per step is as still as a cursor gets.
    auto clampRate = [](uint32_t jiffies) { return int(std::clamp<uint32_t>(jiffies, 1, 60 * 60 * 60)); };
    for (uint32_t i = 0; i < stepCount; ++i) {
        // Without a sequence, step i shows frame i % frameCount, so more steps than frames cycle
        // through them.
        const uint32_t frame = sequence ? (*sequence)[i] : i % frameCount;
        if (frame >= frameCount)
            return AniFailed(QStringLiteral("step %1 names frame %2").arg(i).arg(frame));
        // A rate chunk gives each step its own delay; otherwise every step uses the header's
        // display rate.
        result.Steps.push_back({ int(frame), clampRate(rates ? (*rates)[i] : displayRate) });
    }
    return result;
}

TAniCursorData LoadAniCursor(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return AniFailed(QStringLiteral("%1: %2").arg(path, file.errorString()));
    // Too large a file is refused before any of it is read, and the read is capped as well.
    if (file.size() > MaxAniFileSize)
        return AniFailed(QStringLiteral("%1: too large for a cursor").arg(path));
    const QByteArray bytes = file.read(MaxAniFileSize);
    TAniCursorData data = ReadAniCursor(bytes);
    // Errors are prefixed with the path, as the open errors above are.
    if (!data.Error.isEmpty())
        data.Error = path + QStringLiteral(": ") + data.Error;
    return data;
}

int JiffiesToMs(int jiffies)
{
    // Counts sixtieths of a second, rounded to the nearest ms: 1 gives (1000+30)/60 = 17 and 6
    // gives 100. It never returns less than 1.
    return std::max(1, (jiffies * 1000 + 30) / 60);
}

TAnimatedCursor::TAnimatedCursor(QObject* parent)
    : QObject(parent)
{
    // Single shot and restarted for each step, since every step can have its own delay.
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TAnimatedCursor::Advance);
}

QString TAnimatedCursor::Load(const QString& path)
{
    TAniCursorData data = LoadAniCursor(path);
    SetData(data);
    return data.Error;
}

void TAnimatedCursor::SetData(const TAniCursorData& data)
{
    // Everything is cleared first, so empty data leaves no cursors and Cursor() gives the arrow.
    FTimer.stop();
    FCursors.clear();
    FSteps.clear();
    FStep = 0;
    if (data.Frames.empty() || data.Steps.empty())
        return;
    for (const TCursorFrame& frame : data.Frames)
        FCursors.emplace_back(QPixmap::fromImage(frame.Image), frame.HotSpot.x(), frame.HotSpot.y());
    FSteps = data.Steps;
    Show();
    Schedule();
}

QCursor TAnimatedCursor::Cursor() const
{
    if (FCursors.empty())
        return QCursor(Qt::ArrowCursor);
    return FCursors[FSteps[FStep].Frame];
}

void TAnimatedCursor::Attach(QWidget* widget)
{
    if (!widget)
        return;
    // A widget is listed once however often it is attached.
    if (std::find(FWidgets.begin(), FWidgets.end(), widget) == FWidgets.end())
        FWidgets.emplace_back(widget);
    if (HasFrames())
        widget->setCursor(Cursor());
    // A timer that was stopped for lack of widgets starts again here.
    if (!FTimer.isActive())
        Schedule();
}

void TAnimatedCursor::Detach(QWidget* widget)
{
    // Also drops destroyed widgets; with none left the animation stops, and Attach restarts it.
    std::erase_if(FWidgets, [&](const QPointer<QWidget>& w) { return w.isNull() || w == widget; });
    if (FWidgets.empty())
        FTimer.stop();
}

void TAnimatedCursor::Advance()
{
    if (FSteps.empty())
        return;
    // Wraps to the first step after the last one.
    FStep = (FStep + 1) % static_cast<int>(FSteps.size());
    Show();
    Schedule();
}

void TAnimatedCursor::Show()
{
    // Destroyed widgets are dropped before the cursor is set on the rest.
    std::erase_if(FWidgets, [](const QPointer<QWidget>& w) { return w.isNull(); });
    if (!HasFrames())
        return;
    const QCursor cursor = Cursor();
    for (const QPointer<QWidget>& widget : FWidgets)
        widget->setCursor(cursor);
}

void TAnimatedCursor::Schedule()
{
    // Nothing to animate with one step, and nobody to show it to without widgets.
    if (FSteps.size() < 2 || FWidgets.empty()) {
        FTimer.stop();
        return;
    }
    // Waits the current step's delay, then Advance shows the next step.
    FTimer.start(JiffiesToMs(FSteps[FStep].Jiffies));
}
