#pragma once
// The text read aloud, cut into sentences as the pages show it: in the
// script of the pages' conversion, sentence by sentence across page breaks,
// so a sentence that runs onto the next page is one sentence, read once.
// A sentence ends at its closing punctuation (with the quotes and brackets
// that close after it) or at the end of its paragraph (a source line), so a
// heading is a sentence of its own; an over-long one is cut after a comma.

#include "app/model/PageModel.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>
#include <vector>

// A byte of a display line of a page (all 0-based).
struct TReadPoint {
    int Page = 0;
    int Line = 0;
    int Byte = 0;

    friend bool operator==(const TReadPoint&, const TReadPoint&) = default;
    friend auto operator<=>(const TReadPoint&, const TReadPoint&) = default;
};

struct TSpokenSentence {
    QString Shown; // as on the page
    QString Speech; // what the engine is given: SpeakableText, a heading closed by "。"
    std::vector<TLineHighlight> Parts; // the bytes it covers, a part a display line
    TReadPoint Start;
    TReadPoint Next; // where the sentence after it is looked for
    TLinePos Source; // where it begins in the source text
};

// Sentences longer than this are cut after their last comma, or here.
inline constexpr int MaxSentenceChars = 120;

// The first sentence with something to say that begins at or after from;
// nullopt at the end of the book.
std::optional<TSpokenSentence> NextSentence(const TPages& pages, TReadPoint from);

// Where the sentence holding the start of display line line of page page
// begins, so reading never starts in the middle of one. Looks back at most
// a page's worth of lines; a paragraph longer than that starts at the line.
TReadPoint SentenceStartAt(const TPages& pages, int page, int line);

// A sentence as a speech engine should get it: full-width digits and letters
// made plain, thousands separators dropped, quotes, brackets and decoration
// left out, dashes and ellipses turned into the pauses they mean, spaces
// collapsed. Empty when nothing is left to say.
QString SpeakableText(QStringView shown);
