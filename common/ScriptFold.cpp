/*
 * Builds two per-character maps from OpenCC's traditional-to-simplified and
 * simplified-to-traditional dictionaries, then folds text one code point at a time through them.
 * Phrase entries are dropped, so a character is converted the same way whatever its context. A
 * dictionary that is missing or fails to load gives an empty map, and text then passes through
 * unchanged. SharedScriptFold builds a single instance on first use.
 */
#include "common/ScriptFold.h"

#include <QDir>
#include <QFileInfo>

#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Dict.hpp>
#include <opencc/Exception.hpp>
#include <opencc/Lexicon.hpp>

#include <exception>
#include <optional>
#include <string>

namespace
{

// Returns a value only when the UTF-8 decodes to exactly one code point. A phrase key or value
// therefore gives nullopt, and its entry is skipped.
std::optional<char32_t> OneChar(const std::string& utf8)
{
    const QList<uint> chars = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4();
    if (chars.size() != 1)
        return std::nullopt;
    return char32_t(chars.front());
}

// The one-character entries of one of OpenCC's dictionaries. OpenCC opens a
// dictionary only through a configuration, so one is made naming it alone.
QHash<char32_t, char32_t> CharacterMap(const QString& dataDir, const char* file)
{
    QHash<char32_t, char32_t> map;
    QString path = QString::fromLatin1(file);
    // When a data folder is given, a missing file returns an empty map without asking OpenCC.
    if (!dataDir.isEmpty()) {
        path = QDir(dataDir).filePath(path);
        if (!QFileInfo::exists(path))
            return map;
    }
    // A bare name is looked for in OpenCC's own folder.
    path.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    const std::string dict = std::string(R"({"type":"ocd2","file":")") + path.toStdString() + "\"}";
    // The one dictionary serves both as the segmentation dictionary and as the only step of the
    // conversion chain.
    const std::string json
        = R"({"segmentation":{"type":"mmseg","dict":)" + dict + R"(},"conversion_chain":[{"dict":)" + dict + "}]}";
    try {
        opencc::Config config;
        const opencc::ConverterPtr converter = config.NewFromString(json, std::string());
        const auto conversions = converter->GetConversionChain()->GetConversions();
        if (conversions.size() != 1)
            return map;
        for (const auto& entry : *conversions.front()->GetDict()->GetLexicon()) {
            const auto key = OneChar(entry->Key());
            const auto value = OneChar(entry->GetDefault());
            // Entries that map a character to itself are left out, because map.value already falls
            // back to the character.
            if (key && value && *key != *value)
                map.insert(*key, *value);
        }
    } catch (const opencc::Exception&) {
        // OpenCC's own exceptions are no std::exception; missing data folds nothing.
        map.clear();
    } catch (const std::exception&) {
        // Clearing keeps a partly read dictionary from folding some characters but not others.
        map.clear();
    }
    return map;
}

QString MapChars(const QString& text, const QHash<char32_t, char32_t>& map)
{
    // Working in UTF-32 means a character outside the BMP is looked up as one code point, not as
    // two surrogates.
    std::u32string chars = text.toStdU32String();
    for (char32_t& c : chars)
        c = map.value(c, c);
    return QString::fromStdU32String(chars);
}

} // namespace

TScriptFold::TScriptFold(const QString& dataDir)
    : FToSimplified(CharacterMap(dataDir, "TSCharacters.ocd2"))
    , FToTraditional(CharacterMap(dataDir, "STCharacters.ocd2"))
{
}

QString TScriptFold::Simplified(const QString& text) const
{
    return MapChars(text, FToSimplified);
}

QString TScriptFold::Traditional(const QString& text) const
{
    return MapChars(text, FToTraditional);
}

const TScriptFold& SharedScriptFold()
{
    // Built once, on the first call, with no data folder, so both dictionaries are looked for in
    // OpenCC's own folder.
    static const TScriptFold fold;
    return fold;
}
