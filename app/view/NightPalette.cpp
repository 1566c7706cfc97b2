#include "app/view/NightPalette.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace
{

constexpr double PaperLightness = 0.12;
constexpr double TextLightness = 0.80;
constexpr double MaxTextLightness = 0.92; // lighter would glare
constexpr double TextContrastAim = 9.5;
constexpr double ReadingAreaShare = 0.55; // of the night paper's lightness
constexpr double FurnitureContrast = 4.5;
constexpr double RuleContrast = 3.0; // lines and glyphs: WCAG's bar for graphics
constexpr double HighlightHue = 45.0 / 360.0; // amber, as the day highlight
constexpr double RibbonHue = 0.0; // red
constexpr double DarkestGrain = 0.55; // of the night paper, for a picture's darkest pixels

double Channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Hue and saturation of color, with the saturation held to at most cap; an
// achromatic colour keeps no hue.
QRgb WithLightness(QRgb color, double saturationCap, double lightness)
{
    const QColor c(color);
    const double saturation = std::min(c.hslSaturationF(), float(saturationCap));
    return QColor::fromHslF(c.hslHueF(), saturation, std::clamp(lightness, 0.0, 1.0)).rgb();
}

QRgb Mix(QRgb a, QRgb b, double shareOfA)
{
    const auto mix = [&](int x, int y) { return int(std::lround(x * shareOfA + y * (1 - shareOfA))); };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

// The share of the text colour that a colour between text and paper needs to
// keep at least contrast against the paper.
QRgb TowardsPaper(QRgb text, QRgb paper, double contrast, double preferredShare)
{
    for (double share = preferredShare; share < 1.0; share += 0.05) {
        const QRgb mixed = Mix(text, paper, share);
        if (ContrastRatio(mixed, paper) >= contrast)
            return mixed;
    }
    return text;
}

int Luma(QRgb c)
{
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}

QRgb Scaled(QRgb c, double factor)
{
    return qRgb(int(qRed(c) * factor), int(qGreen(c) * factor), int(qBlue(c) * factor));
}

} // namespace

double RelativeLuminance(QRgb color)
{
    return 0.2126 * Channel(qRed(color)) + 0.7152 * Channel(qGreen(color)) + 0.0722 * Channel(qBlue(color));
}

double ContrastRatio(QRgb a, QRgb b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TNightPalette MakeNightPalette(QRgb paper, QRgb text)
{
    TNightPalette night;
    double paperLightness = PaperLightness;
    double textLightness = TextLightness;
    night.Paper = WithLightness(paper, 0.35, paperLightness);
    night.Text = WithLightness(text, 0.6, textLightness);
    // A saturated text hue can be darker than its lightness says: lighten the
    // text first, and only then darken the paper further. The aim lies above
    // 7:1 so that highlighted text keeps 7:1 on an amber that still shows.
    while (ContrastRatio(night.Text, night.Paper) < TextContrastAim
        && (textLightness < MaxTextLightness || ContrastRatio(night.Text, night.Paper) < NightTextContrast)) {
        if (textLightness < MaxTextLightness)
            textLightness += 0.01;
        else
            paperLightness = std::max(0.0, paperLightness - 0.01);
        night.Paper = WithLightness(paper, 0.35, paperLightness);
        night.Text = WithLightness(text, 0.6, textLightness);
    }
    night.Furniture = TowardsPaper(night.Text, night.Paper, FurnitureContrast, 0.7);
    night.Rule = TowardsPaper(night.Text, night.Paper, RuleContrast, 0.45);
    night.ReadingArea = WithLightness(paper, 0.35, paperLightness * ReadingAreaShare);

    // The darkest pixel of the glyph is DarkestGrain of the ribbon: that one
    // must still stand out from the paper.
    night.Ribbon = QColor::fromHslF(RibbonHue, 0.75, 0.55).rgb();
    for (double l = 0.55; l <= 0.95 && ContrastRatio(Scaled(night.Ribbon, DarkestGrain), night.Paper) < RuleContrast;
         l += 0.02)
        night.Ribbon = QColor::fromHslF(RibbonHue, 0.75, l).rgb();

    // The lightest amber behind which the text still keeps its 7:1.
    night.Highlight = night.Paper;
    for (double l = 0.30; l > 0.0; l -= 0.01) {
        const QRgb amber = QColor::fromHslF(HighlightHue, 0.9, l).rgb();
        if (ContrastRatio(night.Text, amber) >= NightTextContrast) {
            night.Highlight = amber;
            break;
        }
    }
    return night;
}

QRgb MeanColor(const QImage& image)
{
    if (image.isNull())
        return qRgb(255, 255, 255);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    quint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            r += qRed(line[x]);
            g += qGreen(line[x]);
            b += qBlue(line[x]);
        }
    }
    const quint64 n = quint64(rgb.width()) * quint64(rgb.height());
    return qRgb(int(r / n), int(g / n), int(b / n));
}

QImage NightPaperPicture(const QImage& paper, const TNightPalette& palette)
{
    QImage night = paper.convertToFormat(QImage::Format_RGB32);
    if (night.isNull())
        return night;
    const int w = night.width();
    const int h = night.height();
    // The frame would pull the mean down; it is drawn over anyway.
    const int mean = std::max(1, Luma(MeanColor(w > 2 && h > 2 ? night.copy(1, 1, w - 2, h - 2) : night)));
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(night.scanLine(y));
        const bool edgeRow = y == 0 || y == h - 1;
        for (int x = 0; x < w; ++x) {
            if (edgeRow || x == 0 || x == w - 1) {
                line[x] = palette.Rule;
                continue;
            }
            const double share = std::clamp(double(Luma(line[x])) / mean, DarkestGrain, 1.0);
            line[x] = Scaled(palette.Paper, share);
        }
    }
    return night;
}

QImage NightMarkPicture(const QImage& mark, const TNightPalette& palette)
{
    QImage night = mark.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < night.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(night.scanLine(y));
        for (int x = 0; x < night.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            const double share = DarkestGrain + (1 - DarkestGrain) * Luma(line[x]) / 255.0;
            const QRgb shaded = Scaled(palette.Ribbon, share);
            line[x] = qRgba(qRed(shaded), qGreen(shaded), qBlue(shaded), qAlpha(line[x]));
        }
    }
    return night;
}

bool DesktopPrefersDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool NightModeAtStart(std::optional<bool> stored, const QPalette& desktop)
{
    return stored.value_or(DesktopPrefersDark(desktop));
}

QPalette NightListPalette(const QPalette& desktop, const TNightPalette& night)
{
    if (DesktopPrefersDark(desktop))
        return desktop;
    QPalette dark = desktop;
    const QColor base(night.Paper);
    const QColor window(night.ReadingArea);
    const QColor text(night.Text);
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, base.lighter(115));
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::Highlight, QColor(night.Highlight));
        dark.setColor(group, QPalette::HighlightedText, text);
        const QColor shown = group == QPalette::Disabled ? QColor(night.Furniture) : text;
        for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            dark.setColor(group, role, shown);
    }
    return dark;
}
