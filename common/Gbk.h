#pragma once
// The working form of all book text: code page 936 (GBK) bytes, with
// GB18030's four-byte sequences for every character code page 936 cannot
// hold, so no character is ever lost. Single bytes and byte pairs keep their
// code page 936 meaning (tables taken once from ICU's "windows-936-2000"),
// which leaves a GBK book's bytes exactly as they are.
//
// A character is: a byte outside the lead range; a lead byte (0x81 to 0xFE)
// with a digit, a lead byte and a digit after it (four bytes); otherwise a
// lead byte and the byte after it, whatever its value (two bytes); a lead
// byte in the last place is a character by itself. A four-byte character is
// thus two byte pairs, so the pair scan (TGbkLeadBits) finds every character
// start, and only pairs whose second byte is a digit need a second look.
//
// The few characters GB18030 keeps in two bytes with another meaning than
// code page 936 get four-byte codes of their own just past GB18030's BMP
// range (from 84 31 A5 30), which GB18030 leaves unused.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <bit>
#include <cstdint>

constexpr bool IsGbkLeadByte(uchar b)
{
    return b >= 0x81 && b <= 0xFE;
}

// The second and fourth byte of a four-byte character.
constexpr bool IsGbkDigitByte(uchar b)
{
    return b >= 0x30 && b <= 0x39;
}

// Lossless: every Unicode scalar value comes back from FromGbk unchanged. An
// unpaired surrogate becomes U+FFFD.
QByteArray ToGbk(QStringView text);
// A character without a mapping becomes U+FFFD, one for each character.
QString FromGbk(QByteArrayView bytes);

// Bytes of the character that begins at byte at of text: 1, 2 or 4.
int GbkCharLength(QByteArrayView text, qsizetype at);

// Whether the four bytes of text make a character GB18030 itself defines
// (not one of this working form's own codes, nor an unassigned one).
bool IsGb18030FourByteChar(QByteArrayView text);

// Characters of a line; a four-byte character counts as one.
int32_t GbkCharCount(QByteArrayView line);

// The working-form bytes of one code point (U+FFFD for a surrogate or a
// value beyond U+10FFFF); out needs room for 4 bytes. Returns the end.
char* PutGbkCodePoint(char* out, char32_t codePoint);

// Finds the bytes of a GBK text that begin a double-byte character, 64 bytes
// at a time, without walking the text character by character. A byte
// outside the lead range always ends a character (it is a single byte or a
// trail byte), so every run of lead-range bytes begins a character, and
// within a run the bytes at even distance from its start are lead bytes.
// Words are fed in order, beginning at a character boundary.
class TGbkLeadBits
{
public:
    // Bit i set when byte i of the 64 bytes at p begins a double-byte character.
    uint64_t Next(const uchar* p);
    // The same for the last count (below 64) bytes at p.
    uint64_t NextTail(const uchar* p, qsizetype count);
    // The same for a word whose bytes in the lead range the caller has
    // found itself (bit i set when byte i lies in 0x81..0xFE).
    uint64_t NextFromRange(uint64_t range);
    // Lead bits of all the words so far.
    int64_t LeadCount() const { return FLeadCount; }
    // Bytes of the last word that lie in the lead range.
    uint64_t LastRange() const { return FLastRange; }

private:
    uint64_t FLastRange = 0;
    int64_t FLeadCount = 0;
    bool FRunGoesOn = false;
    bool FNextIsEven = false;
};

// Every converter into the working form writes at most this many bytes for
// each unit it is given (a stray byte becomes U+FFFD, four bytes), plus
// GbkSlack at the end of a call.
constexpr qsizetype GbkBytesPerUnit = 4;
constexpr qsizetype GbkSlack = 8;

// The lead bits of the last word of bits (the 64 bytes at p) whose next
// byte is a digit: the pairs that may be half of a four-byte character.
// available is the number of bytes from p on. Only pairs whose second byte
// lies outside the lead range are looked at, and in GB2312 text there are
// none, so the common word costs two operations.
inline uint64_t GbkDigitPairs(const uchar* p, qsizetype available, uint64_t leads, const TGbkLeadBits& bits)
{
    uint64_t candidates = leads & ~(bits.LastRange() >> 1);
    uint64_t pairs = 0;
    for (; candidates != 0; candidates &= candidates - 1) {
        const int i = std::countr_zero(candidates);
        if (i + 1 < available && IsGbkDigitByte(p[i + 1]))
            pairs |= uint64_t(1) << i;
    }
    return pairs;
}

// Encodes text that arrives in pieces, so a surrogate pair split between two
// pieces still becomes one character.
class TGbkEncoder
{
public:
    // Writes the working form of text at out, which must have room for
    // 4 * text.size() + GbkSlack bytes; returns the end of what was written.
    char* Encode(QStringView text, char* out);
    // Ends the text: a high surrogate still waiting for its pair becomes U+FFFD.
    char* Finish(char* out);
    // Unpaired surrogates met so far.
    int64_t InvalidCount() const { return FInvalid; }

private:
    char16_t FPendingHigh = 0;
    int64_t FInvalid = 0;
};

// Decodes UTF-8 straight into the working form, in pieces that may cut a
// sequence. Each ill-formed part (the longest start of a valid sequence, or a
// single byte) becomes one U+FFFD. It also validates: a book is UTF-8 when
// it has no ill-formed part (a sequence cut by the end of the file aside)
// and at least one multi-byte character.
class TUtf8ToGbk
{
public:
    // out must have room for 4 * bytes.size() + GbkSlack bytes; returns the end.
    char* Decode(QByteArrayView bytes, char* out);
    // Ends the text: a sequence left unfinished becomes U+FFFD.
    char* Finish(char* out);
    // Ill-formed parts so far, not counting one cut by the end.
    int64_t InvalidCount() const { return FInvalid; }
    bool SawMultiByte() const { return FMultiByte; }

private:
    void Reset();

    uint32_t FCodePoint = 0;
    int FNeeded = 0;
    int FSeen = 0;
    uchar FLower = 0x80;
    uchar FUpper = 0xBF;
    int64_t FInvalid = 0;
    bool FMultiByte = false;
};

// UTF-16 bytes of either byte order into the working form, in pieces that
// may cut a code unit or a surrogate pair. An odd last byte is U+FFFD.
class TUtf16ToGbk
{
public:
    explicit TUtf16ToGbk(bool bigEndian)
        : FBigEndian(bigEndian)
    {
    }
    char* Decode(QByteArrayView bytes, char* out);
    char* Finish(char* out);
    int64_t InvalidCount() const { return FEncoder.InvalidCount() + FOddBytes; }

private:
    bool FBigEndian;
    bool FHasOdd = false;
    uchar FOdd = 0;
    int64_t FOddBytes = 0;
    TGbkEncoder FEncoder;
};

// Whether a text taken as GBK bytes reads differently as GB18030, the
// superset: GB18030 gives some of code page 936's private-use pairs their
// standard characters (䜣, 䦆, 㳠...), has four-byte characters, and makes a
// stray 0x80 or 0xFF, or a lead byte before a byte no pair ends with, one
// U+FFFD instead of € or a private-use character or a swallowed line end.
// Text without any of these is the same bytes either way. A lead byte in the
// last place (a file cut short) counts for neither.
struct TGb18030Evidence {
    bool Differs = false;
    bool FourByte = false;
};
TGb18030Evidence FindGb18030Evidence(QByteArrayView text);

// A legacy encoding into the working form, in pieces that may cut a
// character: Big5 (code page 950 with the HKSCS pairs it lacks), GB18030
// (with its own meaning of the byte pairs where it differs from code page
// 936) or Windows-1252, one byte a character. Each invalid or unmapped
// sequence becomes one U+FFFD; an ASCII byte that cannot be the second byte
// of a pair is never swallowed.
class TLegacyToGbk
{
public:
    enum TKind { Big5, Gb18030, Windows1252 };
    explicit TLegacyToGbk(TKind kind);
    char* Decode(QByteArrayView bytes, char* out);
    char* Finish(char* out);
    int64_t InvalidCount() const { return FInvalid; }

private:
    // Decodes the character at p; returns the bytes used, or 0 when it needs
    // bytes that have not come yet (never when final).
    int Step(const uchar* p, qsizetype available, bool final, char*& out);
    int StepBig5(const uchar* p, qsizetype available, bool final, char*& out);
    int StepGb18030(const uchar* p, qsizetype available, bool final, char*& out);

    TKind FKind;
    const uint32_t* FPairs; // stored working form of each pair, 0 when invalid
    uchar FStash[8] = {};
    int FStashLength = 0;
    int64_t FInvalid = 0;
};
