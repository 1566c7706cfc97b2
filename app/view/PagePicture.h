#pragma once
// A page as the picture export saves it: the paper sheet alone, without the
// bookmark glyph and the shadow strip, at 24 bits per pixel. The page is
// drawn with the lines it holds now, so a page not painted since a script
// conversion command shows its earlier script.

#include "app/view/TextDrawer.h"

#include <QImage>

#include <span>

struct TLineFont;
struct TOnePage;
struct TPagePublicMsg;

// (Width - 5) x (Height - 5) pixels.
QImage RenderPagePicture(const TOnePage& page, int pageIndex, std::span<const TLineFont> lineFonts,
    const TPagePublicMsg& msg, const TAAFont& aaFont);
