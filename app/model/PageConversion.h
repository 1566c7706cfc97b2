#pragma once
// The script conversion of a laid-out book. A command only marks the pages
// (SetConvertMode); a page's lines follow when the page is painted
// (ApplyPageConversion), so a page never shown holds no converted copy and
// stays a view into the book's buffer. Lines are always mapped from the text
// as laid out, never from an earlier mapping, so switching directions back
// and forth loses nothing: the lines remember the mode they are in.

#include "app/model/PageModel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class TScriptConverter;

constexpr int ConvertNone = 0;
constexpr int ConvertToSimplified = 1;
constexpr int ConvertToTraditional = 2;

// Marks every page for the mode; no line is touched.
void SetConvertMode(TPages& pages, int mode);

// Brings the page's lines into the script its ConvertMode asks for. A page
// whose lines are in that script already is left alone, so painting it again
// costs nothing; lines the mapping leaves as they are keep no copy.
void ApplyPageConversion(TOnePage& page);
void ApplyPageConversion(TOnePage& page, const TScriptConverter& converter);

// text mapped by a ConvertMode; a copy of it for mode 0.
QByteArray ConvertByMode(QByteArrayView text, int mode);
QByteArray ConvertByMode(QByteArrayView text, int mode, const TScriptConverter& converter);

// What the commands tell the user, once, when the mapping cannot be loaded
// (the text then stays as it is); empty while it can be.
QString ConversionUnavailableNotice(const TScriptConverter& converter);

// The page's first non-blank line as laid out, trimmed: the page list's
// summary before any conversion.
QByteArray OriginalFirstText(const TOnePage& page);
