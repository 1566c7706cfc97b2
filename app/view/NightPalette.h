#pragma once
// Night mode's colours, derived from the user's own paper and text colours so
// a sepia or green paper stays recognisably itself, only dark. The paper is
// dark, the text light, and the text keeps a contrast of at least 7:1 (WCAG
// relative luminance) against every pixel of the night paper, a picture
// paper included. Nothing here changes the user's colours: night mode is
// drawn from these and dropped again.

#include <QImage>
#include <QPalette>
#include <QRgb>

#include <optional>

struct TNightPalette {
    QRgb Paper = 0; // the sheet; a night picture paper is never lighter than this
    QRgb Text = 0; // every line kind
    QRgb Furniture = 0; // header, page number, footer
    QRgb Rule = 0; // the two rules and the sheet's border
    QRgb Ribbon = 0; // the bookmark glyph
    QRgb Highlight = 0; // behind found or spoken text
    QRgb ReadingArea = 0; // around the pages

    friend bool operator==(const TNightPalette&, const TNightPalette&) = default;
};

inline constexpr double NightTextContrast = 7.0;

// WCAG 2 relative luminance (0 black to 1 white) and contrast ratio (1 to 21).
double RelativeLuminance(QRgb color);
double ContrastRatio(QRgb a, QRgb b);

// The night colours for a paper of colour paper (for a picture: its
// MeanColor) and text of colour text.
TNightPalette MakeNightPalette(QRgb paper, QRgb text);

// The average colour of an image; white for an empty one.
QRgb MeanColor(const QImage& image);

// A picture paper in night colours: each pixel is the night paper darkened by
// how much darker than the picture's mean it is, so the grain shows and no
// pixel gets lighter than palette.Paper. The 1-pixel frame becomes the rule
// colour. Format_RGB32.
QImage NightPaperPicture(const QImage& paper, const TNightPalette& palette);

// The bookmark glyph in the ribbon colour, shaded as the glyph is; transparent
// pixels stay transparent. Format_ARGB32.
QImage NightMarkPicture(const QImage& mark, const TNightPalette& palette);

// Whether a desktop palette is a dark one (light text on a dark window). Qt
// 6.4 has no colour-scheme query; the palette is what every platform theme sets.
bool DesktopPrefersDark(const QPalette& palette);

// Night mode at start: the stored choice, or, the first time, the desktop's.
bool NightModeAtStart(std::optional<bool> stored, const QPalette& desktop);

// The palette of the lists beside the pages in night mode: the desktop's own
// when it is dark, otherwise a dark one in the night colours.
QPalette NightListPalette(const QPalette& desktop, const TNightPalette& night);
