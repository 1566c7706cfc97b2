/*
 * Exercises TAAFont, which measures and draws text, along with helpers for point sizes and
 * installed fonts, using the Song face on off-screen images. Simple tests check pixel sizes, face
 * resolution, measurements and quality clamping. InkBounds and HalfTones read back where and how a
 * drawing inked the image. The parameterized TextOutTest crosses text, style, quality and surface
 * cases. It requires TextOut to produce exactly the image QPainter::drawText gives at the font's
 * baseline, on a first call and on a repeated call.
 */
#include "app/view/TextDrawer.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace
{

const QString Sample = QStringLiteral("一二三四五六七八九十");

// Rows and columns that hold ink (anything darker than the white ground).
QRect InkBounds(const QImage& image)
{
    // A default QRect is empty, so with no pixel below the threshold the result stays empty; each
    // ink pixel grows the union by a 1 x 1 rectangle.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 250)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QImage Drawn(const TAAFont& aaFont, const TTextFont& font, QPoint at, const QString& text)
{
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // TextOut draws with the painter's font and pen, so both are set beforehand from the same
    // TTextFont.
    painter.setFont(aaFont.Font(font));
    painter.setPen(Qt::black);
    aaFont.TextOut(painter, at.x(), at.y(), text);
    return image;
}

TEST(TextDrawerTest, PointsBecomePixelsAt96Dpi)
{
    // Pixels are points * 96 / 72 rounded to the nearest whole pixel: 11 points is 14.67, giving
    // 15.
    EXPECT_EQ(PixelSizeForPoints(9), 12);
    EXPECT_EQ(PixelSizeForPoints(11), 15);
    EXPECT_EQ(PixelSizeForPoints(24), 32);
}

TEST(TextDrawerTest, SongFaceResolvesToAnInstalledCjkFace)
{
    TAAFont aaFont;
    for (const char* name : { "宋体", "SimSun" }) {
        const QString family = QFontInfo(aaFont.Font({ QString::fromUtf8(name), 11 })).family();
        EXPECT_TRUE(FontInstalled(family)) << name << " -> " << family.toStdString();
        // A CJK face gives every ideograph one em: ten characters, ten ems.
        EXPECT_EQ(aaFont.TextWidth({ QString::fromUtf8(name), 11 }, Sample), 10 * 15) << name;
    }
}

TEST(TextDrawerTest, FontInstalledIgnoresCase)
{
    // Asserted because the lower-case lookup below only means something when the face is present.
    ASSERT_TRUE(FontInstalled(QStringLiteral("AR PL UMing CN"))) << "fonts-arphic-uming is a build dependency";
    EXPECT_TRUE(FontInstalled(QStringLiteral("ar pl uming cn")));
    EXPECT_FALSE(FontInstalled(QStringLiteral("No Such Face 4711")));
    EXPECT_FALSE(FontInstalled(QString()));
}

TEST(TextDrawerTest, MeasuresAreTheSameAtEveryQuality)
{
    TAAFont aaFont;
    const TTextFont font { QStringLiteral("宋体"), 11 };
    aaFont.SetQuality(TAAFont::QualitySmooth);
    const int width = aaFont.TextWidth(font, Sample);
    const int height = aaFont.TextHeight(font, Sample);
    aaFont.SetQuality(TAAFont::QualityNone);
    EXPECT_EQ(aaFont.TextWidth(font, Sample), width);
    EXPECT_EQ(aaFont.TextHeight(font, Sample), height);
    // The height also matches the line height QFontMetrics reports for the same font.
    EXPECT_EQ(height, QFontMetrics(aaFont.Font(font)).height());
}

TEST(TextDrawerTest, QualityIsClampedToFourLevels)
{
    TAAFont aaFont;
    // Out-of-range levels are clamped: -2 becomes 0 and 9 becomes QualityNone, at which Smooth
    // reports false.
    aaFont.SetQuality(-2);
    EXPECT_EQ(aaFont.Quality(), 0);
    aaFont.SetQuality(9);
    EXPECT_EQ(aaFont.Quality(), TAAFont::QualityNone);
    EXPECT_FALSE(aaFont.Smooth());
}

TEST(TextDrawerTest, TextTopLeftCornerIsThePointGiven)
{
    TAAFont aaFont;
    const TTextFont font { QStringLiteral("宋体"), 11 };
    const int height = aaFont.TextHeight(font, Sample);
    // The point given is the top-left of the text box, not its baseline.
    const QRect ink = InkBounds(Drawn(aaFont, font, { 30, 20 }, Sample));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 30);
    // Up to three pixels of left bearing are allowed before the first ink.
    EXPECT_LE(ink.left(), 33);
    EXPECT_GE(ink.top(), 20);
    EXPECT_LT(ink.bottom(), 20 + height);
    EXPECT_LE(ink.right(), 30 + aaFont.TextWidth(font, Sample));
}

// Count of pixels that are neither the ground nor full ink: smoothing's edges.
int HalfTones(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int g = qGray(image.pixel(x, y));
            // The comparison adds 0 or 1; with a black pen on white, unsmoothed text yields only
            // grey levels 0 and 255.
            count += g > 0 && g < 255;
        }
    return count;
}

TEST(TextDrawerTest, SmoothingOffDrawsTheSamePlacesWithoutHalfTones)
{
    TAAFont aaFont;
    const TTextFont font { QStringLiteral("宋体"), 11 };
    aaFont.SetQuality(TAAFont::QualitySmooth);
    const QImage smooth = Drawn(aaFont, font, { 10, 10 }, Sample);
    aaFont.SetQuality(TAAFont::QualityNone);
    const QImage plain = Drawn(aaFont, font, { 10, 10 }, Sample);
    EXPECT_GT(HalfTones(smooth), 0);
    EXPECT_EQ(HalfTones(plain), 0);
    const QRect a = InkBounds(smooth), b = InkBounds(plain);
    // Switching smoothing off may move the ink edges by at most one pixel.
    EXPECT_LE(std::abs(a.top() - b.top()), 1);
    EXPECT_LE(std::abs(a.left() - b.left()), 1);
}

// TextOut skips the text layout for plain CJK lines; whatever way it takes,
// it must set exactly the pixels QPainter::drawText sets at the baseline.
struct TTextCase {
    const char* Name;
    const char* Text;

    // PrintTo makes gtest print the case name for a failing parameter instead of its raw bytes.
    friend void PrintTo(const TTextCase& c, std::ostream* os) { *os << c.Name; }
};

struct TStyleCase {
    const char* Name;
    int Size;
    bool Bold;
    bool Italic;
    bool Underline;

    friend void PrintTo(const TStyleCase& c, std::ostream* os) { *os << c.Name; }
};

// How the painter draws: image format, clip, origin and pen.
struct TSurfaceCase {
    const char* Name;
    QImage::Format Format;
    QRect Clip; // none when empty
    QPoint At;
    QPoint Translation;
    QColor Pen;
    Qt::LayoutDirection Direction = Qt::LayoutDirectionAuto;

    friend void PrintTo(const TSurfaceCase& c, std::ostream* os) { *os << c.Name; }
};

const TTextCase TextCases[] = {
    { "Ideographs", "天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往" },
    { "FullWidthPunctuation", "　　“天地玄黄”——宇宙洪荒……，。！？：；（）" },
    // U+520F is missing from the Ming face: the layout takes it from another face.
    { "CharacterFromAFallbackFace", "天地\u520F玄黄" },
    { "LatinAmongIdeographs", "Qt 6 天地 fi AV 玄黄" },
    { "Tab", "天\t地" },
};

const TStyleCase StyleCases[] = {
    { "Regular", 11, false, false, false },
    // 16 pixels: half-width glyphs advance by whole pixels too.
    { "Regular12", 12, false, false, false },
    { "Bold", 11, true, false, false },
    { "Italic", 11, false, true, false },
    { "Underline", 11, false, false, true },
};

// Each surface changes one thing from the plain RGB32 case: the pen colour, a clip cutting across
// the glyph rows, an origin partly off the image, a painter translation, a half-transparent pen or
// a right-to-left layout direction.
const TSurfaceCase SurfaceCases[] = {
    { "Rgb32", QImage::Format_RGB32, {}, { 10, 10 }, {}, QColor(200, 30, 40) },
    { "ClippedThroughTheGlyphs", QImage::Format_ARGB32_Premultiplied, { 37, 14, 131, 9 }, { 10, 10 }, {}, Qt::black },
    { "OffTheImageEdge", QImage::Format_RGB32, {}, { -7, -5 }, {}, Qt::black },
    { "Translated", QImage::Format_RGB32, {}, { 10, 10 }, { 3, 2 }, Qt::black },
    { "TranslucentPen", QImage::Format_RGB32, {}, { 10, 10 }, {}, QColor(0, 0, 255, 128) },
    { "RightToLeft", QImage::Format_RGB32, {}, { 10, 10 }, {}, Qt::black, Qt::RightToLeft },
};

using TTextOutParam = std::tuple<TTextCase, TStyleCase, int, TSurfaceCase>;

class TextOutTest : public testing::TestWithParam<TTextOutParam>
{
};

TEST_P(TextOutTest, SetsThePixelsDrawTextSetsAtTheBaseline)
{
    const auto& [text, style, quality, surface] = GetParam();
    TAAFont aaFont;
    aaFont.SetQuality(quality);
    TTextFont spec { QStringLiteral("宋体"), style.Size };
    spec.Bold = style.Bold;
    spec.Italic = style.Italic;
    spec.Underline = style.Underline;
    const QString string = QString::fromUtf8(text.Text);

    // Both ways share the image, translation, direction, clip, font and pen, so only the drawing
    // call differs.
    auto draw = [&](bool throughTextOut) {
        QImage image(420, 40, surface.Format);
        image.fill(QColor(240, 232, 216));
        QPainter painter(&image);
        painter.translate(surface.Translation);
        painter.setLayoutDirection(surface.Direction);
        if (!surface.Clip.isEmpty())
            painter.setClipRect(surface.Clip);
        painter.setFont(aaFont.Font(spec));
        painter.setPen(surface.Pen);
        if (throughTextOut) {
            aaFont.TextOut(painter, surface.At.x(), surface.At.y(), string);
        } else {
            painter.setRenderHint(QPainter::TextAntialiasing, aaFont.Smooth());
            // The reference puts the baseline at the given top plus the font's ascent, and
            // antialiases text only when TextOut would smooth.
            painter.drawText(QPoint(surface.At.x(), surface.At.y() + painter.fontMetrics().ascent()), string);
        }
        return image;
    };
    const QImage expected = draw(false);
    // Twice: the second time from whatever the first one cached.
    EXPECT_EQ(draw(true), expected);
    EXPECT_EQ(draw(true), expected);
}

std::string TextOutCaseName(const testing::TestParamInfo<TTextOutParam>& info)
{
    const auto& [text, style, quality, surface] = info.param;
    // The name joins the four case names, with the quality shown as Plain or Smooth.
    return std::string(text.Name) + "_" + style.Name + (quality == TAAFont::QualityNone ? "_Plain_" : "_Smooth_")
        + surface.Name;
}

// Every combination runs: 5 texts x 5 styles x 2 qualities x 6 surfaces gives 300 cases, each
// named by TextOutCaseName.
INSTANTIATE_TEST_SUITE_P(Cases, TextOutTest,
    testing::Combine(testing::ValuesIn(TextCases), testing::ValuesIn(StyleCases),
        testing::Values(TAAFont::QualitySmooth, TAAFont::QualityNone), testing::ValuesIn(SurfaceCases)),
    TextOutCaseName);

} // namespace
