#include "app/library/SyncEvents.h"

#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace
{

constexpr char FormatHeader[] = "QUILLMERE-SYNC 1 ";
constexpr qint64 MaxWallMs = 1LL << 46; // far past any real clock, far below overflow
constexpr qint64 MaxCount = 1LL << 40;
constexpr qint64 MaxBookLength = 1LL << 40;
constexpr int MaxPositionDigits = 10;
// Beside letters and digits, what positions and places are made of.
const QByteArray KeptUnescaped = "/|";

QString IndexKey(const TSyncEvent& event)
{
    return event.Key + QChar(char16_t(event.Field)) + event.Item;
}

bool AllDigits(QStringView text, int maxDigits)
{
    return !text.isEmpty() && text.size() <= maxDigits
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

bool IsSyncPosition(QStringView text)
{
    const qsizetype slash = text.indexOf(u'/');
    return slash > 0 && AllDigits(text.first(slash), MaxPositionDigits)
        && AllDigits(text.sliced(slash + 1), MaxPositionDigits);
}

namespace
{

struct TPlace {
    QString Point;
    int LineInPage = 0;
    qint64 Length = 0;
};

std::optional<TPlace> ParsePlaceValue(QStringView value)
{
    const QList<QStringView> parts = value.split(u'|');
    if (parts.size() != 3)
        return std::nullopt;
    if (!parts[0].isEmpty() && !IsSyncPosition(parts[0]))
        return std::nullopt;
    bool lineOk = false;
    bool lengthOk = false;
    const int line = parts[1].toInt(&lineOk);
    const qint64 length = parts[2].toLongLong(&lengthOk);
    if (!lineOk || line < 0 || line > 39 || !lengthOk || length < 0 || length > MaxBookLength)
        return std::nullopt;
    return TPlace { parts[0].toString(), line, length };
}

QString PlaceValue(const TSyncBook& book)
{
    return book.Point + u'|' + QString::number(book.LineInPage) + u'|' + QString::number(book.Length);
}

bool IsEncodingName(QStringView name)
{
    static const QStringList names { QStringLiteral("GBK"), QStringLiteral("GB18030"), QStringLiteral("Big5"),
        QStringLiteral("UTF-8"), QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16BE") };
    return name.isEmpty() || names.contains(name.toString());
}

bool ValidEvent(const TSyncEvent& event)
{
    if (!IsBookKey(event.Key))
        return false;
    switch (event.Field) {
    case TSyncField::Place:
        return event.Item.isEmpty() && ParsePlaceValue(event.Value).has_value();
    case TSyncField::Mark:
        return IsSyncPosition(event.Item) && (event.Value == u"1" || event.Value == u"0");
    case TSyncField::Encoding:
        return event.Item.isEmpty() && IsEncodingName(event.Value);
    case TSyncField::Chapter:
        return event.Item.isEmpty() && event.Value.toUtf8().size() <= MaxSyncChapterValueBytes;
    }
    return false;
}

std::optional<qint64> ParseNumber(QByteArrayView text, qint64 max)
{
    if (text.isEmpty() || text.size() > 19)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

std::optional<QString> DecodeText(QByteArrayView encoded)
{
    // Positions and places need no escapes: the common case costs no decoder.
    if (std::all_of(encoded.begin(), encoded.end(), [](char c) { return c > ' ' && c < 0x7f && c != '%'; }))
        return QString::fromLatin1(encoded);
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toByteArray());
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<TSyncField> ParseField(QByteArrayView text)
{
    if (text.size() != 1)
        return std::nullopt;
    switch (text[0]) {
    case 'P':
        return TSyncField::Place;
    case 'M':
        return TSyncField::Mark;
    case 'E':
        return TSyncField::Encoding;
    case 'C':
        return TSyncField::Chapter;
    }
    return std::nullopt;
}

std::optional<TSyncEvent> ParseEventLine(QByteArrayView line)
{
    const QList<QByteArray> parts = line.toByteArray().split('\t');
    if (parts.size() != 7)
        return std::nullopt;
    const auto seq = ParseNumber(parts[0], MaxCount);
    const auto wall = ParseNumber(parts[1], MaxWallMs);
    const auto count = ParseNumber(parts[2], MaxCount);
    const auto field = ParseField(parts[3]);
    const auto item = DecodeText(parts[5]);
    const auto value = DecodeText(parts[6]);
    if (!seq || *seq < 1 || !wall || !count || !field || !item || !value)
        return std::nullopt;
    TSyncEvent event { *seq, { *wall, *count }, *field, QString::fromLatin1(parts[4]), *item, *value };
    if (!ValidEvent(event))
        return std::nullopt;
    return event;
}

// Positions of a "offset/line" text, for sorting; invalid ones sort last.
std::pair<qint64, qint64> PositionOrder(const QString& position)
{
    const qsizetype slash = position.indexOf(u'/');
    if (slash < 0)
        return { LLONG_MAX, LLONG_MAX };
    return { position.sliced(slash + 1).toLongLong(), position.first(slash).toLongLong() };
}

} // namespace

THlc THybridClock::Tick(qint64 physicalMs)
{
    if (physicalMs > FLast.Wall)
        FLast = { physicalMs, 0 };
    else
        ++FLast.Count;
    return FLast;
}

void THybridClock::Observe(const THlc& seen)
{
    FLast = std::max(FLast, seen);
}

THlc TSyncLog::LastTime() const
{
    THlc last;
    for (const TSyncEvent& event : FEvents)
        last = std::max(last, event.Time);
    return last;
}

void TSyncLog::Add(TSyncEvent event)
{
    FLastSeq = std::max(FLastSeq, event.Seq);
    const QString index = IndexKey(event);
    const auto found = FIndex.constFind(index);
    if (found != FIndex.constEnd()) {
        if (SyncEventBefore(FEvents[*found], FDevice, event, FDevice))
            FEvents[*found] = std::move(event);
        return;
    }
    FIndex.insert(index, FEvents.size());
    FEvents.push_back(std::move(event));
}

void TSyncLog::Record(THybridClock& clock, qint64 physicalMs, TSyncField field, const QString& key, const QString& item,
    const QString& value)
{
    Add({ FLastSeq + 1, clock.Tick(physicalMs), field, key, item, value });
}

QByteArray FormatDeviceFile(const TSyncLog& log)
{
    QByteArray bytes = FormatHeader + log.Device().toLatin1() + '\n';
    for (const TSyncEvent& event : log.Events()) {
        bytes += QByteArray::number(event.Seq) + '\t' + QByteArray::number(event.Time.Wall) + '\t'
            + QByteArray::number(event.Time.Count) + '\t' + char(event.Field) + '\t' + event.Key.toLatin1() + '\t'
            + event.Item.toUtf8().toPercentEncoding(KeptUnescaped) + '\t'
            + event.Value.toUtf8().toPercentEncoding(KeptUnescaped) + '\n';
    }
    return bytes;
}

TDeviceFileParse ParseDeviceFile(QByteArrayView bytes, const QString& expectedDevice, qint64 nowMs)
{
    if (bytes.size() > MaxSyncDeviceFileBytes)
        return { std::nullopt, QStringLiteral("文件过大") };
    const qsizetype headerEnd = bytes.indexOf('\n');
    const QByteArrayView header = headerEnd < 0 ? bytes : bytes.first(headerEnd);
    if (!header.startsWith(FormatHeader))
        return { std::nullopt, QStringLiteral("不是同步记录文件") };
    const QString device = QString::fromLatin1(header.sliced(qstrlen(FormatHeader)));
    if (!IsSyncDeviceId(device) || (!expectedDevice.isEmpty() && device != expectedDevice))
        return { std::nullopt, QStringLiteral("设备标识不符") };

    TSyncLog log(device);
    int lineNumber = 1;
    int events = 0;
    for (qsizetype start = headerEnd < 0 ? bytes.size() : headerEnd + 1; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (line.isEmpty())
            continue;
        if (++events > MaxSyncEventsPerFile)
            return { std::nullopt, QStringLiteral("记录过多") };
        std::optional<TSyncEvent> event = ParseEventLine(line);
        if (!event)
            return { std::nullopt, QStringLiteral("第 %1 行格式错误").arg(lineNumber) };
        if (event->Time.Wall > nowMs + MaxSyncClockLeadMs)
            continue;
        log.Add(std::move(*event));
    }
    return { std::move(log), {} };
}

bool IsSyncDeviceId(QStringView id)
{
    return id.size() == 16 && std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

QString MakeSyncDeviceId()
{
    const quint64 value = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1").arg(value, 16, 16, QChar(u'0'));
}

bool IsBookKey(QStringView key)
{
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
    });
}

bool SyncEventBefore(const TSyncEvent& a, const QString& deviceA, const TSyncEvent& b, const QString& deviceB)
{
    if (a.Time != b.Time)
        return a.Time < b.Time;
    if (deviceA != deviceB)
        return deviceA < deviceB;
    return a.Seq < b.Seq;
}

TSyncBooks MergeSyncLogs(const std::vector<const TSyncLog*>& logs)
{
    struct TWinner {
        const TSyncEvent* Event;
        const QString* Device;
    };
    QHash<QString, TWinner> winners;
    for (const TSyncLog* log : logs) {
        for (const TSyncEvent& event : log->Events()) {
            auto found = winners.find(IndexKey(event));
            if (found == winners.end())
                winners.insert(IndexKey(event), { &event, &log->Device() });
            else if (SyncEventBefore(*found->Event, *found->Device, event, log->Device()))
                *found = { &event, &log->Device() };
        }
    }
    TSyncBooks books;
    for (const TWinner& winner : std::as_const(winners)) {
        const TSyncEvent& event = *winner.Event;
        TSyncBook& book = books[event.Key];
        switch (event.Field) {
        case TSyncField::Place:
            if (const auto place = ParsePlaceValue(event.Value)) {
                book.Point = place->Point;
                book.LineInPage = place->LineInPage;
                book.Length = place->Length;
            }
            break;
        case TSyncField::Mark:
            if (event.Value == u"1")
                book.Marks.append(event.Item);
            break;
        case TSyncField::Encoding:
            book.Encoding = event.Value;
            break;
        case TSyncField::Chapter:
            book.Chapter = event.Value;
            break;
        }
    }
    for (TSyncBook& book : books)
        SortMarkPositions(book.Marks);
    return books;
}

std::vector<TSyncChange> DiffSyncBook(const TSyncBook& before, const TSyncBook& after)
{
    std::vector<TSyncChange> changes;
    if (before.Point != after.Point || before.LineInPage != after.LineInPage)
        changes.push_back({ TSyncField::Place, {}, PlaceValue(after) });
    const QSet<QString> had(before.Marks.begin(), before.Marks.end());
    const QSet<QString> has(after.Marks.begin(), after.Marks.end());
    for (const QString& mark : after.Marks)
        if (!had.contains(mark))
            changes.push_back({ TSyncField::Mark, mark, QStringLiteral("1") });
    for (const QString& mark : before.Marks)
        if (!has.contains(mark))
            changes.push_back({ TSyncField::Mark, mark, QStringLiteral("0") });
    if (before.Encoding != after.Encoding)
        changes.push_back({ TSyncField::Encoding, {}, after.Encoding });
    if (before.Chapter != after.Chapter)
        changes.push_back({ TSyncField::Chapter, {}, after.Chapter });
    return changes;
}

void SortMarkPositions(QStringList& marks)
{
    std::sort(marks.begin(), marks.end(),
        [](const QString& a, const QString& b) { return PositionOrder(a) < PositionOrder(b); });
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
}
