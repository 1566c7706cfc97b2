/*
 * Builds the pictures every page shares and keeps them in TPagePublicMsg: the background picture
 * and bookmark glyph are read from the program folder, the background is tiled into a framed paper
 * bitmap of one page's size, and night versions are made from the results. PreparePaper builds the
 * day paper before SetNightMode, because the night paper is made from PaperBitmap.
 */
#include "app/view/Paper.h"

#include "app/model/PageModel.h"
#include "app/view/NightPalette.h"
#include "app/view/PagePublicMsg.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace
{

constexpr int BlankMarkSize = 48;
constexpr QRgb MarkKeyColor = 0xFFFFFFFF;

TPictureRead ReadPicture(const QString& path, QImage& image)
{
    // On any failure the caller's image is left untouched; it is assigned only after a successful
    // read.
    if (!QFileInfo(path).isFile())
        return { false, QStringLiteral("no such file: %1").arg(path) };
    QImageReader reader(path);
    QImage read = reader.read();
    if (read.isNull())
        return { false, QStringLiteral("%1: %2").arg(path, reader.errorString()) };
    image = std::move(read);
    return { true, {} };
}

void PrepareDayPaper(TPagePublicMsg& msg, const TLineFont& body, bool reload, const QString& programDir)
{
    if (!msg.UseBg)
        return;
    // With reload the file is read again, and a failed read turns the picture off rather than
    // keeping a stale one.
    if (reload)
        msg.UseBg = LoadBgPicture(programDir, msg.BgFile, msg.BgBitmap).Ok;
    if (!msg.UseBg)
        return;
    if (msg.BgBitmap.isNull()) {
        // Nothing to tile: the plain paper colour is the honest fallback.
        msg.UseBg = false;
        return;
    }
    const int width = body.Width + 2 * PageSideMargin;
    // Spacing is counted only between lines, hence LinesPerPage - 1 gaps, plus the top and bottom
    // margins.
    const int height
        = body.Height * LinesPerPage + msg.LineSpacing * (LinesPerPage - 1) + PageTopMargin + PageBottomMargin;
    // A zero or negative size, as from an empty body font, cannot make an image, so the plain
    // paper colour is used instead.
    if (width <= 0 || height <= 0) {
        msg.UseBg = false;
        return;
    }
    QImage paper(width, height, QImage::Format_RGB32);
    QPainter painter(&paper);
    // A texture brush is anchored at the painter's origin: the tiles start at
    // the paper's top-left corner, as on every page.
    painter.fillRect(paper.rect(), QBrush(msg.BgBitmap));
    painter.setPen(Qt::NoPen);
    // Four one-pixel strips, top, bottom, left and right, draw the frame over the tiles.
    painter.fillRect(0, 0, width, 1, Qt::black);
    painter.fillRect(0, height - 1, width, 1, Qt::black);
    painter.fillRect(0, 0, 1, height, Qt::black);
    painter.fillRect(width - 1, 0, 1, height, Qt::black);
    painter.end();
    msg.PaperBitmap = std::move(paper);
}

} // namespace

TPictureRead LoadBgPicture(const QString& programDir, const QString& fileName, QImage& bitmap)
{
    // An empty name fails before any file is touched.
    if (fileName.isEmpty())
        return { false, QStringLiteral("no background picture chosen") };
    QImage read;
    TPictureRead result = ReadPicture(QDir(programDir).filePath(QStringLiteral("PagePic/") + fileName), read);
    if (result)
        bitmap = read.convertToFormat(QImage::Format_RGB32);
    return result;
}

void PreparePaper(TPagePublicMsg& msg, const TLineFont& body, bool reload, const QString& programDir)
{
    PrepareDayPaper(msg, body, reload, programDir);
    if (msg.Night)
        SetNightMode(msg, true, body);
}

void SetNightMode(TPagePublicMsg& msg, bool on, const TLineFont& body)
{
    // Old night pictures are always dropped first, so none of them outlives a change of paper or
    // mark.
    msg.NightPaperBitmap = QImage();
    msg.NightMarkBitmap = QImage();
    if (!on) {
        msg.Night.reset();
        return;
    }
    const bool picture = msg.UseBg && !msg.PaperBitmap.isNull();
    // The picture's tile is its colour; the paper bitmap would count its frame too.
    const QRgb paper
        = picture ? MeanColor(msg.BgBitmap.isNull() ? msg.PaperBitmap : msg.BgBitmap) : RgbFromColorRef(msg.PageColor);
    msg.Night = MakeNightPalette(paper, RgbFromColorRef(body.Color));
    if (picture)
        msg.NightPaperBitmap = NightPaperPicture(msg.PaperBitmap, *msg.Night);
    if (!msg.MarkBitmap.isNull())
        msg.NightMarkBitmap = NightMarkPicture(
            msg.MarkBitmap.hasAlphaChannel() ? msg.MarkBitmap : TransparentWhere(msg.MarkBitmap, MarkKeyColor),
            *msg.Night);
}

QImage TransparentWhere(const QImage& image, QRgb keyColor)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    // Only the RGB bits are compared, so the key matches whatever the pixel's alpha; writing the
    // key back with alpha 0 turns 0xFFFFFFFF into 0x00FFFFFF.
    const QRgb key = keyColor & 0x00FFFFFFu;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == key)
                line[x] = key; // alpha 0
    }
    return result;
}

QImage LoadMarkBitmap(const QString& programDir)
{
    QImage mark;
    if (!ReadPicture(QDir(programDir).filePath(QStringLiteral("Mark.bmp")), mark)) {
        // The blank square is all key colour, so keying below turns it fully transparent.
        mark = QImage(BlankMarkSize, BlankMarkSize, QImage::Format_RGB32);
        mark.fill(MarkKeyColor);
    }
    return TransparentWhere(mark, MarkKeyColor);
}
