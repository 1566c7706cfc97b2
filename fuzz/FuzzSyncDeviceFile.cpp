// Another machine's device file of any bytes: the parser either rejects it
// with a reason or gives a log that writes back to bytes it reads the same
// way, and merging that log with ours gives books whose marks are positions
// in page order and whose fields the state files can hold.
#include "FuzzSupport.h"

#include "app/library/SyncEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString device = QStringLiteral("0123456789abcdef");
    constexpr qint64 now = 1'800'000'000'000;
    QByteArray bytes = Bytes(data, size);
    // Most inputs should reach the event lines, not fail on the header.
    if (!bytes.startsWith("QUILLMERE"))
        bytes.prepend("QUILLMERE-SYNC 1 " + device.toLatin1() + '\n');
    const TDeviceFileParse parsed = ParseDeviceFile(bytes, device, now);
    if (!parsed.Log) {
        Require(!parsed.Error.isEmpty(), QStringLiteral("rejected without a reason"));
        return 0;
    }
    const TDeviceFileParse again = ParseDeviceFile(FormatDeviceFile(*parsed.Log), device, now);
    Require(again.Log.has_value(), QStringLiteral("a parsed log does not read back: ") + again.Error);
    Require(again.Log->Events() == parsed.Log->Events(), QStringLiteral("a parsed log reads back different"));

    TSyncLog own(QStringLiteral("fedcba9876543210"));
    const TSyncBooks books = MergeSyncLogs({ &own, &*parsed.Log });
    for (auto it = books.begin(); it != books.end(); ++it) {
        Require(IsBookKey(it.key()), QStringLiteral("a merged book has no book key"));
        const TSyncBook& book = it.value();
        Require(book.Point.isEmpty() || IsSyncPosition(book.Point), QStringLiteral("a reading point is no position"));
        Require(book.LineInPage >= 0 && book.LineInPage < 40, QStringLiteral("line in page out of range"));
        QStringList sorted = book.Marks;
        SortMarkPositions(sorted);
        Require(sorted == book.Marks, QStringLiteral("marks out of page order"));
        for (const QString& mark : book.Marks)
            Require(IsSyncPosition(mark), QStringLiteral("a mark is no position"));
    }
    return 0;
}
