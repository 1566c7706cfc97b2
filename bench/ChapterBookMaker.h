#pragma once
// Web-novel style books with a known chapter list, for the chapter tests and
// the chapter benchmark: real prose between the headings (paragraphs of the
// corpus novels), one book per heading style, in GBK, UTF-8, UTF-16 and with
// CR LF, and books carrying the decoys readers meet (a contents block,
// running headers, quoted documents with articles of their own, lines that
// mention a chapter, no chapters at all). The same seed gives the same books.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

enum class TBookForm { Gbk, Utf8, Utf16Le, Utf8CrLf, GbkCrLf };

struct TExpectedHeading {
    int Line = 0; // 1-based
    QString Title;
    friend bool operator==(const TExpectedHeading&, const TExpectedHeading&) = default;
};

struct TLabelledBook {
    QString Name; // "zhang-arabic-gbk"
    QString Style; // what the report groups by: "第N章", "contents block" ...
    QByteArray Bytes; // the file as it is written
    std::vector<TExpectedHeading> Expected;
};

// Prose paragraphs of the corpus novels (lines of at least 20 characters
// that are no heading), in book order.
QStringList CorpusProse(const QStringList& novels);

// Every labelled web-novel style book made from prose.
std::vector<TLabelledBook> MakeWebNovelBooks(const QStringList& prose, uint32_t seed);

// The file bytes of text in form (a signature for UTF-8, FF FE for UTF-16).
QByteArray EncodeBook(const QString& text, TBookForm form);

// Expected lists kept as text: "LINE<TAB>TITLE" per line.
std::vector<TExpectedHeading> ParseExpected(const QByteArray& text);

struct TPrecisionRecall {
    int Found = 0;
    int Expected = 0;
    int Right = 0; // found with the expected line and title
    double Precision() const { return Found == 0 ? (Expected == 0 ? 1 : 0) : double(Right) / Found; }
    double Recall() const { return Expected == 0 ? (Found == 0 ? 1 : 0) : double(Right) / Expected; }
    TPrecisionRecall& operator+=(const TPrecisionRecall& o)
    {
        Found += o.Found;
        Expected += o.Expected;
        Right += o.Right;
        return *this;
    }
};
TPrecisionRecall Compare(const std::vector<TExpectedHeading>& found, const std::vector<TExpectedHeading>& expected);
