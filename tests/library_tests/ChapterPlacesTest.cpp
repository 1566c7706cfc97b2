#include "app/library/ChapterPlaces.h"

#include "app/model/Pagination.h"
#include "app/model/TextReader.h"
#include "common/Gbk.h"

#include <gtest/gtest.h>

namespace
{

std::vector<TChapterHeading> Headings(std::initializer_list<int32_t> lines)
{
    std::vector<TChapterHeading> headings;
    for (int32_t line : lines)
        headings.push_back({ line, TChapterRule::Zhang, 0 });
    return headings;
}

TEST(ChapterPlacesTest, ChapterAtNextAndPreviousFromAnyPosition)
{
    const std::vector<TChapterHeading> headings = Headings({ 3, 10, 20 });
    const struct {
        TLinePos Pos;
        int At;
        int Next;
        int Previous;
    } cases[] = {
        { { 0, 0 }, -1, 0, -1 }, // before the first heading
        { { 0, 3 }, 0, 1, -1 }, // on the first heading
        { { 40, 3 }, 0, 1, 0 }, // within the heading's line: back to it
        { { 0, 7 }, 0, 1, 0 }, // in the first chapter: back to its start
        { { 0, 10 }, 1, 2, 0 }, // on a heading: back to the one before
        { { 0, 25 }, 2, -1, 2 }, // in the last chapter
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChapterAt(headings, c.Pos), c.At) << c.Pos.LineIndex << "/" << c.Pos.Offset;
        EXPECT_EQ(NextChapter(headings, c.Pos), c.Next) << c.Pos.LineIndex << "/" << c.Pos.Offset;
        EXPECT_EQ(PreviousChapter(headings, c.Pos), c.Previous) << c.Pos.LineIndex << "/" << c.Pos.Offset;
    }
    EXPECT_EQ(ChapterAt({}, { 0, 5 }), -1);
    EXPECT_EQ(NextChapter({}, { 0, 5 }), -1);
    EXPECT_EQ(PreviousChapter({}, { 0, 5 }), -1);
}

// A heading on the last lines of its page is found there, not at the page's
// top: the reading area can put it at its own top.
TEST(ChapterPlacesTest, HeadingOnTheLastLineOfAPageGivesThatLine)
{
    QString text;
    for (int i = 0; i < 39; ++i)
        text += QStringLiteral("短行%1\n").arg(i);
    text += QStringLiteral("第一章 出山\n");
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("　　山门外的石阶上落满了松针。\n");
    TTextFile file = TextFromGbk(ToGbk(text));
    TPages pages;
    TLineFont font;
    int32_t chars = 0;
    BuildPages(pages, file, font, font, 0, chars);
    ASSERT_GT(pages.size(), 1u);
    EXPECT_EQ(PlaceOfHeading(pages, 39), (TChapterPlace { 0, 39 }));
    EXPECT_EQ(PlaceOfHeading(pages, 0), (TChapterPlace { 0, 0 }));
    const TChapterPlace later = PlaceOfHeading(pages, 80);
    EXPECT_EQ(later.Page, 2);
    EXPECT_EQ(PositionOf(pages, later.Page, later.Line), (TLinePos { 0, 80 }));
    EXPECT_EQ(PlaceOfHeading(pages, 100000).Page, -1);
    EXPECT_EQ(PlaceOfHeading(TPages(), 3).Page, -1);
}

} // namespace
