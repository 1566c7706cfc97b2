#pragma once
// What one machine tells the others about its books, and how the tellings of
// every machine become one state. Each machine keeps a log of its own changes
// as events: per book key, a move of the reading point, a bookmark put or
// taken away, an encoding chosen, a chapter choice. Every event carries the
// machine's counter and a hybrid logical clock time, so events order the same
// way on every machine even when their clocks disagree. The merge takes, per
// book and per item, the event latest in that order: a reading point is the
// last move (not the furthest page, so going back to re-read survives), a
// bookmark is there unless its last event took it away, the encoding and the
// chapter choice are the last chosen.
//
// A device file is the log of one machine, as text: a header naming the
// format and the device, then one event a line. Files of other machines come
// from outside, so the parser trusts nothing: any line that breaks the
// grammar or a bound rejects the whole file, and nothing in it is used.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <compare>
#include <optional>
#include <vector>

// A file past this is not a log of ours, whatever its content.
constexpr qint64 MaxSyncDeviceFileBytes = 32 << 20;
constexpr int MaxSyncEventsPerFile = 400000;
constexpr int MaxSyncChapterValueBytes = 1024;
// More machines than anyone reads on; past it, a listing is someone's flood.
constexpr int MaxSyncDevices = 64;
// An event this far ahead of our clock comes from a broken clock or a hostile
// file; it would win every merge from then on, so it is left out.
constexpr qint64 MaxSyncClockLeadMs = 24LL * 3600 * 1000;

inline constexpr char SyncDeviceFileSuffix[] = ".qms";

// Hybrid logical clock time: wall milliseconds, and a count that orders
// events within one millisecond or while the wall clock lags a time seen.
struct THlc {
    qint64 Wall = 0;
    qint64 Count = 0;

    friend auto operator<=>(const THlc&, const THlc&) = default;
};

class THybridClock
{
public:
    // A time later than every time this clock gave or observed.
    THlc Tick(qint64 physicalMs);
    // Moves the clock past a time seen in another machine's event.
    void Observe(const THlc& seen);
    THlc Last() const { return FLast; }

private:
    THlc FLast;
};

enum class TSyncField : char { Place = 'P', Mark = 'M', Encoding = 'E', Chapter = 'C' };

struct TSyncEvent {
    qint64 Seq = 0; // the device's own counter, from 1
    THlc Time;
    TSyncField Field = TSyncField::Place;
    QString Key; // book key, 32 upper-case hexadecimal digits
    // Mark: the position of the marked page. Others: empty.
    QString Item;
    // Place: "point|lineInPage|length" (point empty on page 1); Mark: "1" put,
    // "0" taken away; Encoding: the choice's name, empty for automatic;
    // Chapter: the chapter store's own value.
    QString Value;

    friend bool operator==(const TSyncEvent&, const TSyncEvent&) = default;
};

// What is synced of one book.
struct TSyncBook {
    QString Point; // position of the current page's first line; empty on page 1
    int LineInPage = 0;
    qint64 Length = 0; // bytes of the book file, for finding an earlier edition
    QStringList Marks; // positions of the marked pages, in page order
    QString Encoding;
    QString Chapter;

    friend bool operator==(const TSyncBook&, const TSyncBook&) = default;
};
using TSyncBooks = QHash<QString, TSyncBook>;

// The events of one device, the latest per book, field and item.
class TSyncLog
{
public:
    explicit TSyncLog(QString device = {})
        : FDevice(std::move(device))
    {
    }

    const QString& Device() const { return FDevice; }
    const std::vector<TSyncEvent>& Events() const { return FEvents; }
    qint64 LastSeq() const { return FLastSeq; }
    THlc LastTime() const;

    // Replaces the earlier event of the same book, field and item.
    void Add(TSyncEvent event);
    // A new event of this device: the next counter, the clock's next time.
    void Record(THybridClock& clock, qint64 physicalMs, TSyncField field, const QString& key, const QString& item,
        const QString& value);

private:
    QString FDevice;
    std::vector<TSyncEvent> FEvents;
    QHash<QString, size_t> FIndex; // book, field and item -> position in FEvents
    qint64 FLastSeq = 0;
};

QByteArray FormatDeviceFile(const TSyncLog& log);

struct TDeviceFileParse {
    std::optional<TSyncLog> Log;
    QString Error; // why the file was rejected, in plain words
};
// The log in bytes, or why it is rejected. expectedDevice, when given, must be
// the device the header names (a file cannot speak for another machine).
// Events later than nowMs + MaxSyncClockLeadMs are dropped, not rejected.
TDeviceFileParse ParseDeviceFile(QByteArrayView bytes, const QString& expectedDevice, qint64 nowMs);

// A device id: 16 lower-case hexadecimal digits.
bool IsSyncDeviceId(QStringView id);
QString MakeSyncDeviceId();
bool IsBookKey(QStringView key);
// "offset/line" in decimal digits.
bool IsSyncPosition(QStringView text);

// Order of two events of possibly different devices: time, then device, then counter.
bool SyncEventBefore(const TSyncEvent& a, const QString& deviceA, const TSyncEvent& b, const QString& deviceB);

// The state every machine arrives at from the same logs.
TSyncBooks MergeSyncLogs(const std::vector<const TSyncLog*>& logs);

// The events that turn before into after, for one book.
struct TSyncChange {
    TSyncField Field;
    QString Item;
    QString Value;
};
std::vector<TSyncChange> DiffSyncBook(const TSyncBook& before, const TSyncBook& after);

// The mark order of the bookmark file: by source line, then by byte offset.
void SortMarkPositions(QStringList& marks);
