#include "common/Gbk.h"

#include <QtEndian>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace
{

constexpr char16_t Replacement = 0xFFFD;
// In the encoding table: a surrogate, to be paired by the caller. No GBK
// character is stored this way (0xFF is no trail byte).
constexpr uint32_t SurrogateMark = 0xFFFF;
constexpr int LeadCount = 0xFE - 0x81 + 1;
// Four-byte codes are numbered from 81 30 81 30: GB18030 gives the BMP the
// numbers below FourBmpEnd and the planes above the BMP those from FourPlanes.
constexpr uint32_t FourBmpEnd = 39420;
constexpr uint32_t FourPlanes = 189000;

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The four bytes of a code number as they lie in memory, first byte lowest.
constexpr uint32_t FourBytesOf(uint32_t number)
{
    const uint32_t b0 = 0x81 + number / 12600;
    const uint32_t b1 = 0x30 + number / 1260 % 10;
    const uint32_t b2 = 0x81 + number / 10 % 126;
    const uint32_t b3 = 0x30 + number % 10;
    return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

constexpr uint32_t FourNumberOf(uchar b0, uchar b1, uchar b2, uchar b3)
{
    return ((uint32_t(b0 - 0x81) * 10 + (b1 - 0x30)) * 126 + (b2 - 0x81)) * 10 + (b3 - 0x30);
}

struct TConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using TConverter = std::unique_ptr<UConverter, TConverterCloser>;

TConverter OpenConverter(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    TConverter conv(ucnv_open(name, &status));
    if (U_FAILURE(status) || !conv)
        qFatal("ICU converter %s is missing", name);
    return conv;
}

// Decodes 1 to 4 bytes; U+FFFD unless ICU maps them to exactly one code point.
char32_t DecodeOne(UConverter* conv, const char* bytes, int length)
{
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(conv);
    const int32_t n = ucnv_toUChars(conv, out, 4, bytes, length, &status);
    if (U_FAILURE(status) || n < 1 || n > 2)
        return Replacement;
    if (n == 1)
        return IsHighSurrogate(out[0]) || IsLowSurrogate(out[0]) ? Replacement : out[0];
    if (!IsHighSurrogate(out[0]) || !IsLowSurrogate(out[1]))
        return Replacement;
    return 0x10000 + ((char32_t(out[0]) - 0xD800) << 10) + (out[1] - 0xDC00);
}

// Runs every BMP unit but the surrogates through conv at once; calls
// found(unit, first byte, length) for each unit that gave bytes.
void ForEachEncoded(UConverter* conv, auto&& found)
{
    // The offsets tell which unit produced each output byte, and skipped units produce none.
    std::vector<UChar> units;
    units.reserve(0x10000);
    for (uint32_t u = 0; u < 0x10000; ++u)
        if (!IsHighSurrogate(char16_t(u)) && !IsLowSurrogate(char16_t(u)))
            units.push_back(UChar(u));
    std::vector<char> bytes(units.size() * 4);
    std::vector<int32_t> offsets(bytes.size());
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
    char* out = bytes.data();
    const UChar* in = units.data();
    ucnv_fromUnicode(
        conv, &out, bytes.data() + bytes.size(), &in, units.data() + units.size(), offsets.data(), true, &status);
    if (U_FAILURE(status))
        qFatal("ICU table of %s: %s", ucnv_getName(conv, &status), u_errorName(status));
    const qsizetype n = out - bytes.data();
    for (qsizetype i = 0; i < n;) {
        const int32_t from = offsets[i];
        qsizetype j = i + 1;
        while (j < n && offsets[j] == from)
            ++j;
        found(char16_t(units[from]), reinterpret_cast<const uchar*>(bytes.data() + i), int(j - i));
        i = j;
    }
}

// The tables are read off ICU once, so every conversion afterwards is a
// lookup and no converter state is shared between threads.
struct TGbkTables {
    // UTF-16 unit -> its working-form bytes as they lie in memory, first
    // byte lowest: one byte (up to 0xFF), a pair (lead | trail << 8, so
    // above 0xFF) or four bytes (above 0xFFFFFF).
    std::vector<uint32_t> Encode = std::vector<uint32_t>(0x10000, 0);
    std::array<char16_t, 256> Single {};
    // [lead - 0x81][trail]
    std::vector<char16_t> Pair = std::vector<char16_t>(LeadCount * 256, Replacement);
    // Four-byte code number -> BMP unit, for the numbers below FourBmpEnd
    // and the private ones after them.
    std::vector<char16_t> FourBmp;

    TGbkTables()
    {
        TConverter cp936 = OpenConverter("windows-936-2000");
        BuildDecode(cp936.get());
        BuildEncode(cp936.get());
        TConverter gb18030 = OpenConverter("gb18030");
        BuildFourByte(gb18030.get());
    }

    void BuildDecode(UConverter* conv)
    {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        auto unit = [&](const char* bytes, int length) {
            const char32_t c = DecodeOne(conv, bytes, length);
            return c > 0xFFFF ? Replacement : char16_t(c);
        };
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            Single[b] = IsGbkLeadByte(uchar(b)) ? Replacement : unit(&c, 1);
        }
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0; trail < 256; ++trail) {
                const char pair[2] = { char(lead), char(trail) };
                Pair[(lead - 0x81) * 256 + trail] = unit(pair, 2);
            }
    }

    // Only mappings that decode back to their unit: the others go to four bytes.
    void BuildEncode(UConverter* conv)
    {
        ForEachEncoded(conv, [&](char16_t u, const uchar* b, int length) {
            if (length == 1 && !IsGbkLeadByte(b[0]) && Single[b[0]] == u)
                Encode[u] = b[0];
            else if (length == 2 && IsGbkLeadByte(b[0]) && Pair[(b[0] - 0x81) * 256 + b[1]] == u)
                Encode[u] = uint32_t(b[0] | b[1] << 8);
        });
        for (uint32_t u = 0xD800; u <= 0xDFFF; ++u)
            Encode[u] = SurrogateMark;
    }

    void BuildFourByte(UConverter* gb18030)
    {
        FourBmp.assign(FourBmpEnd, Replacement);
        std::vector<char16_t> twoByteOnly;
        ForEachEncoded(gb18030, [&](char16_t u, const uchar* b, int length) {
            if (length == 4) {
                const uint32_t number = FourNumberOf(b[0], b[1], b[2], b[3]);
                if (number < FourBmpEnd)
                    FourBmp[number] = u;
                if (Encode[u] == 0 && u != 0)
                    Encode[u] = FourBytesOf(number);
            } else if (Encode[u] == 0 && u != 0) {
                twoByteOnly.push_back(u);
            }
        });
        // GB18030 holds these in byte pairs that mean something else in code
        // page 936: they get numbers of their own, in code point order.
        for (char16_t u : twoByteOnly) {
            Encode[u] = FourBytesOf(uint32_t(FourBmp.size()));
            FourBmp.push_back(u);
        }
        for (uint32_t u = 1; u < 0x10000; ++u)
            if (Encode[u] == 0)
                qFatal("No working form for U+%04X", u);
    }
};

const TGbkTables& Tables()
{
    static const TGbkTables tables;
    return tables;
}

// GB18030's own meanings of the byte pairs and Big5's, as stored working
// forms ([lead - 0x81][trail], 0 for a pair without a mapping).
std::vector<uint32_t> LegacyPairs(const char* converterName, bool big5)
{
    TConverter conv = OpenConverter(converterName);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    std::vector<uint32_t> pairs(LeadCount * 256, 0);
    // One lead byte's pairs at a time in one call; the offsets tell which
    // pair each unit came from. A pair without a mapping gives the
    // substitution character, which no pair stands for. A line end after
    // each pair keeps a pair that a converter reads as two characters (an
    // unassigned lead, then its trail byte as ASCII) from shifting the rest.
    std::vector<char> bytes;
    std::vector<UChar> units(2048);
    std::vector<int32_t> offsets(units.size());
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        bytes.clear();
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F)
                bytes.insert(bytes.end(), { char(lead), char(trail), '\n' });
        status = U_ZERO_ERROR;
        ucnv_resetToUnicode(conv.get());
        UChar* out = units.data();
        const char* in = bytes.data();
        ucnv_toUnicode(conv.get(), &out, units.data() + units.size(), &in, bytes.data() + bytes.size(), offsets.data(),
            true, &status);
        if (U_FAILURE(status))
            qFatal("ICU table of %s: %s", converterName, u_errorName(status));
        const qsizetype n = out - units.data();
        for (qsizetype i = 0; i < n;) {
            const int32_t from = offsets[i];
            qsizetype j = i + 1;
            while (j < n && offsets[j] == from)
                ++j;
            // One code point, from a unit or a surrogate pair (HKSCS has
            // characters beyond the BMP).
            char32_t c = units[i];
            if (j - i == 2 && IsHighSurrogate(units[i]) && IsLowSurrogate(units[i + 1]))
                c = 0x10000 + ((char32_t(units[i]) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            else if (j - i != 1 || IsHighSurrogate(units[i]) || IsLowSurrogate(units[i]))
                c = Replacement;
            i = j;
            if (from % 3 != 0 || c == Replacement || c == 0x1A)
                continue;
            // Big5's user-defined areas have no agreed meaning; taken as
            // invalid, they also tell GBK text, which fills them, from Big5.
            if (big5 && ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000))
                continue;
            uint32_t stored = 0;
            PutGbkCodePoint(reinterpret_cast<char*>(&stored), c);
            pairs[(lead - 0x81) * 256 + uchar(bytes[size_t(from) + 1])] = qFromLittleEndian(stored);
        }
    }
    return pairs;
}

// Big5 as Big5 files are written: code page 950, and where it has no
// character (the rows C6A1 to C8FE that carry ① 々 kana and Cyrillic, and
// the Hong Kong rows), the character HKSCS gives the pair.
std::vector<uint32_t> Big5WithExtensions()
{
    std::vector<uint32_t> pairs = LegacyPairs("windows-950-2000", true);
    const std::vector<uint32_t> hkscs = LegacyPairs("ibm-1375_P100-2008", true);
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i] == 0)
            pairs[i] = hkscs[i];
    return pairs;
}

const std::vector<uint32_t>& Big5Pairs()
{
    static const std::vector<uint32_t> pairs = Big5WithExtensions();
    return pairs;
}

const std::vector<uint32_t>& Gb18030Pairs()
{
    static const std::vector<uint32_t> pairs = LegacyPairs("gb18030", false);
    return pairs;
}

// The stored working form of each Windows-1252 byte.
std::vector<uint32_t> Windows1252Singles()
{
    TConverter conv = OpenConverter("windows-1252");
    std::vector<uint32_t> singles(256, 0);
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        uint32_t stored = 0;
        PutGbkCodePoint(reinterpret_cast<char*>(&stored), DecodeOne(conv.get(), &c, 1));
        singles[size_t(b)] = qFromLittleEndian(stored);
    }
    return singles;
}

const std::vector<uint32_t>& Windows1252()
{
    static const std::vector<uint32_t> singles = Windows1252Singles();
    return singles;
}

// Writes the stored form of one character; out needs room for four bytes.
inline char* Put(char* out, uint32_t stored)
{
    const uint32_t bytes = qToLittleEndian(stored);
    std::memcpy(out, &bytes, 4);
    return out + (stored > 0xFFFFFF ? 4 : stored > 0xFF ? 2 : 1);
}

inline char* PutReplacement(char* out)
{
    return Put(out, Tables().Encode[Replacement]);
}

// The code point of a four-byte character, U+FFFD for a number without one.
char32_t FourByteCodePoint(uint32_t number, bool privateNumbers)
{
    const std::vector<char16_t>& bmp = Tables().FourBmp;
    if (number < (privateNumbers ? bmp.size() : FourBmpEnd))
        return bmp[number];
    if (number >= FourPlanes && number - FourPlanes < 0x100000)
        return 0x10000 + (number - FourPlanes);
    return Replacement;
}

constexpr uint64_t EvenBits = 0x5555555555555555ULL;

// std::popcount is a library call where the target lacks POPCNT.
int BitCount(uint64_t x)
{
#if defined(__POPCNT__) || !defined(__x86_64__)
    return std::popcount(x);
#else
    x -= (x >> 1) & EvenBits;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((x * 0x0101010101010101ULL) >> 56);
#endif
}

// Bit i set when byte i of the 64 at p lies in the lead byte range.
uint64_t LeadRange(const uchar* p)
{
#if defined(__SSE2__)
    // As signed bytes the range 0x81..0xFE is -127..-2.
    const __m128i below = _mm_set1_epi8(char(0x80));
    const __m128i above = _mm_set1_epi8(char(0xFF));
    auto mask = [&](int k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + k);
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above)))));
    };
    return mask(0) | mask(1) << 16 | mask(2) << 32 | mask(3) << 48;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        mask |= uint64_t(IsGbkLeadByte(p[i])) << i;
    return mask;
#endif
}

} // namespace

uint64_t TGbkLeadBits::NextFromRange(uint64_t range)
{
    FLastRange = range;
    // Words of double-byte text only, or of single bytes only, are the
    // common case and need no run arithmetic.
    if (range == ~uint64_t(0)) {
        const bool evenStart = !FRunGoesOn || FNextIsEven;
        FRunGoesOn = true;
        FNextIsEven = evenStart;
        FLeadCount += 32;
        return evenStart ? EvenBits : ~EvenBits;
    }
    if (range == 0) {
        FRunGoesOn = false;
        return 0;
    }
    uint64_t starts = range & ~(range << 1);
    if (FRunGoesOn)
        starts &= ~uint64_t(1);
    uint64_t evenStarts = starts & EvenBits;
    // A run carried over from the last word counts from where it began.
    if (FRunGoesOn && FNextIsEven)
        evenStarts |= range & 1;
    // Adding a run's start bit clears the whole run: those are the runs that
    // begin on an even bit.
    const uint64_t evenRuns = range & ~(range + evenStarts);
    const uint64_t leads = (evenRuns & EvenBits) | (range & ~evenRuns & ~EvenBits);
    FRunGoesOn = range >> 63;
    FNextIsEven = !(leads >> 63);
    FLeadCount += BitCount(leads);
    return leads;
}

uint64_t TGbkLeadBits::Next(const uchar* p)
{
    return NextFromRange(LeadRange(p));
}

uint64_t TGbkLeadBits::NextTail(const uchar* p, qsizetype count)
{
    uchar tail[64] = {};
    std::memcpy(tail, p, size_t(count));
    return NextFromRange(LeadRange(tail));
}

int GbkCharLength(QByteArrayView text, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(text.data()) + at;
    const qsizetype left = text.size() - at;
    if (left < 2 || !IsGbkLeadByte(p[0]))
        return 1;
    if (left >= 4 && IsGbkDigitByte(p[1]) && IsGbkLeadByte(p[2]) && IsGbkDigitByte(p[3]))
        return 4;
    return 2;
}

bool IsGb18030FourByteChar(QByteArrayView text)
{
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    if (text.size() != 4 || !IsGbkLeadByte(p[0]) || !IsGbkDigitByte(p[1]) || !IsGbkLeadByte(p[2])
        || !IsGbkDigitByte(p[3]))
        return false;
    return FourByteCodePoint(FourNumberOf(p[0], p[1], p[2], p[3]), false) != Replacement;
}

int32_t GbkCharCount(QByteArrayView line)
{
    const auto* p = reinterpret_cast<const uchar*>(line.data());
    const qsizetype length = line.size();
    if (length == 0)
        return 0;
    TGbkLeadBits bits;
    uint64_t leads = 0;
    uint64_t digitPairs = 0;
    qsizetype at = 0;
    for (; at + 64 <= length; at += 64) {
        leads = bits.Next(p + at);
        digitPairs |= GbkDigitPairs(p + at, length - at, leads, bits);
    }
    if (at < length) {
        leads = bits.NextTail(p + at, length - at);
        digitPairs |= GbkDigitPairs(p + at, length - at, leads, bits);
    }
    if (digitPairs != 0) {
        // Four-byte characters, or pairs that only look like their halves.
        int32_t count = 0;
        for (qsizetype i = 0; i < length; i += GbkCharLength(line, i))
            ++count;
        return count;
    }
    // A lead byte in the last place has no trail byte: a character by itself.
    const int64_t lonely = leads >> ((length - 1) & 63) & 1;
    return int32_t(length - (bits.LeadCount() - lonely));
}

char* PutGbkCodePoint(char* out, char32_t codePoint)
{
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return PutReplacement(out);
    if (codePoint < 0x10000)
        return Put(out, Tables().Encode[codePoint]);
    return Put(out, FourBytesOf(FourPlanes + (codePoint - 0x10000)));
}

char* TGbkEncoder::Encode(QStringView text, char* out)
{
    const uint32_t* table = Tables().Encode.data();
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    if (FPendingHigh != 0 && p < end) {
        if (IsLowSurrogate(*p)) {
            out = Put(out, FourBytesOf(FourPlanes + ((char32_t(FPendingHigh) - 0xD800) << 10) + (*p - 0xDC00)));
            ++p;
        } else {
            out = PutReplacement(out);
            ++FInvalid;
        }
        FPendingHigh = 0;
    }
    while (p < end) {
        // Four units at a time while none is a surrogate: the bulk of every book.
        while (end - p >= 4) {
            const uint32_t s0 = table[p[0]];
            const uint32_t s1 = table[p[1]];
            const uint32_t s2 = table[p[2]];
            const uint32_t s3 = table[p[3]];
            if (s0 == SurrogateMark || s1 == SurrogateMark || s2 == SurrogateMark || s3 == SurrogateMark)
                break;
            out = Put(Put(Put(Put(out, s0), s1), s2), s3);
            p += 4;
        }
        if (p == end)
            break;
        const char16_t u = *p++;
        const uint32_t stored = table[u];
        if (stored != SurrogateMark) {
            out = Put(out, stored);
            continue;
        }
        if (IsHighSurrogate(u) && p == end) {
            FPendingHigh = u;
            break;
        }
        if (IsHighSurrogate(u) && IsLowSurrogate(*p)) {
            out = Put(out, FourBytesOf(FourPlanes + ((char32_t(u) - 0xD800) << 10) + (*p - 0xDC00)));
            ++p;
            continue;
        }
        out = PutReplacement(out);
        ++FInvalid;
    }
    return out;
}

char* TGbkEncoder::Finish(char* out)
{
    if (FPendingHigh != 0) {
        out = PutReplacement(out);
        ++FInvalid;
    }
    FPendingHigh = 0;
    return out;
}

char* TUtf8ToGbk::Decode(QByteArrayView bytes, char* out)
{
    const uint32_t* table = Tables().Encode.data();
    const uint32_t replacement = table[Replacement];
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = p + bytes.size();
    // The state lives in locals: every byte written through out could
    // otherwise be a write to it, as far as the compiler knows.
    uint32_t codePoint = FCodePoint;
    int needed = FNeeded;
    int seen = FSeen;
    uchar lower = FLower;
    uchar upper = FUpper;
    int64_t invalid = FInvalid;
    bool multiByte = FMultiByte;
    auto putChar = [&](uint32_t c) {
        out = c > 0xFFFF ? Put(out, FourBytesOf(FourPlanes + (c - 0x10000))) : Put(out, table[c]);
    };
    while (p < end) {
        // Whole characters first: ASCII, and the three-byte form of all CJK text.
        while (needed == 0 && end - p >= 4) {
            const uint32_t w = qFromLittleEndian<uint32_t>(p);
            if ((w & 0x80) == 0) {
                *out++ = char(w);
                ++p;
                continue;
            }
            // 1110xxxx 10xxxxxx 10xxxxxx
            if ((w & 0xC0C0F0) != 0x8080E0)
                break;
            const uint32_t c = (w & 0x0F) << 12 | (w & 0x3F00) >> 2 | (w & 0x3F0000) >> 16;
            // Overlong forms and surrogates are ill-formed.
            if (c < 0x800 || (c & 0xF800) == 0xD800)
                break;
            out = Put(out, table[c]);
            multiByte = true;
            p += 3;
        }
        if (p == end)
            break;
        const uchar b = *p;
        if (needed == 0) {
            ++p;
            if (b < 0x80) {
                *out++ = char(b);
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                codePoint = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                lower = b == 0xE0 ? 0xA0 : 0x80;
                upper = b == 0xED ? 0x9F : 0xBF;
                needed = 2;
                codePoint = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                lower = b == 0xF0 ? 0x90 : 0x80;
                upper = b == 0xF4 ? 0x8F : 0xBF;
                needed = 3;
                codePoint = b & 0x07;
            } else {
                out = Put(out, replacement);
                ++invalid;
            }
            continue;
        }
        const bool fits = b >= lower && b <= upper;
        lower = 0x80;
        upper = 0xBF;
        if (!fits) {
            // The sequence broke off: one replacement for it, and b starts afresh.
            needed = 0;
            seen = 0;
            out = Put(out, replacement);
            ++invalid;
            continue;
        }
        ++p;
        codePoint = codePoint << 6 | (b & 0x3F);
        if (++seen == needed) {
            putChar(codePoint);
            multiByte = true;
            needed = 0;
            seen = 0;
        }
    }
    FCodePoint = codePoint;
    FNeeded = needed;
    FSeen = seen;
    FLower = lower;
    FUpper = upper;
    FInvalid = invalid;
    FMultiByte = multiByte;
    return out;
}

char* TUtf8ToGbk::Finish(char* out)
{
    // A file cut in the middle of its last character is still UTF-8.
    if (FNeeded != 0)
        out = PutReplacement(out);
    Reset();
    return out;
}

void TUtf8ToGbk::Reset()
{
    FCodePoint = 0;
    FNeeded = 0;
    FSeen = 0;
    FLower = 0x80;
    FUpper = 0xBF;
}

char* TUtf16ToGbk::Decode(QByteArrayView bytes, char* out)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* end = p + bytes.size();
    auto unitOf = [&](uchar first, uchar second) {
        return FBigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    };
    char16_t units[4096];
    int count = 0;
    if (FHasOdd && p < end) {
        units[count++] = unitOf(FOdd, *p++);
        FHasOdd = false;
    }
    while (end - p >= 2) {
        // Copied out, since the bytes need not lie on an even address.
        const qsizetype n = std::min<qsizetype>((end - p) / 2, qsizetype(std::size(units)) - count);
        if (FBigEndian == (Q_BYTE_ORDER == Q_BIG_ENDIAN)) {
            std::memcpy(units + count, p, size_t(n) * 2);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                units[count + i] = unitOf(p[2 * i], p[2 * i + 1]);
        }
        p += 2 * n;
        out = FEncoder.Encode(QStringView(units, count + n), out);
        count = 0;
    }
    if (count > 0)
        out = FEncoder.Encode(QStringView(units, count), out);
    if (p < end) {
        FOdd = *p;
        FHasOdd = true;
    }
    return out;
}

char* TUtf16ToGbk::Finish(char* out)
{
    out = FEncoder.Finish(out);
    if (FHasOdd) {
        out = PutReplacement(out);
        ++FOddBytes;
        FHasOdd = false;
    }
    return out;
}

namespace
{

const uint32_t* TableOf(TLegacyToGbk::TKind kind)
{
    switch (kind) {
    case TLegacyToGbk::Big5:
        return Big5Pairs().data();
    case TLegacyToGbk::Gb18030:
        return Gb18030Pairs().data();
    case TLegacyToGbk::Windows1252:
        break;
    }
    return Windows1252().data();
}

} // namespace

TLegacyToGbk::TLegacyToGbk(TKind kind)
    : FKind(kind)
    , FPairs(TableOf(kind))
{
}

int TLegacyToGbk::StepBig5(const uchar* p, qsizetype available, bool final, char*& out)
{
    const uchar b = p[0];
    if (b < 0x80) {
        *out++ = char(b);
        return 1;
    }
    if (!IsGbkLeadByte(b)) {
        out = PutReplacement(out);
        ++FInvalid;
        return 1;
    }
    if (available < 2) {
        if (!final)
            return 0;
        out = PutReplacement(out);
        ++FInvalid;
        return 1;
    }
    const uint32_t stored = FPairs[(b - 0x81) * 256 + p[1]];
    if (stored != 0) {
        out = Put(out, stored);
        return 2;
    }
    out = PutReplacement(out);
    ++FInvalid;
    return p[1] < 0x80 ? 1 : 2;
}

int TLegacyToGbk::StepGb18030(const uchar* p, qsizetype available, bool final, char*& out)
{
    const uchar b = p[0];
    if (b < 0x80) {
        *out++ = char(b);
        return 1;
    }
    auto invalid = [&](int used) {
        out = PutReplacement(out);
        ++FInvalid;
        return used;
    };
    if (!IsGbkLeadByte(b))
        return invalid(1);
    if (available < 2)
        return final ? invalid(1) : 0;
    if (IsGbkDigitByte(p[1])) {
        if (available < 4 && !final)
            return 0;
        if (available < 4 || !IsGbkLeadByte(p[2]) || !IsGbkDigitByte(p[3]))
            return invalid(1);
        const char32_t c = FourByteCodePoint(FourNumberOf(p[0], p[1], p[2], p[3]), false);
        if (c == Replacement)
            return invalid(4);
        out = PutGbkCodePoint(out, c);
        return 4;
    }
    const uint32_t stored = FPairs[(b - 0x81) * 256 + p[1]];
    if (stored != 0) {
        out = Put(out, stored);
        return 2;
    }
    return invalid(p[1] < 0x80 ? 1 : 2);
}

int TLegacyToGbk::Step(const uchar* p, qsizetype available, bool final, char*& out)
{
    return FKind == Big5 ? StepBig5(p, available, final, out) : StepGb18030(p, available, final, out);
}

char* TLegacyToGbk::Decode(QByteArrayView bytes, char* out)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = p + bytes.size();
    if (FKind == Windows1252) {
        for (; p < end; ++p) {
            const uint32_t stored = FPairs[*p];
            FInvalid += stored == Tables().Encode[Replacement];
            out = Put(out, stored);
        }
        return out;
    }
    // A character cut by the last piece: finished with the first bytes of this one.
    while (FStashLength > 0 && p < end) {
        const int taken = int(std::min<qsizetype>(end - p, 4));
        std::memcpy(FStash + FStashLength, p, size_t(taken));
        const int used = Step(FStash, FStashLength + taken, false, out);
        if (used == 0) {
            FStashLength += taken;
            return out;
        }
        if (used >= FStashLength) {
            p += used - FStashLength;
            FStashLength = 0;
        } else {
            std::memmove(FStash, FStash + used, size_t(FStashLength - used));
            FStashLength -= used;
        }
    }
    while (p < end) {
        // Runs of ASCII, the bulk between the characters of a line end.
        if (*p < 0x80) {
            *out++ = char(*p++);
            continue;
        }
        // The common case of both encodings, a mapped pair, without the general step.
        if (end - p >= 2 && IsGbkLeadByte(p[0]) && p[1] >= 0x40) {
            const uint32_t stored = FPairs[(p[0] - 0x81) * 256 + p[1]];
            if (stored != 0) {
                out = Put(out, stored);
                p += 2;
                continue;
            }
        }
        const int used = Step(p, end - p, false, out);
        if (used == 0) {
            FStashLength = int(end - p);
            std::memcpy(FStash, p, size_t(FStashLength));
            break;
        }
        p += used;
    }
    return out;
}

char* TLegacyToGbk::Finish(char* out)
{
    int at = 0;
    while (at < FStashLength)
        at += Step(FStash + at, FStashLength - at, true, out);
    FStashLength = 0;
    return out;
}

QByteArray ToGbk(QStringView text)
{
    QByteArray result(GbkBytesPerUnit * text.size() + GbkSlack, Qt::Uninitialized);
    TGbkEncoder encoder;
    char* end = encoder.Finish(encoder.Encode(text, result.data()));
    result.truncate(end - result.constData());
    return result;
}

QString FromGbk(QByteArrayView bytes)
{
    const TGbkTables& tables = Tables();
    QString result(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    char16_t* const begin = out;
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = p + bytes.size();
    while (p < end) {
        const uchar b = *p++;
        if (!IsGbkLeadByte(b)) {
            *out++ = tables.Single[b];
        } else if (p == end) {
            *out++ = Replacement;
        } else if (IsGbkDigitByte(p[0]) && end - p >= 3 && IsGbkLeadByte(p[1]) && IsGbkDigitByte(p[2])) {
            const char32_t c = FourByteCodePoint(FourNumberOf(b, p[0], p[1], p[2]), true);
            p += 3;
            if (c > 0xFFFF) {
                *out++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
                *out++ = char16_t(0xDC00 + (c & 0x3FF));
            } else {
                *out++ = char16_t(c);
            }
        } else {
            *out++ = tables.Pair[(b - 0x81) * 256 + *p++];
        }
    }
    result.truncate(out - begin);
    return result;
}

namespace
{

// Bits of the 64 bytes at p (bit i for byte i) that may make GB18030 read a
// GBK text differently, and the lead byte range that tells lead bytes from
// trail bytes.
struct TEvidenceMasks {
    uint64_t Range = 0; // 0x81 to 0xFE
    uint64_t High = 0; // 0x80 (right as a trail byte only) and 0xFF (right nowhere)
    uint64_t BadTrail = 0; // below 0x40 (digits: four-byte characters), 0x7F
    uint64_t RowLead = 0; // A2, A8, A9, FE: the rows GB18030 gives other characters
};

#if defined(__SSE2__)
TEvidenceMasks EvidenceMasks(const uchar* p)
{
    TEvidenceMasks masks;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + k);
        const int shift = 16 * k;
        // As signed bytes the lead range 0x81..0xFE is -127..-2.
        const __m128i range
            = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(0x80))), _mm_cmpgt_epi8(_mm_set1_epi8(char(0xFF)), v));
        const __m128i high
            = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(0x80))), _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xFF))));
        const __m128i bad = _mm_or_si128(
            _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x3F)), v), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
        const __m128i row
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xA2))),
                               _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(char(0xA9)))),
                _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xFE))));
        masks.Range |= uint64_t(uint32_t(_mm_movemask_epi8(range))) << shift;
        masks.High |= uint64_t(uint32_t(_mm_movemask_epi8(high))) << shift;
        masks.BadTrail |= uint64_t(uint32_t(_mm_movemask_epi8(bad))) << shift;
        masks.RowLead |= uint64_t(uint32_t(_mm_movemask_epi8(row))) << shift;
    }
    return masks;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define QUILL_HAS_AVX2_PATH 1
// The same steps as EvidenceMasks, 32 bytes at a time.
__attribute__((target("avx2"))) TEvidenceMasks EvidenceMasksAvx2(const uchar* p)
{
    TEvidenceMasks masks;
    for (int k = 0; k < 2; ++k) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p) + k);
        const int shift = 32 * k;
        const __m256i range = _mm256_and_si256(
            _mm256_cmpgt_epi8(v, _mm256_set1_epi8(char(0x80))), _mm256_cmpgt_epi8(_mm256_set1_epi8(char(0xFF)), v));
        const __m256i high = _mm256_or_si256(
            _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(0x80))), _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(0xFF))));
        const __m256i bad = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(0x3F)), v),
            _mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7F)));
        const __m256i row = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(0xA2))),
                _mm256_cmpeq_epi8(_mm256_or_si256(v, _mm256_set1_epi8(1)), _mm256_set1_epi8(char(0xA9)))),
            _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(0xFE))));
        masks.Range |= uint64_t(uint32_t(_mm256_movemask_epi8(range))) << shift;
        masks.High |= uint64_t(uint32_t(_mm256_movemask_epi8(high))) << shift;
        masks.BadTrail |= uint64_t(uint32_t(_mm256_movemask_epi8(bad))) << shift;
        masks.RowLead |= uint64_t(uint32_t(_mm256_movemask_epi8(row))) << shift;
    }
    return masks;
}
#endif
#else
TEvidenceMasks EvidenceMasks(const uchar* p)
{
    TEvidenceMasks masks;
    for (int i = 0; i < 64; ++i) {
        const uchar b = p[i];
        const uint64_t bit = uint64_t(1) << i;
        masks.Range |= IsGbkLeadByte(b) ? bit : 0;
        masks.High |= b == 0x80 || b == 0xFF ? bit : 0;
        masks.BadTrail |= b < 0x40 || b == 0x7F ? bit : 0;
        masks.RowLead |= b == 0xA2 || b == 0xA8 || b == 0xA9 || b == 0xFE ? bit : 0;
    }
    return masks;
}
#endif

// The scan over a whole book runs at every open of a GBK book: with AVX2 where
// the processor has it.
using TEvidenceMasker = TEvidenceMasks (*)(const uchar*);
TEvidenceMasker EvidenceMasker()
{
#if defined(QUILL_HAS_AVX2_PATH)
    if (__builtin_cpu_supports("avx2"))
        return EvidenceMasksAvx2;
#endif
    return EvidenceMasks;
}

} // namespace

TGb18030Evidence FindGb18030Evidence(QByteArrayView text)
{
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const qsizetype length = text.size();
    const uint32_t* pairs = Gb18030Pairs().data();
    static const TEvidenceMasker masker = EvidenceMasker();
    TGb18030Evidence evidence;
    TGbkLeadBits bits;
    uint64_t carry = 0; // the trail of a pair that began in the last word
    for (qsizetype at = 0; at < length && !(evidence.Differs && evidence.FourByte); at += 64) {
        const qsizetype count = std::min<qsizetype>(64, length - at);
        uchar tail[64];
        const uchar* w = p + at;
        if (count < 64) {
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, w, size_t(count));
            w = tail;
        }
        const uint64_t valid = count == 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
        const TEvidenceMasks masks = masker(w);
        const uint64_t leads = bits.NextFromRange(masks.Range) & valid;
        const uint64_t trails = (leads << 1 | carry) & valid;
        carry = leads >> 63;
        uint64_t look = (masks.High | (masks.BadTrail & trails) | (masks.RowLead & leads)) & valid;
        for (; look != 0; look &= look - 1) {
            const int bit = std::countr_zero(look);
            const qsizetype i = at + bit;
            const uchar b = p[i];
            if (b == 0x80 && (trails >> bit & 1))
                continue; // a trail byte like any other
            if (!IsGbkLeadByte(b)) {
                // A trail byte of a pair begun at i - 1, or 0x80 or 0xFF by itself.
                if (IsGbkDigitByte(b) && i >= 1) {
                    const bool first = i + 2 < length && IsGbkLeadByte(p[i + 1]) && IsGbkDigitByte(p[i + 2]);
                    const qsizetype from = first ? i - 1 : i - 3;
                    if (from >= 0 && IsGb18030FourByteChar(text.sliced(from, 4))) {
                        evidence.FourByte = true;
                        continue;
                    }
                }
                evidence.Differs = true;
                continue;
            }
            // A lead byte of one of the rows: its pair, unless it stands last.
            if (i + 1 >= length)
                continue;
            const uchar trail = p[i + 1];
            if (IsGbkDigitByte(trail))
                continue; // judged at the trail byte
            if (pairs[(b - 0x81) * 256 + trail] != (uint32_t(b) | uint32_t(trail) << 8))
                evidence.Differs = true;
        }
    }
    return evidence;
}
