/*
 * Checks the night reading colours at three levels: the palette MakeNightPalette derives from a
 * paper and ink pair, measured with ContrastRatio and RelativeLuminance against NightTextContrast
 * and fixed thresholds; the darkening of a paper picture and of the desktop palette the lists use;
 * and whole pages drawn by DrawPage before and after SetNightMode. The page fixture sets up fonts,
 * page furniture and a forty-line page with a highlight and a bookmark. Its tests draw by day,
 * switch night mode on, draw again, then switch it off and expect the day pixels back exactly.
 */
#include "app/view/NightPalette.h"

#include "app/model/PageModel.h"
#include "app/view/PagePicture.h"
#include "app/view/PagePublicMsg.h"
#include "app/view/PageRenderer.h"
#include "app/view/Paper.h"
#include "common/Gbk.h"

#include <QTemporaryDir>

#include <array>
#include <iomanip>
#include <iostream>

#include <gtest/gtest.h>

namespace
{

// One parameter row: a name for the test's label plus the day paper and ink the night palette is
// derived from.
struct TColours {
    const char* Name;
    QRgb Paper;
    QRgb Text;
};

// Lets googletest print a parameter by its name rather than as raw bytes in failure messages.
void PrintTo(const TColours& c, std::ostream* os)
{
    *os << c.Name;
}

// Papers and inks people choose: the defaults, sepia, the green "eye care"
// paper, saturated inks, and a paper that is dark already.
const TColours Colours[] = {
    { "WhiteBlack", qRgb(255, 255, 255), qRgb(0, 0, 0) },
    { "SepiaBrown", qRgb(0xF4, 0xEC, 0xD8), qRgb(0x5B, 0x46, 0x36) },
    { "EyeCareGreen", qRgb(0xC7, 0xED, 0xCC), qRgb(0, 0, 0) },
    { "YellowNavy", qRgb(0xFF, 0xF8, 0xC0), qRgb(0, 0, 0x80) },
    { "WhiteRed", qRgb(255, 255, 255), qRgb(255, 0, 0) },
    { "WhiteBlue", qRgb(255, 255, 255), qRgb(0, 0, 255) },
    { "PinkPurple", qRgb(0xFF, 0xD0, 0xE0), qRgb(0x80, 0, 0x80) },
    { "GreyGrey", qRgb(0x9D, 0x9D, 0x9D), qRgb(0x40, 0x40, 0x40) },
    { "BlackWhite", qRgb(0, 0, 0), qRgb(255, 255, 255) },
    { "NavyYellow", qRgb(0, 0, 0x40), qRgb(255, 255, 0) },
    { "SaturatedGreenOnCyan", qRgb(0, 255, 255), qRgb(0, 255, 0) },
};

// Empty fixture; each instance takes one TColours row through GetParam.
class NightPalette : public testing::TestWithParam<TColours>
{
};

// Derives the night palette from one paper and ink pair and checks each returned colour against
// the colour it is drawn on. The printed ratios put each pair's margins in the test log even when
// every check passes.
TEST_P(NightPalette, TextKeepsSevenToOneOnADarkPage)
{
    const TNightPalette night = MakeNightPalette(GetParam().Paper, GetParam().Text);
    const double text = ContrastRatio(night.Text, night.Paper);
    std::cout << "      " << GetParam().Name << ": text " << std::fixed << std::setprecision(2) << text
              << ":1, highlighted text " << ContrastRatio(night.Text, night.Highlight) << ":1, furniture "
              << ContrastRatio(night.Furniture, night.Paper) << ":1, rule " << ContrastRatio(night.Rule, night.Paper)
              << ":1\n";
    EXPECT_GE(text, NightTextContrast);
    // Together these bounds pin the page to near-black paper with clearly light text, whatever the
    // day colours were, including rows such as BlackWhite whose paper is dark already.
    EXPECT_LT(RelativeLuminance(night.Paper), 0.03);
    EXPECT_GT(RelativeLuminance(night.Text), 0.35);
    EXPECT_GE(ContrastRatio(night.Text, night.Highlight), NightTextContrast);
    // Furniture needs only 4.5:1 and the rules 3:1, lower bars than the body text's.
    EXPECT_GE(ContrastRatio(night.Furniture, night.Paper), 4.5);
    EXPECT_GE(ContrastRatio(night.Rule, night.Paper), 3.0);
    // The area around the page may be no lighter than the night paper itself.
    EXPECT_LE(RelativeLuminance(night.ReadingArea), RelativeLuminance(night.Paper));
    // The highlight shows as amber, not as a shade of the paper.
    EXPECT_GT(QColor(night.Highlight).hslSaturationF(), 0.5);
    EXPECT_GT(ContrastRatio(night.Highlight, night.Paper), 1.2);
}

// Names each instance after its row, e.g. NightPalette/TextKeepsSevenToOneOnADarkPage/SepiaBrown.
INSTANTIATE_TEST_SUITE_P(Colours, NightPalette, testing::ValuesIn(Colours),
    [](const testing::TestParamInfo<TColours>& info) { return std::string(info.param.Name); });

// The palette comes from the picture's mean colour, as a real picture paper's would; the grain
// must survive as at least two shades while even its lightest pixel keeps the text's contrast.
TEST(NightPaperPicture, KeepsTheGrainButNeverLightensPastTheNightPaper)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    // Pixels where (x*7 + y*13) % 5 is 0, e.g. (1,1) with 7 + 13 = 20, take the darker grain
    // colour, about one in five; the rest are the light sepia.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x * 7 + y * 13) % 5 == 0 ? qRgb(0xC8, 0xB0, 0x88) : qRgb(0xF0, 0xE6, 0xD0));
    const TNightPalette night = MakeNightPalette(MeanColor(picture), qRgb(0, 0, 0));
    const QImage dark = NightPaperPicture(picture, night);
    ASSERT_EQ(dark.size(), picture.size());
    QRgb lightest = 0;
    QSet<QRgb> shades;
    // The one-pixel border is skipped because it is painted in the rule colour, as the two corner
    // checks below show.
    for (int y = 1; y < dark.height() - 1; ++y)
        for (int x = 1; x < dark.width() - 1; ++x) {
            const QRgb p = dark.pixel(x, y);
            shades.insert(p);
            if (RelativeLuminance(p) > RelativeLuminance(lightest))
                lightest = p;
        }
    EXPECT_GE(shades.size(), 2);
    EXPECT_GE(ContrastRatio(night.Text, lightest), NightTextContrast);
    EXPECT_EQ(dark.pixel(0, 10), night.Rule);
    EXPECT_EQ(dark.pixel(63, 47), night.Rule);
}

// Decides dark or light from a desktop palette, then checks the start-up choice and the palette
// given to the lists.
TEST(DesktopScheme, ADarkPaletteIsLightTextOnADarkWindow)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    dark.setColor(QPalette::WindowText, QColor(0xDD, 0xDD, 0xDD));
    EXPECT_FALSE(DesktopPrefersDark(light));
    EXPECT_TRUE(DesktopPrefersDark(dark));

    // The first start follows the desktop; a stored choice wins over it.
    EXPECT_FALSE(NightModeAtStart(std::nullopt, light));
    EXPECT_TRUE(NightModeAtStart(std::nullopt, dark));
    EXPECT_TRUE(NightModeAtStart(true, light));
    EXPECT_FALSE(NightModeAtStart(false, dark));

    // The lists turn dark with the pages: the desktop's own dark palette, or
    // one in the night colours, whose text keeps its contrast.
    const TNightPalette night = MakeNightPalette(qRgb(255, 255, 255), qRgb(0, 0, 0));
    // A desktop palette that is already dark is used unchanged.
    EXPECT_EQ(NightListPalette(dark, night), dark);
    // A light desktop palette is replaced by one built from the night colours, which must itself
    // read as dark.
    const QPalette lists = NightListPalette(light, night);
    EXPECT_TRUE(DesktopPrefersDark(lists));
    EXPECT_GE(ContrastRatio(lists.color(QPalette::Text).rgb(), lists.color(QPalette::Base).rgb()), NightTextContrast);
    EXPECT_GE(ContrastRatio(lists.color(QPalette::HighlightedText).rgb(), lists.color(QPalette::Highlight).rgb()),
        NightTextContrast);
}

// Forty ideographs of two GBK bytes each, so one line is 80 bytes.
const QString LineText
    = QStringLiteral("天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳云腾致雨露结为霜");

class NightPage : public testing::Test
{
protected:
    void SetUp() override
    {
        Fonts[1].Name = QStringLiteral("宋体");
        Fonts[1].Size = 11;
        Fonts[1].Color = ColorRefFromRgb(qRgb(0x30, 0x20, 0x10));
        MeasureLineFont(Fonts[1], AAFont);
        Fonts[2] = Fonts[1];
        Msg.FileName = QStringLiteral("千字文.txt");
        Msg.FooterText = QStringLiteral("www.quillmere.example");
        Msg.PageColor = ColorRefFromRgb(qRgb(0xF4, 0xEC, 0xD8));
        // The shipped bookmark glyph is loaded so the ribbon check looks at the glyph night mode
        // really has to keep visible.
        Msg.MarkBitmap = LoadMarkBitmap(QStringLiteral(QUILL_SHIPPED_PICTURES));
        MeasurePageFurniture(Msg, AAFont);

        // Every line points into one shared buffer: line i starts at byte i * 80 and is 80 bytes
        // long.
        const QByteArray line = ToGbk(LineText);
        QByteArray buffer;
        for (int i = 0; i < LinesPerPage; ++i)
            buffer += line;
        Page.Lines.setBuffer(buffer);
        for (int i = 0; i < LinesPerPage; ++i) {
            Page.Lines.append(qsizetype(i) * line.size(), int(line.size()));
            Page.LineKind[i] = 1;
        }
        Page.HiStart[3] = 10;
        Page.HiEnd[3] = 30;
        Page.Bookmarked = true;
        // Width and height come from the measures DrawPage's layout uses, so margins and line
        // slots match it.
        Page.Width = PageWidthFor(Fonts[1]);
        Page.Height = PageHeightFor(Fonts[1], Fonts[2], 0, Msg.LineSpacing);
    }

    // Draws onto a grey ground the size of the page, shadow strip included, with the bookmark
    // allowed both globally and in the page.
    QImage Draw(bool withShadow = true) const
    {
        QImage image(Page.Width, Page.Height, QImage::Format_RGB32);
        image.fill(qRgb(0x9D, 0x9D, 0x9D));
        DrawPage(image, Page, 0, Fonts, Msg, true, withShadow, true, AAFont);
        return image;
    }

    // A block at the text's top-left corner, one line wide and five font heights tall, where ink
    // and paper are sampled.
    QRect TextArea() const { return QRect(PageSideMargin, PageTopMargin, Fonts[1].Width, 5 * Fonts[1].Height); }

    // The lightest and the most common pixel of an area: text and paper.
    static std::pair<QRgb, QRgb> InkAndPaper(const QImage& image, const QRect& area)
    {
        QHash<QRgb, int> counts;
        QRgb lightest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                ++counts[p];
                if (RelativeLuminance(p) > RelativeLuminance(lightest))
                    lightest = p;
            }
        // The first key with a positive count beats the starting value; ties go to whichever key
        // the hash yields first.
        QRgb common = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(common))
                common = it.key();
        return { lightest, common };
    }

    TAAFont AAFont;
    std::array<TLineFont, 3> Fonts;
    TPagePublicMsg Msg;
    TOnePage Page;
};

// The exported picture must match the screen, and turning night mode off must restore the first
// drawing pixel for pixel.
TEST_F(NightPage, IsDarkWithLightTextAndOffRestoresTheSamePixels)
{
    const QImage day = Draw();
    SetNightMode(Msg, true, Fonts[1]);
    const QImage night = Draw();
    const auto [ink, paper] = InkAndPaper(night, TextArea());
    std::cout << "      drawn page: lightest ink on the paper " << ContrastRatio(ink, paper) << ":1\n";
    EXPECT_EQ(paper, Msg.Night->Paper);
    EXPECT_LT(RelativeLuminance(paper), 0.03);
    EXPECT_GE(ContrastRatio(ink, paper), NightTextContrast);
    // The bookmark glyph and the found text stay visible.
    double ribbon = 1;
    // The glyph's 32 by 48 box starts 12 pixels in from the paper's corner; one pixel anywhere in
    // it at 3:1 against the paper is enough.
    for (int y = 12; y < 12 + 48; ++y)
        for (int x = 12; x < 12 + 32; ++x)
            ribbon = std::max(ribbon, ContrastRatio(night.pixel(x, y), paper));
    EXPECT_GE(ribbon, 3.0);
    EXPECT_EQ(night.pixel(PageSideMargin + 80, PageTopMargin + 3 * (Fonts[1].Height + Msg.LineSpacing)),
        Msg.Night->Highlight);
    // The saved picture is the page as it looks (the export shows no glyph).
    Page.Bookmarked = false;
    // The export is compared with a drawing without shadow, cropped by ShadowSize on the right and
    // at the bottom.
    EXPECT_EQ(RenderPagePicture(Page, 0, Fonts, Msg, AAFont).convertToFormat(QImage::Format_RGB32),
        Draw(false).copy(0, 0, Page.Width - ShadowSize, Page.Height - ShadowSize));
    Page.Bookmarked = true;

    SetNightMode(Msg, false, Fonts[1]);
    EXPECT_EQ(Draw(), day);
    // Night mode must leave the stored paper colour as it was.
    EXPECT_EQ(RgbFromColorRef(Msg.PageColor), qRgb(0xF4, 0xEC, 0xD8));
}

// Same round trip with a picture paper: a tile written to a temporary PagePic folder is prepared
// as the page's paper.
TEST_F(NightPage, APicturePaperComesBackExactly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("PagePic")));
    QImage tile(16, 16, QImage::Format_RGB32);
    // Where (x + y) % 3 is 0, one diagonal in three, the tile takes the darker grain.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tile.setPixel(x, y, (x + y) % 3 ? qRgb(0xF0, 0xE8, 0xD0) : qRgb(0xC0, 0xA8, 0x80));
    ASSERT_TRUE(tile.save(dir.filePath(QStringLiteral("PagePic/grain.bmp"))));
    Msg.UseBg = true;
    Msg.BgFile = QStringLiteral("grain.bmp");
    PreparePaper(Msg, Fonts[1], true, dir.path());
    // Preparation must keep the picture on; the day bitmap is kept to compare after night mode
    // ends.
    ASSERT_TRUE(Msg.UseBg);
    const QImage picture = Msg.PaperBitmap;
    const QImage day = Draw();

    SetNightMode(Msg, true, Fonts[1]);
    const QImage night = Draw();
    const auto [ink, paper] = InkAndPaper(night, TextArea());
    std::cout << "      drawn picture paper: lightest ink on the commonest paper pixel " << ContrastRatio(ink, paper)
              << ":1\n";
    EXPECT_LT(RelativeLuminance(paper), 0.03);
    EXPECT_GE(ContrastRatio(ink, paper), NightTextContrast);
    // A re-layout in night mode keeps the night paper the page's size.
    PreparePaper(Msg, Fonts[1], false, dir.path());
    EXPECT_EQ(Msg.NightPaperBitmap.size(), Msg.PaperBitmap.size());

    SetNightMode(Msg, false, Fonts[1]);
    // Leaving night mode frees the night bitmap and leaves the day picture untouched.
    EXPECT_TRUE(Msg.NightPaperBitmap.isNull());
    EXPECT_EQ(Msg.PaperBitmap, picture);
    EXPECT_EQ(Draw(), day);
}

} // namespace
