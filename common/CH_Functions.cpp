#include "common/CH_Functions.h"

#include "common/Gbk.h"

#include <QDir>
#include <QHash>

#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/DictGroup.hpp>
#include <opencc/Exception.hpp>
#include <opencc/Lexicon.hpp>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace
{

constexpr int PairCount = (0xFE - 0x81 + 1) * 256;

bool IsDigitByte(uchar b)
{
    return b >= 0x30 && b <= 0x39;
}

// Bytes of the character at p: one, a lead byte and the byte after it, or a
// four-byte sequence (lead, digit, lead, digit) of the lossless form. Bytes
// that form no character are stepped over the same way and match no key.
qsizetype CharLength(const uchar* p, qsizetype left)
{
    if (!IsGbkLeadByte(p[0]) || left < 2)
        return 1;
    if (left >= 4 && IsDigitByte(p[1]) && IsGbkLeadByte(p[2]) && IsDigitByte(p[3]))
        return 4;
    return 2;
}

int PairIndex(const uchar* p)
{
    return (p[0] - 0x81) * 256 + p[1];
}

// The bytes of a character as one number; the lengths have disjoint ranges
// (a single byte below 0x100, a pair from 0x8100, four bytes from 0x81308130).
quint64 CharCode(const uchar* p, qsizetype length)
{
    quint64 code = 0;
    for (qsizetype i = 0; i < length; ++i)
        code = code << 8 | p[i];
    return code;
}

// The working form of text when it holds every character of it exactly.
std::optional<QByteArray> EncodeExactly(const QString& text)
{
    QByteArray bytes = ToGbk(text);
    if (FromGbk(bytes) != text)
        return std::nullopt;
    return bytes;
}

// What a key becomes in the working form: the mapped characters, except that
// a character the form cannot hold keeps the key's own character. Nothing
// when that cannot be paired up (the mapping changed the number of characters).
std::optional<QByteArray> EncodeValue(const QString& key, const QString& value)
{
    if (auto bytes = EncodeExactly(value))
        return bytes;
    const QList<uint> keyChars = key.toUcs4();
    const QList<uint> valueChars = value.toUcs4();
    if (keyChars.size() != valueChars.size())
        return std::nullopt;
    QByteArray bytes;
    for (qsizetype i = 0; i < valueChars.size(); ++i) {
        const auto mapped = char32_t(valueChars[i]);
        const auto own = char32_t(keyChars[i]);
        auto encoded = EncodeExactly(QString::fromUcs4(&mapped, 1));
        if (!encoded)
            encoded = EncodeExactly(QString::fromUcs4(&own, 1));
        if (!encoded)
            return std::nullopt;
        bytes += *encoded;
    }
    return bytes;
}

} // namespace

// One direction of OpenCC's mapping, read off its dictionaries once and held
// in the working form, so mapping a line touches no other encoding. OpenCC
// cuts text at the longest phrase of its phrase dictionary and maps each
// piece by the longest key of its dictionaries, the phrase dictionary first:
// the same as taking the longest key at every step, which is what Convert does.
struct TScriptConverter::TDirection {
    QString ConfigFile;
    mutable std::once_flag Once;
    mutable QString Error;
    mutable bool Loaded = false;
    // Double-byte characters: 1 + index into Values of their mapping; 0 none.
    mutable std::vector<uint32_t> Single;
    mutable std::vector<QByteArray> Values;
    // The first two characters of every key of more than one (their bytes,
    // CharCode): the characters of the longest such key. Most places in a
    // text begin no key, and one lookup of a number tells so.
    mutable QHash<quint64, quint8> PhraseStarts;
    // Every key but a double-byte character's own.
    mutable QHash<QByteArray, QByteArray> Keys;
    mutable int LongestKey = 1;
    // Single characters of other lengths among the keys (four-byte ones).
    mutable bool OtherSingles = false;

    void Load() const;
    void Add(const std::string& keyUtf8, const std::string& valueUtf8) const;
    QByteArray Convert(QByteArrayView text) const;
};

void TScriptConverter::TDirection::Load() const
{
    try {
        opencc::Config config;
        const opencc::ConverterPtr converter = config.NewFromFile(ConfigFile.toStdString());
        const auto conversions = converter->GetConversionChain()->GetConversions();
        // The programs this reader uses (t2s, s2t) map in one step.
        if (conversions.size() != 1) {
            Error = QStringLiteral("OpenCC configuration %1 has %2 steps, one expected")
                        .arg(ConfigFile)
                        .arg(conversions.size());
            return;
        }
        Single.assign(PairCount, 0);
        std::vector<opencc::DictPtr> dicts { conversions.front()->GetDict() };
        if (auto group = std::dynamic_pointer_cast<opencc::DictGroup>(dicts.front())) {
            const auto members = group->GetDicts();
            dicts.assign(members.begin(), members.end());
        }
        for (const opencc::DictPtr& dict : dicts)
            for (const auto& entry : *dict->GetLexicon())
                Add(entry->Key(), entry->GetDefault());
        Loaded = true;
    } catch (const opencc::Exception& e) {
        // OpenCC's own exceptions are no std::exception.
        Error = QString::fromLocal8Bit(e.what());
    } catch (const std::exception& e) {
        Error = QString::fromLocal8Bit(e.what());
    }
    if (!Loaded && Error.isEmpty())
        Error = QStringLiteral("OpenCC cannot load ") + ConfigFile;
}

void TScriptConverter::TDirection::Add(const std::string& keyUtf8, const std::string& valueUtf8) const
{
    const QString keyText = QString::fromUtf8(keyUtf8.data(), qsizetype(keyUtf8.size()));
    const auto key = EncodeExactly(keyText);
    if (!key || key->isEmpty())
        return; // no text of ours holds it
    const auto value = EncodeValue(keyText, QString::fromUtf8(valueUtf8.data(), qsizetype(valueUtf8.size())));
    if (!value)
        return;
    const auto* p = reinterpret_cast<const uchar*>(key->constData());
    const qsizetype size = key->size();
    int chars = 0;
    for (qsizetype i = 0; i < size; i += CharLength(p + i, size - i))
        ++chars;
    const bool pairStart = CharLength(p, size) == 2;
    if (chars == 1 && pairStart) {
        // The earlier dictionary wins, as in OpenCC.
        uint32_t& slot = Single[size_t(PairIndex(p))];
        if (slot == 0 && *value != *key) {
            Values.push_back(*value);
            slot = uint32_t(Values.size());
        }
        return;
    }
    // A phrase that maps to itself still counts: it keeps its characters from
    // being mapped one by one ("乾隆" stays, though "乾" alone becomes "干").
    if (Keys.contains(*key))
        return;
    Keys.insert(*key, *value);
    LongestKey = std::max(LongestKey, chars);
    if (chars == 1) {
        OtherSingles = true;
        return;
    }
    const qsizetype first = CharLength(p, size);
    const qsizetype second = CharLength(p + first, size - first);
    quint8& longest = PhraseStarts[CharCode(p, first) << 32 | CharCode(p + first, second)];
    longest = quint8(std::clamp(chars, int(longest), 255));
}

QByteArray TScriptConverter::TDirection::Convert(QByteArrayView text) const
{
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    const qsizetype n = text.size();
    QByteArray out;
    out.reserve(n + n / 4);
    std::vector<qsizetype> ends(size_t(LongestKey) + 1);
    // Tries the keys of least to most characters at i, longest first.
    const auto matchKey = [&](qsizetype i, int least, int most) {
        int count = 0;
        for (qsizetype end = i; count < most && end < n;) {
            end += CharLength(p + end, n - end);
            ends[size_t(count++)] = end;
        }
        for (int m = count; m >= least; --m) {
            const QByteArray key = QByteArray::fromRawData(text.data() + i, ends[size_t(m - 1)] - i);
            const auto it = Keys.constFind(key);
            if (it != Keys.constEnd()) {
                out += *it;
                return ends[size_t(m - 1)];
            }
        }
        return qsizetype(-1);
    };
    for (qsizetype i = 0; i < n;) {
        const qsizetype length = CharLength(p + i, n - i);
        if (i + length < n) {
            const qsizetype second = CharLength(p + i + length, n - i - length);
            const quint8 longest = PhraseStarts.value(CharCode(p + i, length) << 32 | CharCode(p + i + length, second));
            const qsizetype next = longest >= 2 ? matchKey(i, 2, longest) : -1;
            if (next > i) {
                i = next;
                continue;
            }
        }
        if (length == 2) {
            if (const uint32_t value = Single[size_t(PairIndex(p + i))])
                out += Values[value - 1];
            else
                out.append(text.data() + i, 2);
            i += 2;
            continue;
        }
        const qsizetype next = OtherSingles ? matchKey(i, 1, 1) : -1;
        if (next > i) {
            i = next;
            continue;
        }
        out.append(text.data() + i, length);
        i += length;
    }
    return out;
}

TScriptConverter::TScriptConverter(const QString& configDir)
    : FConfigDir(configDir)
    , FToSimplified(std::make_unique<TDirection>())
    , FToTraditional(std::make_unique<TDirection>())
{
    const auto file = [&](const char* name) {
        return configDir.isEmpty() ? QString::fromLatin1(name) : QDir(configDir).filePath(QString::fromLatin1(name));
    };
    FToSimplified->ConfigFile = file("t2s.json");
    FToTraditional->ConfigFile = file("s2t.json");
}

TScriptConverter::~TScriptConverter() = default;

const TScriptConverter::TDirection& TScriptConverter::Direction(TChineseScript to) const
{
    const TDirection& direction = to == TChineseScript::Simplified ? *FToSimplified : *FToTraditional;
    std::call_once(direction.Once, [&direction] { direction.Load(); });
    return direction;
}

bool TScriptConverter::IsAvailable(TChineseScript to) const
{
    return Direction(to).Loaded;
}

QString TScriptConverter::LoadError(TChineseScript to) const
{
    return Direction(to).Error;
}

QByteArray TScriptConverter::Convert(QByteArrayView text, TChineseScript to) const
{
    const TDirection& direction = Direction(to);
    if (!direction.Loaded)
        return text.toByteArray();
    return direction.Convert(text);
}

const TScriptConverter& SharedScriptConverter()
{
    static const TScriptConverter converter;
    return converter;
}

QByteArray ToSimplified(QByteArrayView text)
{
    return SharedScriptConverter().Convert(text, TChineseScript::Simplified);
}

QByteArray ToTraditional(QByteArrayView text)
{
    return SharedScriptConverter().Convert(text, TChineseScript::Traditional);
}

bool ChineseConversionAvailable()
{
    const TScriptConverter& converter = SharedScriptConverter();
    return converter.IsAvailable(TChineseScript::Simplified) && converter.IsAvailable(TChineseScript::Traditional);
}

QString ChineseConversionError()
{
    const TScriptConverter& converter = SharedScriptConverter();
    QString error = converter.LoadError(TChineseScript::Simplified);
    if (error.isEmpty())
        error = converter.LoadError(TChineseScript::Traditional);
    return error;
}
