#pragma once
// A book opened for the first time under its key may be a new edition of a
// book read before, downloaded again from a site that changed it. Its marks,
// reading point and line in page then come over from the earlier edition,
// found by the text around each position.

#include "app/library/PlaceAnchors.h"

#include <QString>

// The state files of the bookmark store and its companions.
struct TEditionFiles {
    QString MarkFile;
    QString PlaceFile;
    QString AnchorFile;
};

// The record of the earliest-matching edition that path (length bytes, key,
// laid out as pages) continues: one recorded under the same path or file
// name whose positions are found in the new text. Not Found when there is
// none; the files are only read.
TCarriedPlace CarryFromEarlierEdition(
    const TEditionFiles& files, const QString& path, qint64 length, const QString& key, const TPages& pages);
