#pragma once
// "Data/Anchors.dat", our own companion of the bookmark file: per book, the
// text around every position of its record, so a new edition of the book
// (another key) finds them again wherever its text moved. One line per book
// in UTF-8, newest first, rewritten whole and atomically:
//   KEY=record<TAB>lineInPage{<TAB>kind at before after{ back}}
// kind is "m" for a mark (in the record's order), "r" for the reading point,
// "l" for the line in page; a back is "bytes,text". Anchor texts hold no
// space, tab or line end, so a space and a tab can part the fields.

#include "app/library/PlaceAnchors.h"
#include "common/AtomicFile.h"

#include <QString>

#include <optional>

inline constexpr char AnchorFileName[] = "Anchors.dat";
constexpr int MaxAnchorLines = 1000;

std::optional<TBookAnchors> ReadBookAnchors(const QString& anchorFile, const QString& key);
// Replaces the book's line; anchors with an empty record delete it.
TSaveResult StoreBookAnchors(const QString& anchorFile, const TBookAnchors& anchors);

// The anchor file beside the bookmark file markFile.
QString AnchorFileBeside(const QString& markFile);

// Stores anchors unless the file holds anchors of that very record already;
// anchors with an empty record delete the book's line. Saves nothing and
// answers Ok when nothing had to change. Any thread.
TSaveResult StoreChangedBookAnchors(const QString& anchorFile, const TBookAnchors& anchors);
