#pragma once
// Finding a book's stored positions again in a new edition of it, where a
// site's header line, advertisement lines, other line ends, another encoding,
// a few corrected characters or a conversion between Simplified and
// Traditional characters moved every byte. A position is kept as a short
// anchor of the text around it with blanks and line ends left out, and
// compared with every character folded to one script, so it is found by its
// text, not its bytes. The search starts where the position is expected and
// widens from there, so an edition whose text mostly stayed costs a few small
// scans; what the same book moved far is found by one pass over the whole
// text for all positions at once. A position whose own text is gone goes to
// the nearest text before it that survived. A book none of whose first few
// positions is found near where it was is another book: nothing is guessed,
// and it never costs a pass over the whole text.

#include "app/model/PageModel.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

constexpr int AnchorBeforeChars = 16;
constexpr int AnchorAfterChars = 24;
constexpr int AnchorBackChars = 12;

// The text around one position of one edition.
struct TTextAnchor {
    qint64 At = 0; // byte offset in the working form of that edition
    // Up to AnchorBeforeChars characters before At and AnchorAfterChars
    // from it, blanks and line ends left out; U+2029 marks where they were.
    QString Before;
    QString After;
    // Ends of paragraphs further back, nearest first: how many bytes before
    // At they end, and their last characters. Where the position's own text
    // and the text just before it are gone, the nearest one left stands in.
    std::vector<std::pair<qint64, QString>> Back;

    friend bool operator==(const TTextAnchor&, const TTextAnchor&) = default;
};

// The anchors of a book's record: its marks, its reading point and the line
// of the reading page at the middle of the view.
struct TBookAnchors {
    QString Key;
    QString Record; // the bookmark value the anchors were taken for
    int LineInPage = 0;
    std::vector<TTextAnchor> Marks; // one per mark of Record, in its order
    std::optional<TTextAnchor> ReadingPoint;
    std::optional<TTextAnchor> MiddleLine;

    friend bool operator==(const TBookAnchors&, const TBookAnchors&) = default;
};

// The characters of a text that anchors compare: blanks of every width,
// line ends and control characters left out.
QString AnchorText(const QString& text);

// The anchors of the record BuildMarkValue makes from pages and curPage;
// lineInPage is the display line of the current page at the middle of the view.
TBookAnchors MakeBookAnchors(const QString& key, const TPages& pages, int curPage, int lineInPage);

// What an earlier edition's record becomes in a new one.
struct TCarriedPlace {
    bool Found = false; // the text of at least one position was found: the same book
    QString Record; // in the positions of the new pages, as BuildMarkValue writes it
    int LineInPage = 0;
    bool Approximated = false; // a position's own text was gone
};

TCarriedPlace CarryPlaceOver(const TBookAnchors& old, const TPages& pages);
