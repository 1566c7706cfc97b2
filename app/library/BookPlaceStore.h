#pragma once
// "Data/Places.dat", our own companion of the bookmark file: per book, what
// the bookmark file cannot hold without changing its format. The file's
// length and path let a book that grew (a web novel downloaded again with
// new chapters, so with a new key) find the record of its earlier edition;
// the display line at the middle of the view brings a reopened book back to
// the line, not only the page. One line per book, "KEY=length|line|path" in
// UTF-8, newest first, rewritten whole and atomically.

#include "common/AtomicFile.h"

#include <QString>

#include <optional>
#include <vector>

inline constexpr char BookPlaceFileName[] = "Places.dat";
constexpr int MaxBookPlaceLines = 1000;

struct TBookPlace {
    QString Key;
    qint64 Length = 0;
    int Line = 0; // display line of its page at the middle of the view, 0 to 39
    QString Path;

    friend bool operator==(const TBookPlace&, const TBookPlace&) = default;
};

std::optional<TBookPlace> ReadBookPlace(const QString& placeFile, const QString& key);
TSaveResult StoreBookPlace(const QString& placeFile, const TBookPlace& place);
// Several places with one write, each as StoreBookPlace would store it, in order.
TSaveResult StoreBookPlaces(const QString& placeFile, const std::vector<TBookPlace>& places);

// The recorded books that path may be a new edition of, the likeliest
// first: those recorded under the same path, then those under the same file
// name, newest first within each. Never the book of newKey itself.
std::vector<TBookPlace> EarlierEditions(const QString& placeFile, const QString& path, const QString& newKey);

// Whether the book of place is the first place.Length bytes of path, which
// is newLength bytes long: an edition that only grew at its end.
bool GrewFrom(const QString& path, qint64 newLength, const TBookPlace& place);
