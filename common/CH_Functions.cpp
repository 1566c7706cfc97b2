#include "common/CH_Functions.h"

#include "common/Gbk.h"

#include <QDir>

#include <opencc/SimpleConverter.hpp>

#include <exception>
#include <mutex>
#include <optional>
#include <vector>

struct TScriptConverter::TDirection {
    QString ConfigFile;
    mutable std::once_flag Once;
    mutable std::unique_ptr<opencc::SimpleConverter> Converter;
    mutable QString Error;
};

namespace {

bool IsDigitByte(uchar b)
{
    return b >= 0x30 && b <= 0x39;
}

// Bytes of the character at p: one, a lead byte and the byte after it, or a
// four-byte sequence (lead, digit, lead, digit) of the lossless form.
qsizetype CharLength(const uchar* p, qsizetype left)
{
    if (!IsGbkLeadByte(p[0]) || left < 2)
        return 1;
    if (left >= 4 && IsDigitByte(p[1]) && IsGbkLeadByte(p[2]) && IsDigitByte(p[3]))
        return 4;
    return 2;
}

bool IsAscii(QByteArrayView text)
{
    for (char c : text)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// The working form of text when it holds every character of it exactly.
std::optional<QByteArray> EncodeExactly(const QString& text)
{
    QByteArray bytes = ToGbk(text);
    if (FromGbk(bytes) != text)
        return std::nullopt;
    return bytes;
}

struct TChar {
    QByteArrayView Bytes;
    QString Text;
    bool Clean = false; // decodes and encodes back to the same bytes
};

std::vector<TChar> SplitChars(QByteArrayView text)
{
    std::vector<TChar> chars;
    const auto* p = reinterpret_cast<const uchar*>(text.data());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = CharLength(p + i, text.size() - i);
        TChar c;
        c.Bytes = text.sliced(i, n);
        c.Text = FromGbk(c.Bytes);
        c.Clean = ToGbk(c.Text) == c.Bytes;
        chars.push_back(std::move(c));
        i += n;
    }
    return chars;
}

} // namespace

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
    std::call_once(direction.Once, [&direction] {
        try {
            direction.Converter = std::make_unique<opencc::SimpleConverter>(direction.ConfigFile.toStdString());
        } catch (const std::exception& e) {
            direction.Error = QString::fromLocal8Bit(e.what());
            if (direction.Error.isEmpty())
                direction.Error = QStringLiteral("OpenCC cannot load ") + direction.ConfigFile;
        }
    });
    return direction;
}

bool TScriptConverter::IsAvailable(TChineseScript to) const
{
    return Direction(to).Converter != nullptr;
}

QString TScriptConverter::LoadError(TChineseScript to) const
{
    return Direction(to).Error;
}

QString TScriptConverter::ConvertUnicode(const QString& text, const TDirection& direction) const
{
    const QByteArray utf8 = text.toUtf8();
    try {
        const std::string converted = direction.Converter->Convert(utf8.constData(), size_t(utf8.size()));
        return QString::fromUtf8(converted.data(), qsizetype(converted.size()));
    } catch (const std::exception&) {
        return text;
    }
}

QByteArray TScriptConverter::Convert(QByteArrayView text, TChineseScript to) const
{
    // Text without a double-byte character has nothing to map.
    if (IsAscii(text))
        return text.toByteArray();
    const TDirection& direction = Direction(to);
    if (!direction.Converter)
        return text.toByteArray();
    // The usual line decodes and encodes back exactly and maps to characters
    // the working form holds: one pass, phrases intact.
    const QString decoded = FromGbk(text);
    if (ToGbk(decoded) == text) {
        const QString converted = ConvertUnicode(decoded, direction);
        if (converted == decoded)
            return text.toByteArray();
        if (auto bytes = EncodeExactly(converted))
            return *bytes;
    }
    return ConvertByRuns(text, direction);
}

// The slow road, for a line with bytes that do not decode or with a mapping
// the working form cannot hold: the runs of well-formed characters are mapped
// each as a whole; bytes that do not decode stay as they are.
QByteArray TScriptConverter::ConvertByRuns(QByteArrayView text, const TDirection& direction) const
{
    const std::vector<TChar> chars = SplitChars(text);
    QByteArray out;
    out.reserve(text.size());
    for (size_t i = 0; i < chars.size();) {
        if (!chars[i].Clean) {
            out += chars[i].Bytes;
            ++i;
            continue;
        }
        size_t end = i;
        QString run;
        while (end < chars.size() && chars[end].Clean)
            run += chars[end++].Text;
        const QString converted = ConvertUnicode(run, direction);
        if (auto bytes = EncodeExactly(converted)) {
            out += *bytes;
        } else {
            // Mapped character by character where the mapping kept the count
            // of characters; a character the working form cannot hold keeps
            // its own bytes. A run whose count changed stays as it was.
            const QList<uint> points = converted.toUcs4();
            if (points.size() == qsizetype(end - i)) {
                for (size_t k = i; k < end; ++k) {
                    const auto point = char32_t(points[qsizetype(k - i)]);
                    const auto bytes = EncodeExactly(QString::fromUcs4(&point, 1));
                    out += bytes ? QByteArrayView(*bytes) : chars[k].Bytes;
                }
            } else {
                for (size_t k = i; k < end; ++k)
                    out += chars[k].Bytes;
            }
        }
        i = end;
    }
    return out;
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
