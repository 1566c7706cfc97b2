#pragma once
// Where a position of the working form lies in the book's file. A book read
// again in another encoding keeps its lines (their ends are the same bytes in
// every encoding the reader offers) and, within a line, the count of
// characters before a byte of the file; so a position goes from one decoding
// to another through its line and the file bytes before it in that line.

#include "app/model/PageModel.h"

#include <QByteArrayView>

#include <optional>
#include <span>
#include <vector>

class TSourceText;

// A place in the file: a source line and the bytes of that line before it.
struct TFilePlace {
    int32_t Line = 0;
    qint64 Offset = 0;

    friend bool operator==(const TFilePlace&, const TFilePlace&) = default;
};

// The file places of positions of text, decoded from file with encoding (an
// Encoding* of TextReader.h); none for a position past the text.
std::vector<std::optional<TFilePlace>> FilePlacesOf(
    QByteArrayView file, int encoding, const TSourceText& text, std::span<const TLinePos> positions);

// The positions in text (decoded from file with encoding) of file places;
// none for a place whose line or character the decoding does not have.
std::vector<std::optional<TLinePos>> PositionsOf(
    QByteArrayView file, int encoding, const TSourceText& text, std::span<const TFilePlace> places);
