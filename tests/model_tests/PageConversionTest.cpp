/*
 * Tests the per-page script conversion of laid-out pages. SetConvertMode(FPages, mode) changes no
 * line, and ApplyPageConversion rewrites the display lines of one page, always mapping from the
 * book's own text rather than from an earlier mapping. The fixture lays out GBK lines with
 * BuildPages. It then checks whether each display line still points into the book's buffer
 * (unconverted) or holds a converted copy of its own. A rebuilt book starts with no conversion,
 * whatever the previous pages had.
 */
#include "app/model/PageConversion.h"

#include "app/model/Pagination.h"
#include "common/CH_Functions.h"
#include "common/Gbk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class PageConversion : public testing::Test
{
protected:
    // One page per 40 source lines; every line short enough not to wrap.
    void Build(const QStringList& lines)
    {
        // Each QString becomes one source line ending in CR LF, so an empty QString gives an empty
        // source line.
        QByteArray gbk;
        for (const QString& line : lines)
            gbk += ToGbk(line) + "\r\n";
        FText = TextFromGbk(gbk);
        TLineFont font;
        font.Width = 640;
        font.Height = 16;
        int32_t totalChars = 0;
        // The same font serves as both fonts, with spacing 4; the character count is not checked
        // here.
        BuildPages(FPages, FText, font, font, 4, totalChars);
    }

    QString Line(int page, int i) const { return FromGbk(FPages[size_t(page)].Lines.at(i)); }

    // The line is still a view into the book's buffer, not a copy of its own.
    bool IsShared(int page, int i) const
    {
        const TPageLines& lines = FPages[size_t(page)].Lines;
        const char* p = lines.at(i).data();
        // The upper bound is inclusive, so a zero-length view that sits at the very end of the
        // buffer still counts as shared.
        return p >= FText.Text.constData() && p <= FText.Text.constData() + FText.Text.size();
    }

    TTextFile FText;
    TPages FPages;
};

} // namespace

TEST_F(PageConversion, TraditionalPageShowsSimplifiedOnlyOnceApplied)
{
    // A Traditional line, an empty line, a pure ASCII line and a second Traditional line, to see
    // which of them get copies.
    Build({ u"說話開門見山"_qs, QString(), u"Chapter 1"_qs, u"頭髮很長"_qs });
    SetConvertMode(FPages, ConvertToSimplified);
    EXPECT_EQ(Line(0, 0), u"說話開門見山"_qs) << "the command itself touches no line";

    ApplyPageConversion(FPages[0]);
    EXPECT_EQ(Line(0, 0), u"说话开门见山"_qs);
    EXPECT_EQ(Line(0, 1), QString());
    EXPECT_EQ(Line(0, 2), u"Chapter 1"_qs);
    EXPECT_EQ(Line(0, 3), u"头发很长"_qs);
    EXPECT_EQ(FPages[0].Lines.conversion(), ConvertToSimplified);
    EXPECT_EQ(FPages[0].ConvertMode, ConvertToSimplified);
    // Lines the mapping leaves as they are hold no copy.
    EXPECT_FALSE(IsShared(0, 0));
    // The empty and the ASCII line come out of the mapping unchanged, so they keep pointing into
    // the book.
    EXPECT_TRUE(IsShared(0, 1));
    EXPECT_TRUE(IsShared(0, 2));
}

TEST_F(PageConversion, OnlyPagesAppliedHoldConvertedCopies)
{
    QStringList lines;
    for (int i = 0; i < 120; ++i)
        lines << u"說話開門見山"_qs;
    Build(lines);
    // 120 source lines at 40 display lines a page give exactly three full pages.
    ASSERT_EQ(FPages.size(), 3u);
    SetConvertMode(FPages, ConvertToSimplified);
    // Only the middle page is applied, so only its lines may hold copies; the pages before and
    // after stay views.
    ApplyPageConversion(FPages[1]);
    for (int i = 0; i < LinesPerPage; ++i) {
        EXPECT_TRUE(IsShared(0, i));
        EXPECT_FALSE(IsShared(1, i));
        EXPECT_TRUE(IsShared(2, i));
    }
    EXPECT_EQ(Line(0, 0), u"說話開門見山"_qs);
    EXPECT_EQ(Line(1, 39), u"说话开门见山"_qs);
}

TEST_F(PageConversion, SimplifiedThenTraditionalGivesTheTraditionalMapping)
{
    Build({ u"他的头发很长"_qs });
    SetConvertMode(FPages, ConvertToSimplified);
    ApplyPageConversion(FPages[0]);
    // The Simplified mapping leaves already Simplified text as it is.
    EXPECT_EQ(Line(0, 0), u"他的头发很长"_qs);
    SetConvertMode(FPages, ConvertToTraditional);
    ApplyPageConversion(FPages[0]);
    EXPECT_EQ(Line(0, 0), u"他的頭髮很長"_qs);
}

// 裡 becomes 里, and 里 becomes 裏: mapping the mapped line would change
// the book's own Traditional text; the lines are mapped from the book instead.
TEST_F(PageConversion, SwitchingBackMapsTheBooksTextNotTheEarlierMapping)
{
    Build({ u"裡面"_qs });
    SetConvertMode(FPages, ConvertToSimplified);
    ApplyPageConversion(FPages[0]);
    EXPECT_EQ(Line(0, 0), u"里面"_qs);
    SetConvertMode(FPages, ConvertToTraditional);
    ApplyPageConversion(FPages[0]);
    EXPECT_EQ(Line(0, 0), u"裡面"_qs);
    // The Traditional mapping of the book's text gives the book's text back, so the line is a view
    // again rather than a copy.
    EXPECT_TRUE(IsShared(0, 0));
}

TEST_F(PageConversion, PaintingAgainInTheSameModeConvertsNothing)
{
    Build({ u"說話開門見山"_qs });
    SetConvertMode(FPages, ConvertToSimplified);
    ApplyPageConversion(FPages[0]);
    const char* copy = FPages[0].Lines.at(0).data();
    ApplyPageConversion(FPages[0]);
    // The same pointer shows that the second apply in an unchanged mode made no new copy.
    EXPECT_EQ(FPages[0].Lines.at(0).data(), copy);
}

TEST_F(PageConversion, NewlyLaidOutBookIsUnconverted)
{
    Build({ u"說話開門見山"_qs });
    SetConvertMode(FPages, ConvertToSimplified);
    ApplyPageConversion(FPages[0]);
    // Rebuilding the pages after an applied conversion must drop both the page's mode and its
    // lines' mode.
    Build({ u"開門見山"_qs });
    EXPECT_EQ(FPages[0].ConvertMode, ConvertNone);
    EXPECT_EQ(FPages[0].Lines.conversion(), ConvertNone);
    ApplyPageConversion(FPages[0]);
    EXPECT_EQ(Line(0, 0), u"開門見山"_qs);
}

TEST_F(PageConversion, FirstTextIsTakenFromTheLaidOutLines)
{
    // Two blank source lines (one empty, one of two spaces) come before the first text; its
    // leading ideographic spaces are kept.
    Build({ QString(), u"  "_qs, u"　　第一回 說話"_qs });
    SetConvertMode(FPages, ConvertToSimplified);
    ApplyPageConversion(FPages[0]);
    // The first text is the book's Traditional text, even after the page was converted to
    // Simplified.
    EXPECT_EQ(FromGbk(OriginalFirstText(FPages[0])), u"　　第一回 說話"_qs);
    EXPECT_EQ(FromGbk(ConvertByMode(OriginalFirstText(FPages[0]), ConvertToSimplified)), u"　　第一回 说话"_qs);
    EXPECT_EQ(FromGbk(ConvertByMode(OriginalFirstText(FPages[0]), ConvertNone)), u"　　第一回 說話"_qs);
}

TEST_F(PageConversion, WithoutConverterDataLinesStayAsTheyAre)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // A converter loaded from an empty directory finds no mapping data.
    const TScriptConverter missing(empty.path());
    Build({ u"說話開門見山"_qs, u"头发"_qs });
    SetConvertMode(FPages, ConvertToTraditional);
    ApplyPageConversion(FPages[0], missing);
    EXPECT_EQ(Line(0, 0), u"說話開門見山"_qs);
    EXPECT_EQ(Line(0, 1), u"头发"_qs);
    EXPECT_TRUE(ConversionUnavailableNotice(missing).startsWith(u"无法载入简繁转换数据"_qs));
    // The shared converter loads its data here, so it reports no notice.
    EXPECT_EQ(ConversionUnavailableNotice(SharedScriptConverter()), QString());
}
