#pragma once
// The real books of the shared corpus, for tests and benchmarks that need text
// as people download it. The books are kept xz-compressed; they are unpacked
// in memory, never into the source tree.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The folder holding the books; QUILL_CORPUS_DIR overrides the built-in one.
QString CorpusDir();
// The file names of every book, without ".txt.xz", sorted.
QStringList CorpusBooks();
// A book's text as UTF-8 without a signature; empty when it cannot be read.
QByteArray CorpusText(const QString& book);

// text in an ICU converter's encoding ("GBK", "Big5", "UTF-16LE", ...);
// characters the encoding lacks become its substitute. Empty for an unknown
// encoding.
QByteArray EncodeText(const QString& text, const char* encoding);
