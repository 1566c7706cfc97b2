/*
 * Keeps one line of text anchors per book in the anchor file, and reads or rewrites that line.
 * FormatAnchors and FormatAnchor turn a TBookAnchors into a tab- and space-separated line, and
 * ParseAnchors and ParseAnchor turn it back; any bad field rejects the whole line.
 * StoreBookAnchors holds the state file lock while it reads up to MaxAnchorLines lines, drops the
 * book's old line, puts the new one first and writes the file whole. StoreChangedBookAnchors reads
 * the stored line first and calls StoreBookAnchors only when the record or the line in page
 * differs.
 */
#include "app/library/AnchorStore.h"

#include "common/NarrowText.h"
#include "common/StateFileLock.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace
{

// Longer lines are skipped when read (a damaged file); the marks that would
// make a line longer than this go without anchors.
constexpr qsizetype MaxAnchorLineBytes = MaxStateLineBytes - 4096;

// One space-separated entry: the kind letter, the position, the text before, the text after, then
// one "distance,text" field per back anchor. For example, kind 'm' with At 500 and one back of 20
// gives "m 500 before after 20,text".
QByteArray FormatAnchor(char kind, const TTextAnchor& anchor)
{
    QByteArray entry = QByteArray(1, kind) + ' ' + QByteArray::number(anchor.At) + ' ' + anchor.Before.toUtf8() + ' '
        + anchor.After.toUtf8();
    for (const auto& [distance, text] : anchor.Back)
        entry += ' ' + QByteArray::number(distance) + ',' + text.toUtf8();
    return entry;
}

// Key and record come first, so ParseAnchors can find the key before the first '='. The reading
// point and middle line are always written. Marks are added in order until the next one would pass
// MaxAnchorLineBytes, and the rest are dropped, so a stored line may hold fewer marks than the
// record.
QByteArray FormatAnchors(const TBookAnchors& anchors)
{
    QByteArray line
        = anchors.Key.toLatin1() + '=' + anchors.Record.toLatin1() + '\t' + QByteArray::number(anchors.LineInPage);
    if (anchors.ReadingPoint)
        line += '\t' + FormatAnchor('r', *anchors.ReadingPoint);
    if (anchors.MiddleLine)
        line += '\t' + FormatAnchor('l', *anchors.MiddleLine);
    for (const TTextAnchor& mark : anchors.Marks) {
        const QByteArray entry = FormatAnchor('m', mark);
        if (line.size() + entry.size() > MaxAnchorLineBytes)
            break;
        line += '\t' + entry;
    }
    return line;
}

// Field 0 is the kind letter, which the caller reads. A back distance must lie in 0..At because it
// counts back from the anchor's position. Any bad field rejects the whole entry rather than
// keeping part of it.
std::optional<TTextAnchor> ParseAnchor(const QString& entry)
{
    const QStringList fields = entry.split(u' ');
    if (fields.size() < 4)
        return std::nullopt;
    TTextAnchor anchor;
    bool ok = false;
    anchor.At = fields[1].toLongLong(&ok);
    if (!ok || anchor.At < 0)
        return std::nullopt;
    anchor.Before = fields[2];
    anchor.After = fields[3];
    for (qsizetype i = 4; i < fields.size(); ++i) {
        const qsizetype comma = fields[i].indexOf(u',');
        const qint64 distance = fields[i].left(comma).toLongLong(&ok);
        // Without a comma, indexOf gives -1 and left(-1) returns the whole field, so the comma < 0
        // test is what rejects it.
        if (comma < 0 || !ok || distance < 0 || distance > anchor.At)
            return std::nullopt;
        anchor.Back.emplace_back(distance, fields[i].mid(comma + 1));
    }
    return anchor;
}

// The key is Latin-1 before the first '='; an '=' at position 0 or no '=' at all rejects the line.
// The rest is UTF-8 split on tabs: record, line in page (0..LinesPerPage-1), then entries sorted
// by their leading kind letter. An unknown kind or a bad entry rejects the whole line.
std::optional<TBookAnchors> ParseAnchors(QByteArrayView line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0)
        return std::nullopt;
    const QStringList parts = QString::fromUtf8(line.sliced(equals + 1)).split(u'\t');
    if (parts.size() < 2)
        return std::nullopt;
    TBookAnchors anchors;
    anchors.Key = QString::fromLatin1(line.first(equals));
    anchors.Record = parts[0];
    bool ok = false;
    anchors.LineInPage = parts[1].toInt(&ok);
    if (!ok || anchors.LineInPage < 0 || anchors.LineInPage >= LinesPerPage)
        return std::nullopt;
    for (qsizetype i = 2; i < parts.size(); ++i) {
        auto anchor = ParseAnchor(parts[i]);
        if (!anchor)
            return std::nullopt;
        switch (parts[i].front().unicode()) {
        case u'm':
            anchors.Marks.push_back(std::move(*anchor));
            break;
        case u'r':
            anchors.ReadingPoint = std::move(*anchor);
            break;
        case u'l':
            anchors.MiddleLine = std::move(*anchor);
            break;
        default:
            return std::nullopt;
        }
    }
    return anchors;
}

struct TAnchorLines {
    std::vector<QByteArray> Lines;
    TReadResult Status;
};

// Stops keeping lines past MaxAnchorLines but still returns the read status, which the caller must
// check before rewriting.
TAnchorLines LoadAnchorLines(const QString& anchorFile)
{
    TAnchorLines loaded;
    loaded.Status = ForEachFileLine(anchorFile, [&](QByteArrayView line) {
        if (loaded.Lines.size() < MaxAnchorLines)
            loaded.Lines.emplace_back(line.toByteArray());
    });
    return loaded;
}

// Keys compare case-insensitively, so a line stored under another letter case of the same key is
// found and replaced.
bool HasKey(QByteArrayView line, const QString& key)
{
    const qsizetype equals = line.indexOf('=');
    return equals > 0 && QString::fromLatin1(line.first(equals)).compare(key, Qt::CaseInsensitive) == 0;
}

} // namespace

// Takes the first line with the key that parses. A matching line that fails to parse leaves found
// empty, so a later duplicate is still tried. An empty key matches nothing.
std::optional<TBookAnchors> ReadBookAnchors(const QString& anchorFile, const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    std::optional<TBookAnchors> found;
    ForEachFileLine(anchorFile, [&](QByteArrayView line) {
        if (!found && HasKey(line, key))
            found = ParseAnchors(line);
    });
    return found;
}

TSaveResult StoreBookAnchors(const QString& anchorFile, const TBookAnchors& anchors)
{
    // An '=' inside the key would end the key early when the line is read back.
    if (anchors.Key.isEmpty() || anchors.Key.contains(u'='))
        return { false, QStringLiteral("anchors without a key cannot be stored") };
    // The lock lives for the whole scope, covering both the read and the atomic write.
    const TStateFileLock lock(anchorFile);
    TAnchorLines loaded = LoadAnchorLines(anchorFile);
    // Rewriting from a partial read would drop the other books' lines.
    if (!loaded.Status.Ok)
        return { false, QDir::toNativeSeparators(anchorFile) + QStringLiteral(": ") + loaded.Status.Error };
    std::vector<QByteArray>& lines = loaded.Lines;
    // Newest first: the old line is removed and the new one goes to the front, so trimming to
    // MaxAnchorLines drops the oldest books. An empty record only removes the line.
    std::erase_if(lines, [&](const QByteArray& line) { return HasKey(line, anchors.Key); });
    if (!anchors.Record.isEmpty())
        lines.insert(lines.begin(), FormatAnchors(anchors));
    if (lines.size() > MaxAnchorLines)
        lines.resize(MaxAnchorLines);
    // Every line, the last one included, ends with CRLF.
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    // Creates the folder so that the first store also works when it does not exist yet.
    QDir().mkpath(QFileInfo(anchorFile).absolutePath());
    return WriteFileAtomically(anchorFile, bytes);
}

QString AnchorFileBeside(const QString& markFile)
{
    return QFileInfo(markFile).absolutePath() + u'/' + QLatin1String(AnchorFileName);
}

// Compares only the record and the line in page, not the anchor texts. If both match what is
// stored, nothing is written and a default (Ok) result comes back. When nothing is stored, an
// empty record has nothing to delete.
TSaveResult StoreChangedBookAnchors(const QString& anchorFile, const TBookAnchors& anchors)
{
    if (anchors.Key.isEmpty())
        return {};
    const std::optional<TBookAnchors> stored = ReadBookAnchors(anchorFile, anchors.Key);
    if (stored ? stored->Record == anchors.Record && stored->LineInPage == anchors.LineInPage
               : anchors.Record.isEmpty())
        return {};
    return StoreBookAnchors(anchorFile, anchors);
}
