#pragma once
// Guessing the encoding of a book without a byte order mark by decoding
// parts of it in every candidate encoding (UTF-8, UTF-16 in both byte
// orders, GB18030 and Big5 with its common extensions) and weighing what
// each gives: characters that books are made of (frequent Han characters,
// punctuation, ASCII, line ends) cost little, rare ones more, and controls,
// private-use or unassigned code points and invalid sequences most. The
// cheapest reading wins; GBK wins a tie, and Big5 must win clearly.
//
// A book that is valid UTF-8 with multi-byte characters in every part is
// UTF-8, as before; one holding a few invalid sequences among much UTF-8
// still reads best as UTF-8. Windows-1252 is never a guess: only a reader
// chooses it.

#include <QByteArrayView>

#include <span>

// Bytes: no text in any of them (a picture, an archive), taken as they are.
enum class TDetectedEncoding { Gbk, Gb18030, Big5, Utf8, Utf16Le, Utf16Be, Bytes };

// Bytes each part of a book that the detection reads should hold; more
// only costs time.
constexpr qsizetype DetectionPartBytes = 16 * 1024;

// head: the start of the file (or the start of its text after an ASCII
// preface), beginning at a character boundary in every candidate encoding.
// inner: further parts (the middle, the end), each beginning at an even
// offset of the file, possibly inside a character. A part may end inside a
// character. Without mayBeUtf8, UTF-8 is no candidate (a book found not to
// be UTF-8 further on). Gb18030 is the answer for GBK-family text that
// shows a GB18030 four-byte character; Gbk otherwise.
TDetectedEncoding DetectEncoding(QByteArrayView head, std::span<const QByteArrayView> inner, bool mayBeUtf8 = true);

// The invalid sequences a UTF-8 book of this many bytes may hold and still
// be read as UTF-8 (a damaged or joined download): a handful, and in a long
// book one a kilobyte. Legacy text read as UTF-8 has one every few bytes.
int64_t AllowedUtf8Faults(int64_t bytes);
