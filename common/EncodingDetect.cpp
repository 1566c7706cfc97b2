#include "common/EncodingDetect.h"

#include "common/Gbk.h"

#include <unicode/ucsdet.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// ICU's detector reads this much; more only costs time.
constexpr qsizetype DetectorBytes = 32 * 1024;
// Below this many double-byte characters the evidence counts as weak.
constexpr int64_t LeastPairs = 24;
// Confidences of ICU's detector, 0 to 100.
constexpr int32_t LeastBig5Confidence = 50;
constexpr int32_t Big5Margin = 20;

struct TDetectorCloser {
    void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
};

// The confidence ICU gives each of Big5 and GB18030.
void IcuConfidences(QByteArrayView sample, int32_t& big5, int32_t& gb18030)
{
    big5 = 0;
    gb18030 = 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, TDetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status))
        return;
    ucsdet_setText(detector.get(), sample.data(), int32_t(std::min(sample.size(), DetectorBytes)), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status))
        return;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode s = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &s);
        const int32_t confidence = ucsdet_getConfidence(matches[i], &s);
        if (U_FAILURE(s) || !name)
            continue;
        if (std::strcmp(name, "Big5") == 0)
            big5 = std::max(big5, confidence);
        else if (std::strcmp(name, "GB18030") == 0)
            gb18030 = std::max(gb18030, confidence);
    }
}

bool HasGb18030FourByteChar(QByteArrayView sample)
{
    for (qsizetype i = 0; i < sample.size();) {
        const int length = GbkCharLength(sample, i);
        if (length == 4 && IsGb18030FourByteChar(sample.sliced(i, 4)))
            return true;
        i += length;
    }
    return false;
}

} // namespace

void TUtf8Validator::Feed(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    const int64_t base = FFed;
    FFed += n;
    if (FInvalid)
        return;
    qsizetype i = 0;
    while (i < n) {
        if (FNeeded == 0) {
            // ASCII eight bytes at a time.
            while (i + 8 <= n) {
                uint64_t w;
                std::memcpy(&w, p + i, 8);
                if (w & 0x8080808080808080ULL)
                    break;
                i += 8;
            }
            if (i == n)
                break;
            const uchar b = p[i++];
            if (b < 0x80)
                continue;
            if (FFirstNonAscii < 0)
                FFirstNonAscii = base + i - 1;
            if (b >= 0xC2 && b <= 0xDF) {
                FNeeded = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                FLower = b == 0xE0 ? 0xA0 : 0x80;
                FUpper = b == 0xED ? 0x9F : 0xBF;
                FNeeded = 2;
            } else if (b >= 0xF0 && b <= 0xF4) {
                FLower = b == 0xF0 ? 0x90 : 0x80;
                FUpper = b == 0xF4 ? 0x8F : 0xBF;
                FNeeded = 3;
            } else {
                FInvalid = true;
                return;
            }
            continue;
        }
        const uchar b = p[i++];
        if (b < FLower || b > FUpper) {
            FInvalid = true;
            return;
        }
        FLower = 0x80;
        FUpper = 0xBF;
        if (--FNeeded == 0)
            FMultiByte = true;
    }
}

TUtf16Order UnmarkedUtf16Order(QByteArrayView sample)
{
    const auto* p = reinterpret_cast<const uchar*>(sample.data());
    const qsizetype units = sample.size() / 2;
    int64_t even = 0;
    int64_t odd = 0;
    for (qsizetype i = 0; i < units; ++i) {
        even += p[2 * i] == 0;
        odd += p[2 * i + 1] == 0;
    }
    auto plainly = [&](int64_t many, int64_t few) { return many >= 2 && many >= units / 1024 && few * 4 <= many; };
    TUtf16Order order = TUtf16Order::None;
    if (plainly(odd, even))
        order = TUtf16Order::LittleEndian;
    else if (plainly(even, odd))
        order = TUtf16Order::BigEndian;
    if (order == TUtf16Order::None)
        return order;
    const bool big = order == TUtf16Order::BigEndian;
    bool highPending = false;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = big ? char16_t(p[2 * i] << 8 | p[2 * i + 1]) : char16_t(p[2 * i + 1] << 8 | p[2 * i]);
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        if (u == 0 || low != highPending)
            return TUtf16Order::None;
        highPending = high;
    }
    // A pair cut by the end of the sample is no fault of the text.
    return order;
}

TLegacyCjk DetectLegacyCjk(QByteArrayView sample)
{
    const QByteArrayView checked = sample.first(std::min(sample.size(), DetectorBytes));
    std::vector<char> scratch(size_t(GbkBytesPerUnit * checked.size() + GbkSlack));
    const auto decodesCleanly = [&](TLegacyToGbk decoder) {
        decoder.Decode(checked, scratch.data());
        return decoder.InvalidCount() == 0;
    };
    // Four-byte characters in text that is GB18030 throughout; binary bytes
    // hold such patterns too, among sequences no encoding allows.
    if (HasGb18030FourByteChar(sample) && decodesCleanly(TLegacyToGbk(TLegacyToGbk::Gb18030)))
        return TLegacyCjk::Gb18030;
    // Big5 only for text that is valid Big5 from end to end (the last byte
    // may be a cut character) ...
    int64_t high = 0;
    for (char c : sample)
        high += uchar(c) >= 0x80;
    if (high / 2 < LeastPairs)
        return TLegacyCjk::Gbk;
    if (!decodesCleanly(TLegacyToGbk(TLegacyToGbk::Big5)))
        return TLegacyCjk::Gbk;
    // ... and that reads as Big5 far better than as GB18030.
    int32_t big5Confidence = 0;
    int32_t gbConfidence = 0;
    IcuConfidences(sample, big5Confidence, gbConfidence);
    if (big5Confidence >= LeastBig5Confidence && big5Confidence >= gbConfidence + Big5Margin)
        return TLegacyCjk::Big5;
    return TLegacyCjk::Gbk;
}
