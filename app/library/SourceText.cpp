#include "app/library/SourceText.h"

#include <algorithm>

TSourceTextPtr KeepSourceText(TTextFile& text)
{
    auto kept = std::make_shared<TSourceText>();
    kept->Text = text.Text;
    kept->Lines = std::move(text.Lines);
    text.Lines.clear();
    return kept;
}

int PageOfSourcePos(const TPages& pages, TLinePos pos)
{
    if (pages.empty())
        return -1;
    const auto after = std::upper_bound(
        pages.begin(), pages.end(), pos, [](const TLinePos& p, const TOnePage& page) { return p < page.LinePos[0]; });
    return after == pages.begin() ? 0 : int(after - pages.begin()) - 1;
}
