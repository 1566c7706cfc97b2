/*
 * Stores each book's chapter correction as one tab-separated line and turns a stored choice into
 * the heading list the book shows. ParseChoice and ChoiceLine convert between a line and a
 * TChapterBookChoice. ReadChapterChoice and StoreChapterChoice look up or replace one key, while
 * the Values pair moves the text after the key as it stands, checking each line with ParseChoice.
 * Both stores read the whole file while a TStateFileLock exists, drop the key's old lines, put the
 * new line first and cut the list to MaxChapterChoiceLines. MatchPattern runs a reader's
 * expression over the text, and ChaptersOfChoice picks a list by mode and drops hidden rows.
 */
#include "app/library/ChapterChoiceStore.h"

#include "common/Gbk.h"
#include "common/StateFileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace
{

constexpr qsizetype LinesPerCancelCheck = 4096;

// The tab must follow the key directly, so key "AB" never matches a line of "ABC". The size test
// keeps line[key.size()] in range, and letter case is ignored because ReadChapterChoiceValues
// upper-cases keys.
bool HasKey(const QByteArray& line, const QByteArray& key)
{
    return line.size() > key.size() && line[key.size()] == '\t'
        && line.first(key.size()).compare(key, Qt::CaseInsensitive) == 0;
}

// Only Rules mode leaves the switch: its rule keys are joined by "+", so two rules give
// "key1+key2".
QByteArray ModeText(const TChapterBookChoice& choice)
{
    switch (choice.Mode) {
    case TChapterBookChoice::TMode::Auto:
        return "auto";
    case TChapterBookChoice::TMode::None:
        return "none";
    case TChapterBookChoice::TMode::Pattern:
        return "pattern";
    case TChapterBookChoice::TMode::Rules:
        break;
    }
    QStringList keys;
    for (TChapterRule rule : choice.Rules)
        keys << ChapterRuleKey(rule);
    return keys.join(u'+').toLatin1();
}

// A single bad field rejects the whole line: a field count other than 4, an unknown rule key, a
// hidden number below 1 or not a number, or Pattern mode with an empty pattern.
std::optional<TChapterBookChoice> ParseChoice(const QByteArray& line)
{
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() != 4)
        return std::nullopt;
    TChapterBookChoice choice;
    const QByteArray& mode = fields[1];
    if (mode == "auto")
        choice.Mode = TChapterBookChoice::TMode::Auto;
    else if (mode == "none")
        choice.Mode = TChapterBookChoice::TMode::None;
    else if (mode == "pattern")
        choice.Mode = TChapterBookChoice::TMode::Pattern;
    else {
        choice.Mode = TChapterBookChoice::TMode::Rules;
        for (const QByteArray& key : mode.split('+')) {
            const std::optional<TChapterRule> rule = ChapterRuleFromKey(QString::fromLatin1(key));
            if (!rule)
                return std::nullopt;
            choice.Rules.push_back(*rule);
        }
    }
    if (!fields[2].isEmpty()) {
        for (const QByteArray& number : fields[2].split(',')) {
            bool ok = false;
            const int value = number.toInt(&ok);
            if (!ok || value < 1)
                return std::nullopt;
            // The file holds 1-based lines, so "3,7" becomes Hidden {2, 6}.
            choice.Hidden.push_back(value - 1);
        }
    }
    choice.Pattern = QUrl::fromPercentEncoding(fields[3]);
    if (choice.Mode == TChapterBookChoice::TMode::Pattern && choice.Pattern.isEmpty())
        return std::nullopt;
    return choice;
}

QByteArray ChoiceLine(const QByteArray& key, const TChapterBookChoice& choice)
{
    QStringList hidden;
    // Widening to qint64 keeps INT32_MAX + 1 from overflowing.
    for (int32_t line : choice.Hidden)
        hidden << QString::number(qint64(line) + 1);
    // Percent-encoding the pattern keeps any tab or line break in it from splitting the record.
    return key + '\t' + ModeText(choice) + '\t' + hidden.join(u',').toLatin1() + '\t'
        + QUrl::toPercentEncoding(choice.Pattern);
}

} // namespace

TChapterBookChoice ReadChapterChoice(const QString& choiceFile, const QString& key)
{
    if (key.isEmpty())
        return {};
    const std::optional<QList<QByteArray>> lines = ReadStateLines(choiceFile);
    if (!lines)
        return {};
    const QByteArray wanted = key.toUtf8();
    for (const QByteArray& line : *lines)
        if (HasKey(line, wanted))
            return ParseChoice(line).value_or(TChapterBookChoice());
    return {};
}

TSaveResult StoreChapterChoice(const QString& choiceFile, const QString& key, const TChapterBookChoice& choice)
{
    if (key.isEmpty())
        return { false, QStringLiteral("No book key") };
    // The lock lives until return, so the read, edit and write below all happen while it is held.
    const TStateFileLock lock(choiceFile);
    std::optional<QList<QByteArray>> lines = ReadStateLines(choiceFile);
    if (!lines)
        return { false, QStringLiteral("Cannot read %1").arg(choiceFile) };
    const QByteArray wanted = key.toUtf8();
    // Every line of the key goes, duplicates included; a default choice is simply not put back.
    lines->removeIf([&](const QByteArray& line) { return HasKey(line, wanted); });
    if (!choice.IsDefault())
        lines->prepend(ChoiceLine(wanted, choice));
    // New lines are prepended, so trimming drops the oldest.
    if (lines->size() > MaxChapterChoiceLines)
        lines->resize(MaxChapterChoiceLines);
    return WriteStateLines(choiceFile, *lines);
}

TPatternMatches MatchPattern(
    const TSourceText& text, const QString& pattern, int previewMax, const std::atomic<bool>* cancel)
{
    TPatternMatches result;
    const QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    // An empty pattern compiles and would match every line, so it is refused by hand.
    if (pattern.isEmpty() || !expression.isValid()) {
        result.Error = pattern.isEmpty() ? QStringLiteral("空的规则") : expression.errorString();
        return result;
    }
    result.Valid = true;
    // A heading is short: longer lines are not decoded at all.
    constexpr qsizetype maxBytes = 4 * MaxHeadingChars + 16;
    text.ForEachLine([&](qsizetype k, qsizetype, QByteArrayView source) {
        // The flag is read only on every 4096th line, with a relaxed load.
        if (cancel && k % LinesPerCancelCheck == 0 && cancel->load(std::memory_order_relaxed)) {
            result.Cancelled = true;
            return false;
        }
        // Lines longer than this byte bound are skipped without decoding, since at 4 bytes a
        // character they could not trim to MaxHeadingChars.
        if (source.isEmpty() || source.size() > maxBytes)
            return true;
        const QString line = HeadingTitle(source);
        if (line.isEmpty() || line.size() > MaxHeadingChars || !expression.match(line).hasMatch())
            return true;
        ++result.Count;
        if (int(result.Preview.size()) < previewMax)
            result.Preview.push_back({ int32_t(k), TChapterRule::Zhang, 0 });
        return true;
    });
    // A cancelled run reports no matches rather than a partial count.
    if (result.Cancelled) {
        result.Count = 0;
        result.Preview.clear();
    }
    return result;
}

std::vector<TChapterHeading> ChaptersOfChoice(
    const TSourceText& text, const TChapterScan& scan, const TChapterBookChoice& choice)
{
    std::vector<TChapterHeading> matched;
    if (choice.Mode == TChapterBookChoice::TMode::Pattern)
        matched = MatchPattern(text, choice.Pattern, INT32_MAX).Preview;
    return ChaptersOfChoice(scan, choice, matched);
}

std::vector<TChapterHeading> ChaptersOfChoice(
    const TChapterScan& scan, const TChapterBookChoice& choice, const std::vector<TChapterHeading>& patternHeadings)
{
    std::vector<TChapterHeading> headings;
    switch (choice.Mode) {
    case TChapterBookChoice::TMode::Auto:
        headings = scan.Headings;
        break;
    case TChapterBookChoice::TMode::Rules:
        headings = HeadingsOf(scan, choice.Rules);
        break;
    case TChapterBookChoice::TMode::Pattern:
        headings = patternHeadings;
        break;
    case TChapterBookChoice::TMode::None:
        break;
    }
    std::vector<TChapterHeading> shown;
    bool volumeHidden = false;
    for (TChapterHeading& heading : headings) {
        const bool hidden = std::find(choice.Hidden.begin(), choice.Hidden.end(), heading.Line) != choice.Hidden.end();
        // Every level-0 heading resets the flag, so a shown volume ends the effect of a hidden
        // one. Example: with volume A hidden, its chapters take level 0 until volume B.
        if (heading.Level == 0)
            volumeHidden = hidden;
        if (hidden)
            continue;
        // The chapters of a hidden volume stand on their own, not under the volume before.
        if (volumeHidden)
            heading.Level = 0;
        shown.push_back(std::move(heading));
    }
    return shown;
}

QHash<QString, QString> ReadChapterChoiceValues(const QString& choiceFile)
{
    QHash<QString, QString> values;
    const std::optional<QList<QByteArray>> lines = ReadStateLines(choiceFile);
    if (!lines)
        return values;
    for (const QByteArray& line : *lines) {
        const qsizetype tab = line.indexOf('\t');
        // A line with no key before its tab, or one that ParseChoice rejects, is not sent.
        if (tab <= 0 || !ParseChoice(line))
            continue;
        const QString key = QString::fromLatin1(line.first(tab)).toUpper();
        // Only the top line of each key is kept, which is the newest one.
        if (!values.contains(key))
            values.insert(key, QString::fromUtf8(line.sliced(tab + 1)));
    }
    return values;
}

TSaveResult StoreChapterChoiceValues(const QString& choiceFile, const std::vector<std::pair<QString, QString>>& values)
{
    const TStateFileLock lock(choiceFile);
    std::optional<QList<QByteArray>> lines = ReadStateLines(choiceFile);
    if (!lines)
        return { false, QStringLiteral("Cannot read %1").arg(choiceFile) };
    for (const auto& [key, value] : values) {
        const QByteArray wanted = key.toUtf8();
        const QByteArray line = wanted + '\t' + value.toUtf8();
        // An empty value is not parsed: it only removes the line. A line with an empty key is
        // never touched.
        if (key.isEmpty() || (!value.isEmpty() && !ParseChoice(line)))
            continue;
        lines->removeIf([&](const QByteArray& old) { return HasKey(old, wanted); });
        // Pairs are applied in order, so later pairs end up above earlier ones.
        if (!value.isEmpty())
            lines->prepend(line);
    }
    if (lines->size() > MaxChapterChoiceLines)
        lines->resize(MaxChapterChoiceLines);
    return WriteStateLines(choiceFile, *lines);
}
