#pragma once
// What sync wrote for the book that is open. The document read its record
// when the book opened and writes it back when the book is left, so a record
// that changed meanwhile must reach the document, or leaving would write the
// older one over it (and another machine's bookmark would be taken away on
// every machine). The marks always follow the record; the reading point
// follows it only while the reader has not moved since the book opened.

#include <QString>

#include <optional>

class TBookDocument;

struct TSyncedPlace {
    int Page = 0; // 1-based
    int LineInPage = 0;
};

// Sets the document's marks to the stored record's and, when moveReader is
// set, its current page and line in page to the stored reading point. The
// place to scroll to when the reader was moved; nothing otherwise (or when
// the record cannot be read, or names no page of this book).
std::optional<TSyncedPlace> ApplySyncedRecord(TBookDocument& document, bool moveReader);
