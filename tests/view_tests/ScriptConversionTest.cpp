// What the reader shows after a script conversion command: the painted page
// and the page list's first-line texts.
#include "app/model/PageConversion.h"
#include "app/model/Pagination.h"
#include "app/view/PageListModel.h"
#include "app/view/PagePublicMsg.h"
#include "app/view/PageRenderer.h"
#include "common/Gbk.h"

#include <QTreeView>

#include <array>

#include <gtest/gtest.h>

namespace
{

class ScriptConversion : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fonts[1] and Fonts[2] are the two fonts passed to BuildPages and are made identical;
        // Fonts[0] keeps its defaults but is still handed to DrawPage.
        Fonts[1].Name = QStringLiteral("宋体");
        Fonts[1].Size = 11;
        MeasureLineFont(Fonts[1], AAFont);
        Fonts[2] = Fonts[1];
        Msg.LineSpacing = 6;
        Msg.FileName = QStringLiteral("說話.txt");
        Msg.FooterText = QStringLiteral("www.quillmere.example");
        Msg.PageColor = 0xFFFFFF;
        // Header and footer sizes depend on the file name and footer text set above, so they are
        // measured after them.
        MeasurePageFurniture(Msg, AAFont);
    }

    TPages Build(const QStringList& lines, TTextFile& text)
    {
        QByteArray gbk;
        for (const QString& line : lines)
            gbk += ToGbk(line) + "\r\n";
        text = TextFromGbk(gbk);
        TPages pages;
        int32_t totalChars = 0;
        BuildPages(pages, text, Fonts[1], Fonts[2], Msg.LineSpacing, totalChars);
        return pages;
    }

    QImage Draw(const TOnePage& page)
    {
        QImage image(page.Width, page.Height, QImage::Format_RGB32);
        // The ground is filled first so that pixels DrawPage leaves alone compare equal between
        // images.
        image.fill(0xFF9D9D9D);
        DrawPage(image, page, 0, Fonts, Msg, true, true, true, AAFont);
        return image;
    }

    TAAFont AAFont;
    std::array<TLineFont, 3> Fonts;
    TPagePublicMsg Msg;
};

} // namespace

TEST_F(ScriptConversion, PaintedPageShowsTheSimplifiedFormsButNotInItsHeader)
{
    TTextFile traditionalText, simplifiedText;
    TPages pages = Build({ u"說話開門見山"_qs, QString(), u"頭髮很長"_qs }, traditionalText);
    const TPages simplified = Build({ u"说话开门见山"_qs, QString(), u"头发很长"_qs }, simplifiedText);
    const QImage before = Draw(pages[0]);

    // Setting the mode alone changes nothing painted; ApplyPageConversion rewrites the page's
    // lines before the next draw.
    SetConvertMode(pages, ConvertToSimplified);
    ApplyPageConversion(pages[0]);
    const QImage after = Draw(pages[0]);
    EXPECT_EQ(after, Draw(simplified[0])) << "the page looks like one laid out from Simplified text";
    EXPECT_NE(after, before);

    // The header (the file name) sits above the upper rule and keeps its script.
    const QRect header(0, 0, pages[0].Width, PageTopMargin - 10);
    EXPECT_EQ(after.copy(header), before.copy(header));
    // Renaming the file to its simplified form does change the header, so the equality above is
    // not an empty region matching itself.
    Msg.FileName = QStringLiteral("说话.txt");
    EXPECT_NE(Draw(pages[0]).copy(header), after.copy(header)) << "the header region does show the name";
}

TEST_F(ScriptConversion, PageListFirstTextsFollowTheModeAndANewBookIsUnconverted)
{
    QStringList lines;
    for (int i = 0; i < 80; ++i)
        lines << (i % 40 == 0 ? u"  第一回 裡面"_qs : u"說話"_qs);
    TTextFile text;
    TPages pages = Build(lines, text);
    ASSERT_EQ(pages.size(), 2u);
    TPageListModel model;
    QTreeView view; // a view that asks for rows as the reader's page list does
    view.setModel(&model);
    model.Reset(&pages);
    // Column 1 of a row holds the page's first-line text.
    const auto shown = [&](int row) { return model.data(model.index(row, 1), Qt::DisplayRole).toString(); };
    EXPECT_EQ(shown(1), u"第一回 裡面"_qs);

    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    SetConvertMode(pages, ConvertToSimplified);
    model.SetConvertMode(ConvertToSimplified);
    EXPECT_EQ(changed, 1) << "one signal for all rows";
    EXPECT_EQ(shown(0), u"第一回 里面"_qs);
    EXPECT_EQ(model.FirstText(1), u"第一回 里面"_qs);

    // A painted page's mapped lines are not mapped again: 里 would become 裏.
    ApplyPageConversion(pages[0]);
    // pages[0] now holds simplified text, so switching the mode to Traditional maps it back rather
    // than leaving it alone.
    model.SetConvertMode(ConvertToTraditional);
    EXPECT_EQ(shown(0), u"第一回 裡面"_qs);

    TTextFile other;
    TPages next = Build({ u"說話"_qs }, other);
    // A new page set starts unconverted, whatever mode the model had before.
    model.Reset(&next);
    EXPECT_EQ(model.ConvertMode(), ConvertNone);
    EXPECT_EQ(shown(0), u"說話"_qs);
}
