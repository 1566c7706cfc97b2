#pragma once
// Where the chapters of a book are in its pages, for the chapter tab, the
// status bar and the keys that go from chapter to chapter. Headings are in
// line order, as the chapter list gives them. The functions taking pages make
// the page they look into, so they belong to the window's thread.

#include "app/library/ChapterList.h"
#include "app/model/PageModel.h"

#include <span>

// A heading's place: the page holding its first display line and that
// line's index on the page (0..LinesPerPage-1); Page -1 when the book has no
// pages or the line is beyond them.
struct TChapterPlace {
    int Page = -1;
    int Line = 0;
    friend bool operator==(const TChapterPlace&, const TChapterPlace&) = default;
};
TChapterPlace PlaceOfHeading(const TPages& pages, int32_t sourceLine);

// The source position of display line line of page page (0-based both).
TLinePos PositionOf(const TPages& pages, int page, int line);

// The index of the chapter pos is in: the last heading at or before it; -1
// before the first heading.
int ChapterAt(std::span<const TChapterHeading> headings, TLinePos pos);
// The first heading after pos; -1 when there is none.
int NextChapter(std::span<const TChapterHeading> headings, TLinePos pos);
// The last heading before pos: the start of the chapter being read when pos
// is past its heading, else the chapter before; -1 when there is none.
int PreviousChapter(std::span<const TChapterHeading> headings, TLinePos pos);
