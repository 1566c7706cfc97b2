/*
 * Relates line-ordered chapter headings to pages and source positions. PlaceOfHeading finds the
 * page and display line that show a heading's source line. PositionOf turns a page and display
 * line back into a source position. ChapterAt, NextChapter and PreviousChapter binary-search the
 * headings against such a position, treating each heading as offset 0 of its line.
 */
#include "app/library/ChapterPlaces.h"

#include "app/library/SourceText.h"

#include <algorithm>

namespace
{

TLinePos HeadingPos(const TChapterHeading& heading)
{
    return { 0, heading.Line };
}

} // namespace

TChapterPlace PlaceOfHeading(const TPages& pages, int32_t sourceLine)
{
    const int page = PageOfSourceLine(pages, sourceLine);
    if (page < 0)
        return {};
    const TOnePage& made = pages[size_t(page)];
    const TLinePos wanted { 0, sourceLine };
    // The last display line at or before the heading's start: the heading
    // itself, or the line an empty heading line was folded into.
    int line = 0;
    for (int i = 0; i < made.Lines.count(); ++i) {
        if (made.LinePos[size_t(i)] > wanted)
            break;
        line = i;
    }
    // On the last page, a display line that starts on an earlier source line means the heading's
    // line lies past the laid-out text, so the heading gets no place.
    if (made.Lines.count() > 0 && made.LinePos[size_t(line)].LineIndex < sourceLine && page + 1 == int(pages.size()))
        return {};
    return { page, line };
}

TLinePos PositionOf(const TPages& pages, int page, int line)
{
    if (page < 0 || size_t(page) >= pages.size())
        return {};
    if (line <= 0)
        return pages.Start(size_t(page));
    const TOnePage& made = pages[size_t(page)];
    if (made.Lines.count() == 0)
        return pages.Start(size_t(page));
    return made.LinePos[size_t(std::min(line, made.Lines.count() - 1))];
}

int ChapterAt(std::span<const TChapterHeading> headings, TLinePos pos)
{
    const auto after = std::upper_bound(headings.begin(), headings.end(), pos,
        [](const TLinePos& p, const TChapterHeading& h) { return p < HeadingPos(h); });
    return int(after - headings.begin()) - 1;
}

int NextChapter(std::span<const TChapterHeading> headings, TLinePos pos)
{
    const int at = ChapterAt(headings, pos) + 1;
    return at < int(headings.size()) ? at : -1;
}

int PreviousChapter(std::span<const TChapterHeading> headings, TLinePos pos)
{
    const auto before = std::lower_bound(headings.begin(), headings.end(), pos,
        [](const TChapterHeading& h, const TLinePos& p) { return HeadingPos(h) < p; });
    return int(before - headings.begin()) - 1;
}
