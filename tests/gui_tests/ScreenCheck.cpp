/*
 * Checks what the reader shows against an independent rendering. SettleWindow pumps the event loop
 * until the window stops reading and the viewport has been repainted. CompareReadingArea then
 * reloads the expected book from disk with the window's fonts, copies over the reader's bookmark
 * and highlights, and draws the current page off screen. It counts the pixels that differ from a
 * grab of the viewport and returns an empty string on a match, otherwise a message for the test to
 * print.
 */
#include "ScreenCheck.h"

#include "app/model/PageConversion.h"
#include "app/view/PagePublicMsg.h"
#include "app/view/PageRenderer.h"
#include "app/view/Paper.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

void SettleWindow(TFrmFolvane& window)
{
    QElapsedTimer clock;
    clock.start();
    // Stops waiting after 60 seconds without failing, so a load that never ends is not reported
    // here but by whatever check follows.
    while (window.IsReading() && clock.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    auto* area = window.findChild<TPageView*>(QStringLiteral("ScrollBoxPages"));
    // repaint() paints at once, so after these rounds the viewport's pixels follow whatever the
    // handled events changed.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        area->viewport()->repaint();
    }
}

std::string CompareReadingArea(TFrmFolvane& window, const TShownPage& expected)
{
    SettleWindow(window);
    auto* area = window.findChild<TPageView*>(QStringLiteral("ScrollBoxPages"));
    // CurPage is 1-based, while page boxes and loaded pages are indexed from 0.
    const int index = window.CurPage() - 1;
    const std::optional<TPageBox> box = window.PageBox(index);
    if (index < 0 || !box)
        return "no current page on screen";

    // Built from the window's current fonts, so a changed font size or spacing splits the reloaded
    // book the same way the window did.
    const TPageLayout layout { window.LineFont(1), window.LineFont(2), PagePublicMsg.LineSpacing };
    TLoadedBook book = LoadBook(expected.Path, layout, {}, expected.Choice);
    if (book.Failed() || index >= int(book.Pages.size()))
        return "the expected book has no page " + std::to_string(index + 1);
    SetConvertMode(book.Pages, expected.Script);
    TOnePage page = book.Pages[size_t(index)];
    ApplyPageConversion(page);
    // What the reader added to the page: its mark and the match lit.
    page.Bookmarked = window.Pages().Bookmarked(size_t(index));
    for (const TLineHighlight& lit : window.Document().Highlights())
        if (lit.Page == index) {
            page.HiStart[size_t(lit.Line)] = lit.Start;
            page.HiEnd[size_t(lit.Line)] = lit.End;
        }
    TPagePublicMsg msg = PagePublicMsg;
    msg.FileName = QFileInfo(expected.Path).fileName();
    SetNightMode(msg, expected.Night, window.LineFont(1));
    TAAFont aaFont;
    aaFont.SetQuality(window.Settings().Values().SmoothFont ? TAAFont::QualitySmooth : TAAFont::QualityNone);
    const std::array<TLineFont, 3> fonts { window.LineFont(0), window.LineFont(1), window.LineFont(2) };
    QImage wanted(page.Width, page.Height, QImage::Format_RGB32);
    wanted.fill(area->BackgroundColor());
    DrawPage(wanted, page, index, fonts, msg, true, true, window.Settings().Values().ShowMarkInPage, aaFont);

    const QImage shot = area->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Page box minus scroll offsets gives the page's top-left in viewport coordinates, e.g. Top
    // 2400 with VertPosition 2000 puts it at y 400; the vertical difference is taken before
    // narrowing to int.
    const QPoint origin(box->Left - area->HorzPosition(), int(box->Top - area->VertPosition()));
    const QRect shown = QRect(origin, wanted.size()).intersected(shot.rect());
    // Only the part of the page inside the grab is compared, and fewer than 100 visible rows
    // counts as the page not being shown.
    if (shown.height() < 100)
        return "the current page is hardly on screen";
    qint64 differing = 0;
    for (int y = shown.top(); y <= shown.bottom(); ++y)
        for (int x = shown.left(); x <= shown.right(); ++x)
            differing += shot.pixel(x, y) != wanted.pixel(x - origin.x(), y - origin.y());
    if (differing == 0)
        return {};
    const QString stem = QDir::tempPath() + QStringLiteral("/quillmere-screen-") + QFileInfo(expected.Path).baseName();
    shot.copy(shown).save(stem + QStringLiteral("-shown.png"));
    // Translating by -origin maps the compared region back into page coordinates, so both saved
    // crops cover the same area.
    wanted.copy(shown.translated(-origin)).save(stem + QStringLiteral("-wanted.png"));
    return std::to_string(differing) + " pixels of page " + std::to_string(index + 1) + " differ (" + stem.toStdString()
        + "-*.png)";
}
