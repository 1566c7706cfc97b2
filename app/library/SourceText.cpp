#include "app/library/SourceText.h"

#include <algorithm>

int PageOfSourcePos(const TPages& pages, TLinePos pos)
{
    if (pages.empty())
        return -1;
    const std::vector<TLinePos>& starts = pages.Starts();
    const auto after = std::upper_bound(starts.begin(), starts.end(), pos);
    return after == starts.begin() ? 0 : int(after - starts.begin()) - 1;
}
