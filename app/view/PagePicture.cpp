#include "app/view/PagePicture.h"

#include "app/model/PageModel.h"
#include "app/view/PageRenderer.h"

QImage RenderPagePicture(const TOnePage& page, int pageIndex, std::span<const TLineFont> lineFonts,
    const TPagePublicMsg& msg, const TAAFont& aaFont)
{
    QImage image(page.Width - ShadowSize, page.Height - ShadowSize, QImage::Format_RGB32);
    // The paper covers every pixel; the fill only keeps a failed draw from
    // showing uninitialised memory.
    image.fill(Qt::white);
    DrawPage(image, page, pageIndex, lineFonts, msg, false, false, false, aaFont);
    return image.convertToFormat(QImage::Format_RGB888);
}
