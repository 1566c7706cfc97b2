#pragma once
// Guessing the encoding of a book without a byte order mark, in the order
// that keeps every book that opened before as it was: UTF-8 when the whole
// file is valid UTF-8 with at least one multi-byte character; UTF-16 when the
// bytes plainly are; else GB18030 when four-byte characters show, Big5 when
// the text is valid Big5 and reads as Big5 to ICU's detector by a clear
// margin; otherwise GBK, which is also the answer whenever evidence is weak.

#include <QByteArrayView>

#include <cstdint>

// Validates UTF-8 fed in pieces that may cut a sequence. A sequence cut by
// the end of the text leaves the text valid.
class TUtf8Validator
{
public:
    void Feed(QByteArrayView bytes);
    bool Valid() const { return !FInvalid; }
    bool SawMultiByte() const { return FMultiByte; }
    // Offset of the first byte above 0x7F fed so far, or -1.
    int64_t FirstNonAscii() const { return FFirstNonAscii; }

private:
    int64_t FFed = 0;
    int64_t FFirstNonAscii = -1;
    int FNeeded = 0;
    uint8_t FLower = 0x80;
    uint8_t FUpper = 0xBF;
    bool FInvalid = false;
    bool FMultiByte = false;
};

enum class TUtf16Order { None, LittleEndian, BigEndian };

// Whether a text without a byte order mark is plainly UTF-16: NUL bytes, of
// which there are enough and nearly all at odd offsets (little endian) or at
// even ones (big endian), and units that decode to valid UTF-16 (no lone
// surrogate, no U+0000). sample is the start of the file.
TUtf16Order UnmarkedUtf16Order(QByteArrayView sample);

enum class TLegacyCjk { Gbk, Gb18030, Big5 };

// GBK, GB18030 or Big5 for a text that is neither UTF-8 nor UTF-16; sample
// should begin at a character boundary (for instance at the first byte
// above 0x7F) and hold some tens of kilobytes.
TLegacyCjk DetectLegacyCjk(QByteArrayView sample);
