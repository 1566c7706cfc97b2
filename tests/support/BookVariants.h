#pragma once
// Real books as people get them: a book of the corpus (UTF-8) made into the
// files downloads really hold, each with the encoding the reader should find
// and the text it should show. The files are written with ICU's converters,
// not the reader's own decoders, so a test of the one checks the other.

#include <QByteArray>
#include <QString>

#include <span>

enum class TBookVariant {
    // As books decode right already: these must not change.
    Gbk,
    Utf8,
    Big5,
    Gb18030,
    // As the reader failed them.
    Utf16LeNoMark,
    Utf16BeNoMark,
    Utf8StrayByte,
    Big5Extensions,
    Gb18030Late,
    Big5Cut20,
    Big5Cut60,
    Big5Cut200,
    GbkCut20,
    GbkCut60,
    GbkStrayBytes,
};

std::span<const TBookVariant> AllBookVariants();
const char* BookVariantName(TBookVariant variant);
// Whether the variant is cut to a few bytes (cheap to make of every book).
bool IsShortVariant(TBookVariant variant);

struct TVariantFile {
    QByteArray Bytes;
    int Encoding = 0; // as TTextFile::Encoding
    QString Text; // the text the reader should show
    // The file must read as exactly these bytes (a GBK book taken as it is);
    // empty when only the text counts.
    QByteArray WorkingForm;
};

// book: the corpus text (UTF-8, a leading signature is dropped).
TVariantFile MakeBookVariant(TBookVariant variant, const QByteArray& book);

// Characters of expected missing from shown, counted as a multiset: what a
// reader loses.
qsizetype LostCharacters(const QString& expected, const QString& shown);
