/*
 * Keeps hand-chosen encodings per book as "KEY=NAME" lines. Names map to choices and back through
 * the menu table, and a lookup returns the first line whose key matches. A store rewrites the
 * whole file under a state-file lock: it drops every line of each key, puts a new line at the top
 * and trims to the limit. Auto is never written, so a missing line reads back as Auto.
 */
#include "app/library/EncodingChoiceStore.h"

#include "common/StateFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace
{

// Besides the menu, this table lists every name EncodingChoiceFromName accepts.
constexpr std::array<TEncodingMenuItem, 8> MenuItems { {
    { TEncodingChoice::Auto, u"自动检测" },
    { TEncodingChoice::Gbk, u"GBK" },
    { TEncodingChoice::Gb18030, u"GB18030" },
    { TEncodingChoice::Big5, u"Big5" },
    { TEncodingChoice::Utf8, u"UTF-8" },
    { TEncodingChoice::Utf16Le, u"UTF-16 LE" },
    { TEncodingChoice::Utf16Be, u"UTF-16 BE" },
    { TEncodingChoice::Windows1252, u"西欧" },
} };

// The key must be followed directly by '=', and the size check makes that index valid. Case is
// ignored, so key "ab" matches "AB=GBK" but not "abc=GBK".
bool HasKey(const QByteArray& line, const QByteArray& key)
{
    return line.size() > key.size() && line[key.size()] == '='
        && line.first(key.size()).compare(key, Qt::CaseInsensitive) == 0;
}

} // namespace

QString EncodingChoiceName(TEncodingChoice choice)
{
    switch (choice) {
    case TEncodingChoice::Auto:
        return {};
    case TEncodingChoice::Gbk:
        return QStringLiteral("GBK");
    case TEncodingChoice::Gb18030:
        return QStringLiteral("GB18030");
    case TEncodingChoice::Big5:
        return QStringLiteral("Big5");
    case TEncodingChoice::Utf8:
        return QStringLiteral("UTF-8");
    case TEncodingChoice::Utf16Le:
        return QStringLiteral("UTF-16LE");
    case TEncodingChoice::Utf16Be:
        return QStringLiteral("UTF-16BE");
    case TEncodingChoice::Windows1252:
        return QStringLiteral("Windows-1252");
    }
    return {};
}

// Auto is skipped because its name is empty, so an empty stored name gives nothing instead of
// Auto.
std::optional<TEncodingChoice> EncodingChoiceFromName(QStringView name)
{
    for (const TEncodingMenuItem& item : MenuItems)
        if (item.Choice != TEncodingChoice::Auto
            && name.compare(EncodingChoiceName(item.Choice), Qt::CaseInsensitive) == 0)
            return item.Choice;
    return std::nullopt;
}

std::span<const TEncodingMenuItem> EncodingMenuItems()
{
    return MenuItems;
}

TEncodingChoice ReadEncodingChoice(const QString& choiceFile, const QString& key)
{
    if (key.isEmpty())
        return TEncodingChoice::Auto;
    const std::optional<QList<QByteArray>> lines = ReadStateLines(choiceFile);
    if (!lines)
        return TEncodingChoice::Auto;
    const QByteArray wanted = key.toUtf8();
    // The first matching line wins, and stores put the newest line at the top. A matching line
    // with an unknown name gives Auto without looking at later lines.
    for (const QByteArray& line : *lines)
        if (HasKey(line, wanted))
            return EncodingChoiceFromName(QString::fromUtf8(line.sliced(wanted.size() + 1)).trimmed())
                .value_or(TEncodingChoice::Auto);
    return TEncodingChoice::Auto;
}

TSaveResult StoreEncodingChoice(const QString& choiceFile, const QString& key, TEncodingChoice choice)
{
    if (key.isEmpty())
        return { false, QStringLiteral("No book key") };
    return StoreEncodingChoices(choiceFile, { { key, choice } });
}

TSaveResult StoreEncodingChoices(
    const QString& choiceFile, const std::vector<std::pair<QString, TEncodingChoice>>& choices)
{
    // The lock is held from the read to the write, so the whole read-modify-write runs under it.
    const TStateFileLock lock(choiceFile);
    std::optional<QList<QByteArray>> lines = ReadStateLines(choiceFile);
    // A file that cannot be read is reported and left unwritten, so its lines are not replaced by
    // a near-empty list.
    if (!lines)
        return { false, QStringLiteral("Cannot read %1").arg(choiceFile) };
    for (const auto& [key, choice] : choices) {
        if (key.isEmpty())
            continue;
        const QByteArray wanted = key.toUtf8();
        // Every line of the key goes, duplicates included; for Auto that removal is the whole
        // change.
        lines->removeIf([&](const QByteArray& line) { return HasKey(line, wanted); });
        if (choice != TEncodingChoice::Auto)
            lines->prepend(wanted + '=' + EncodingChoiceName(choice).toUtf8());
        // The newest lines sit at the top, so trimming drops the oldest ones at the bottom.
        if (lines->size() > MaxEncodingChoiceLines)
            lines->resize(MaxEncodingChoiceLines);
    }
    return WriteStateLines(choiceFile, *lines);
}
