#include "app/library/NewEdition.h"

#include "app/library/AnchorStore.h"
#include "app/library/BookPlaceStore.h"
#include "app/library/BookmarkStore.h"

namespace
{

// Each edition that turns out to be another book costs searches over the
// whole text: a few are enough for the editions a reader keeps.
constexpr int MaxEditionsSearched = 3;

} // namespace

TCarriedPlace CarryFromEarlierEdition(
    const TEditionFiles& files, const QString& path, qint64 length, const QString& key, const TPages& pages)
{
    int searched = 0;
    for (const TBookPlace& earlier : EarlierEditions(files.PlaceFile, path, key)) {
        const TMarkRead old = ReadBookmarkRecord(files.MarkFile, earlier.Key);
        if (!old.Ok || old.Value.isEmpty())
            continue;
        if (const std::optional<TBookAnchors> anchors = ReadBookAnchors(files.AnchorFile, earlier.Key)) {
            if (searched++ == MaxEditionsSearched)
                break;
            TCarriedPlace carried = CarryPlaceOver(*anchors, pages);
            if (carried.Found)
                return carried;
            continue;
        }
        // Recorded before anchors were kept: only an edition that grew at
        // its end is known to be the same book, and its positions stay.
        if (GrewFrom(path, length, earlier))
            return { true, old.Value, earlier.Line, false };
    }
    return {};
}
