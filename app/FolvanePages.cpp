// The reading area and the page list: drawing a page with the window's
// settings, and the handlers of the two controls. Where the pages sit, which
// page is current and how the list follows it is the views' own business.

#include "app/ReadingStatusBar.h"
#include "app/UnitFolvane.h"
#include "app/model/PageConversion.h"
#include "app/view/PageList.h"
#include "app/view/PagePublicMsg.h"
#include "app/view/PageRenderer.h"

QImage TFrmFolvane::RenderPageView(const TOnePage& page, int index) const
{
    QImage image(page.Width, page.Height, QImage::Format_RGB32);
    // The shadow strip blends over the reading area's own colour.
    image.fill(ScrollBoxPages->BackgroundColor());
    DrawPage(image, page, index, FLineFonts, PagePublicMsg, true, true, FSettings->Values().ShowMarkInPage, FAAFont);
    return image;
}

QImage TFrmFolvane::RenderPage(int index) const
{
    if (index < 0 || index >= FDocument->PageCount())
        return {};
    TOnePage page = FDocument->Pages()[size_t(index)];
    ApplyPageConversion(page);
    return RenderPageView(page, index);
}

TLineMetrics TFrmFolvane::PageViewLineMetrics() const
{
    return { FLineFonts[1].Height, FLineFonts[2].Height, PagePublicMsg.LineSpacing };
}

std::optional<TPageBox> TFrmFolvane::PageBox(int index) const
{
    return ScrollBoxPages->PageBox(index);
}

void TFrmFolvane::GoToPage(int pageIndex)
{
    ScrollBoxPages->GoToPage(pageIndex);
}

void TFrmFolvane::GoToLine(int pageIndex, int line)
{
    ScrollBoxPages->GoToLine(pageIndex, line);
}

void TFrmFolvane::RelayoutPages()
{
    ++FRelayoutCount;
    PreparePaper(false);
    ScrollBoxPages->InvalidateAll();
    // The reading area keeps the reader's place while the pages change size.
    FDocument->SetPageSize(
        PageWidthFor(FLineFonts[1]), PageHeightFor(FLineFonts[1], FLineFonts[2], 0, PagePublicMsg.LineSpacing));
}

void TFrmFolvane::ScrollBoxPagesClick()
{
    ScrollBoxPages->setFocus();
}

void TFrmFolvane::ScrollBoxPagesEnter()
{
    RzStatusBar1->SetNotice(QStringLiteral("可使用PageUp、PageDown键翻屏 "));
}

void TFrmFolvane::ScrollBoxPagesExit()
{
    RzStatusBar1->SetNotice(QString());
}

void TFrmFolvane::RzListViewPagesSelectItem(int row)
{
    ScrollBoxPages->GoToPage(row);
}
