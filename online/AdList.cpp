/*
 * Reads, checks and stores the advertisement list. SplitAdLines cuts bytes into lines, ParseAdList
 * turns the lines after the header into TADRec entries, and ParseAdHeader with IsAdListDue reads
 * the first line to decide whether to fetch again. PrepareServedList checks a downloaded list and
 * rewrites its header with the time it is stored. Bytes become text from GBK only after lines are
 * split. The stored time uses the locale's short format with a four-digit year, so it reads back
 * with the same locale.
 */
#include "online/AdList.h"

#include "common/Gbk.h"

#include <QUrl>

#include <cstdlib>

namespace
{

// Used when the days field is not a number.
constexpr int DefaultDays = 3;
constexpr qint64 SecondsPerDay = 24 * 60 * 60;
const QString ListFileName = QStringLiteral("Ad.his");

// Kind 2 keeps file and address on one line, split at its first "|".
void FillField(TADRec& rec, int field, const QString& line)
{
    switch (field) {
    case 0:
        rec.Kind = line.toInt(); // not a number: 0
        break;
    case 1:
        if (rec.Kind == 1 || rec.Kind == 3) {
            rec.Text = line;
        } else if (rec.Kind == 2) {
            // A name that could reach outside "Sup" is dropped here, so the
            // entry keeps its turn but never shows or downloads anything.
            const qsizetype bar = line.indexOf(QLatin1Char('|'));
            if (bar >= 0 && IsPlainPicFile(line.left(bar))) {
                rec.PicFile = line.left(bar);
                rec.PicURL = line.mid(bar + 1);
            }
        }
        break;
    case 2:
        rec.Hint = line;
        break;
    case 3:
        rec.Link = line;
        break;
    default:
        break;
    }
}

} // namespace

// Empty lines are kept: "a\n\nb" gives "a", "", "b", and "a\r\nb\rc\n" gives "a", "b", "c".
QList<QByteArray> SplitAdLines(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.append(bytes.sliced(start, i - start).toByteArray());
        // CR LF is one line end; a CR alone or an LF alone is one too.
        i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < bytes.size())
        lines.append(bytes.sliced(start).toByteArray());
    return lines;
}

// Index 0 is the header. Lines before the first "*" are ignored, and each "*" opens a new entry
// whose fields start again at 0.
QList<TADRec> ParseAdList(QByteArrayView stored)
{
    const QList<QByteArray> lines = SplitAdLines(stored);
    QList<TADRec> list;
    int field = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i] == "*") {
            list.append(TADRec());
            field = 0;
            continue;
        }
        if (list.isEmpty())
            continue;
        FillField(list.last(), field, FromGbk(lines[i]));
        ++field;
    }
    return list;
}

// The header is "version|days|time". Without a second "|" the version is kept but StoredAt stays
// invalid, which makes the list due.
TAdHeader ParseAdHeader(QByteArrayView stored, const QLocale& locale)
{
    TAdHeader header;
    const QList<QByteArray> lines = SplitAdLines(stored);
    if (lines.isEmpty())
        return header;
    const QString first = FromGbk(lines.first());
    const qsizetype bar = first.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return header;
    header.Version = first.left(bar);
    const QString rest = first.mid(bar + 1);
    const qsizetype restBar = rest.indexOf(QLatin1Char('|'));
    if (restBar < 0)
        return header;
    bool ok = false;
    const int days = rest.left(restBar).toInt(&ok);
    header.Days = ok ? days : DefaultDays;
    header.StoredAt = ParseStoredTime(rest.mid(restBar + 1), locale);
    return header;
}

// The distance is counted either way and truncated: 2.9 days with Days 3 gives 2, not due, and a
// clock set back three days counts too.
bool IsAdListDue(const TAdHeader& header, const QDateTime& now)
{
    if (header.Version.isEmpty() || !header.StoredAt.isValid())
        return true;
    const qint64 wholeDays = std::llabs(header.StoredAt.secsTo(now)) / SecondsPerDay;
    return wholeDays >= header.Days;
}

// Same version gives no Stored bytes, so nothing is written.
TServedList PrepareServedList(
    QByteArrayView served, const QString& heldVersion, const QDateTime& now, const QLocale& locale)
{
    TServedList result;
    QList<QByteArray> lines = SplitAdLines(served);
    if (lines.isEmpty() || lines.last() != "$")
        return result;
    // Decoded before looking for "|": a GBK trail byte may have the same value.
    const QString header = FromGbk(lines.first());
    const qsizetype bar = header.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return result;
    result.Version = header.left(bar);
    if (result.Version == heldVersion) {
        result.Status = TServedList::SameVersion;
        return result;
    }
    lines.removeLast();
    // Written from the decoded text: a lone lead byte at the end of the served
    // header would otherwise pair with the "|" after it and hide the time.
    QString stored = header;
    if (!stored.endsWith(QLatin1Char('|')))
        stored += QLatin1Char('|');
    lines.first() = ToGbk(stored + FormatStoredTime(now, locale));
    // Every line, header included, is written back with CR LF.
    for (const QByteArray& line : std::as_const(lines)) {
        result.Stored.append(line);
        result.Stored.append("\r\n");
    }
    result.Status = TServedList::Store;
    return result;
}

// A short date "M/d/yy" becomes "M/d/yyyy"; a format already holding "yyyy" is kept.
QString StoredTimeFormat(const QLocale& locale)
{
    QString date = locale.dateFormat(QLocale::ShortFormat);
    if (!date.contains(QLatin1String("yyyy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString format = date + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
    // Some locales put no-break spaces in their formats, which GBK cannot hold.
    format.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    return format;
}

QString FormatStoredTime(const QDateTime& time, const QLocale& locale)
{
    return locale.toString(time, StoredTimeFormat(locale));
}

QDateTime ParseStoredTime(const QString& text, const QLocale& locale)
{
    return locale.toDateTime(text, StoredTimeFormat(locale));
}

// Control characters are refused, and the list file's name is compared without case.
bool IsPlainPicFile(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    }
    return name.compare(ListFileName, Qt::CaseInsensitive) != 0;
}

// Strict parsing with a required host: schemes other than http and https, and addresses without a
// host, are refused.
bool IsWebLink(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// A 100 x 30 picture gives a 102 x 32 panel at y (48 − 32) / 2 + 20 = 28; a 300 x 60 one gives 170
// x 48 at y 20.
QRect AdPanelRect(QSize picture, int topPanelWidth)
{
    constexpr int MaxWidth = 170;
    constexpr int MaxHeight = 48;
    constexpr int BandTop = 20;
    constexpr int RightGap = 8;
    const int width = picture.width() <= MaxWidth - 2 ? picture.width() + 2 : MaxWidth;
    const int height = picture.height() <= MaxHeight - 2 ? picture.height() + 2 : MaxHeight;
    return QRect(topPanelWidth - width - RightGap, (MaxHeight - height) / 2 + BandTop, width, height);
}
