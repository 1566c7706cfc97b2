#include "common/EncodingDetect.h"

#include "common/CommonHan.h"
#include "common/Gbk.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <vector>

namespace
{

// What one character costs a reading, roughly the negative log of how
// often books hold such a character.
constexpr int64_t TextCost = 2;
constexpr int64_t CommonCost = 3;
constexpr int64_t OtherCost = 8;
constexpr int64_t RareCost = 12;
constexpr int64_t WrongCost = 20;

// A part that begins inside a character is read from just after its first
// byte below 0x30, which in every candidate but UTF-16 ends a character.
constexpr qsizetype ResyncReach = 512;

int64_t CharCost(char32_t c)
{
    if (c < 0x80) {
        if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t' || c == '\f')
            return TextCost;
        return WrongCost;
    }
    if (c >= 0x4E00 && c <= 0x9FFF)
        return IsCommonHan(c) ? CommonCost : OtherCost;
    // CJK and full-width punctuation, dashes, quotes and the ellipsis.
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0x2010 && c <= 0x2027) || c == 0xB7)
        return CommonCost;
    if (c == 0xFFFD || (c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF))
        return WrongCost;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse
        || category == QChar::Other_Surrogate || category == QChar::Other_Control)
        return WrongCost;
    // Extension A and beyond, compatibility ideographs, Hangul: what
    // misread bytes fall on far more often than books do.
    if ((c >= 0x3400 && c <= 0x4DBF) || c >= 0x20000 || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xAC00 && c <= 0xD7A3))
        return RareCost;
    return OtherCost;
}

struct TReading {
    TDetectedEncoding Encoding;
    int64_t Cost = 0;
    int64_t Chars = 0;
    int64_t Wrong = 0; // characters no text holds
    int64_t MultiByte = 0; // characters above U+007F, not counting U+FFFD
    int64_t Invalid = 0; // U+FFFD
    bool NulUnit = false; // U+0000, which no text holds
};

void Weigh(const QString& text, TReading& reading)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        const int64_t cost = CharCost(c);
        reading.Cost += cost;
        ++reading.Chars;
        reading.Wrong += cost == WrongCost;
        if (c == 0xFFFD)
            ++reading.Invalid;
        else if (c >= 0x80)
            ++reading.MultiByte;
        else if (c == 0)
            reading.NulUnit = true;
    }
}

// The working form of part in one encoding, without finishing: a character
// cut by the end of the part is no fault of the text.
QByteArray DecodePart(TDetectedEncoding encoding, QByteArrayView part)
{
    QByteArray out(GbkBytesPerUnit * part.size() + GbkSlack, Qt::Uninitialized);
    char* end = out.data();
    switch (encoding) {
    case TDetectedEncoding::Utf8: {
        TUtf8ToGbk decoder;
        end = decoder.Decode(part, out.data());
        break;
    }
    case TDetectedEncoding::Utf16Le:
    case TDetectedEncoding::Utf16Be: {
        TUtf16ToGbk decoder(encoding == TDetectedEncoding::Utf16Be);
        end = decoder.Decode(part, out.data());
        break;
    }
    case TDetectedEncoding::Big5: {
        TLegacyToGbk decoder(TLegacyToGbk::Big5);
        end = decoder.Decode(part, out.data());
        break;
    }
    case TDetectedEncoding::Gbk:
    case TDetectedEncoding::Gb18030: {
        TLegacyToGbk decoder(TLegacyToGbk::Gb18030);
        end = decoder.Decode(part, out.data());
        break;
    }
    }
    out.truncate(end - out.constData());
    return out;
}

// Where a part that may begin inside a character is read from.
qsizetype ResyncPoint(QByteArrayView part)
{
    const qsizetype reach = std::min(part.size(), ResyncReach);
    for (qsizetype i = 0; i < reach; ++i)
        if (uchar(part[i]) < 0x30)
            return i + 1;
    return 0;
}

bool HasGb18030FourByteChar(QByteArrayView part)
{
    for (qsizetype i = 0; i < part.size();) {
        const int length = GbkCharLength(part, i);
        if (length == 4 && IsGb18030FourByteChar(part.sliced(i, 4)))
            return true;
        i += length;
    }
    return false;
}

} // namespace

TDetectedEncoding DetectEncoding(QByteArrayView head, std::span<const QByteArrayView> inner, bool mayBeUtf8)
{
    // Every part as each candidate reads it: UTF-16 from an even offset,
    // the others from a character boundary.
    struct TPart {
        QByteArrayView Bytes;
        QByteArrayView Wide;
    };
    std::vector<TPart> parts;
    // NUL bytes at even and at odd offsets of the file.
    std::array<int64_t, 2> nuls {};
    auto add = [&](QByteArrayView bytes, qsizetype from) {
        const qsizetype wideFrom = std::min(bytes.size(), from + (from & 1));
        parts.push_back({ bytes.sliced(from), bytes.sliced(wideFrom) });
        for (qsizetype i = 0; i < bytes.size(); ++i)
            nuls[i & 1] += bytes[i] == '\0';
    };
    if (!head.isEmpty())
        add(head, 0);
    for (QByteArrayView part : inner)
        if (!part.isEmpty())
            add(part, ResyncPoint(part));

    std::array<TReading, 5> readings { { { TDetectedEncoding::Gbk }, { TDetectedEncoding::Big5 },
        { TDetectedEncoding::Utf8 }, { TDetectedEncoding::Utf16Le }, { TDetectedEncoding::Utf16Be } } };
    bool fourByte = false;
    for (TReading& reading : readings) {
        const bool wide
            = reading.Encoding == TDetectedEncoding::Utf16Le || reading.Encoding == TDetectedEncoding::Utf16Be;
        if (reading.Encoding == TDetectedEncoding::Utf8 && !mayBeUtf8)
            continue;
        for (const TPart& part : parts)
            Weigh(FromGbk(DecodePart(reading.Encoding, wide ? part.Wide : part.Bytes)), reading);
        if (reading.Encoding == TDetectedEncoding::Gbk)
            for (const TPart& part : parts)
                fourByte = fourByte || HasGb18030FourByteChar(part.Bytes);
    }
    const TReading& gbk = readings[0];
    const TReading& utf8 = readings[2];
    const auto gbkFamily = fourByte ? TDetectedEncoding::Gb18030 : TDetectedEncoding::Gbk;
    if (mayBeUtf8 && utf8.MultiByte > 0 && utf8.Invalid == 0)
        return TDetectedEncoding::Utf8;
    const TReading* best = &gbk;
    for (const TReading& reading : readings) {
        if (&reading == &gbk || reading.Cost == 0)
            continue;
        if (reading.Encoding == TDetectedEncoding::Utf8 && reading.MultiByte == 0)
            continue;
        const bool wide
            = reading.Encoding == TDetectedEncoding::Utf16Le || reading.Encoding == TDetectedEncoding::Utf16Be;
        if (wide && reading.NulUnit)
            continue;
        // Big5 and GBK text read in the other encoding both give Han
        // characters; Big5 must be clearly better. So must UTF-16 unless NUL
        // bytes fall plainly on the high byte of its units, as in all but
        // the shortest UTF-16 text (ASCII, line ends, 一, the ideographic
        // space).
        const int64_t high = nuls[reading.Encoding == TDetectedEncoding::Utf16Le ? 1 : 0];
        const int64_t low = nuls[reading.Encoding == TDetectedEncoding::Utf16Le ? 0 : 1];
        const bool plainlyWide = high >= 2 && low * 4 <= high;
        int64_t margin = 0;
        if (reading.Encoding == TDetectedEncoding::Big5 || (wide && !plainlyWide))
            margin = best->Cost / 16 + 8;
        if (reading.Cost + margin < best->Cost)
            best = &reading;
    }
    // Bytes that read as controls, private-use and unassigned characters
    // even in the best encoding are no text at all.
    if (best->Wrong * 8 > best->Chars)
        return TDetectedEncoding::Bytes;
    return best == &gbk ? gbkFamily : best->Encoding;
}

int64_t AllowedUtf8Faults(int64_t bytes)
{
    return 16 + bytes / 1024;
}
