// "Data/Mark.dat" of any bytes: a value stored for a book reads back, every
// other book's line survives byte for byte and in order, and storing the same
// value again changes nothing.
#include "FuzzSupport.h"

#include "app/library/BookmarkStore.h"
#include "common/NarrowText.h"

#include <QDir>
#include <QFile>

namespace
{

std::vector<QByteArray> LinesOf(const QString& path)
{
    std::vector<QByteArray> lines;
    ForEachFileLine(path, [&](QByteArrayView line) { lines.push_back(line.toByteArray()); });
    return lines;
}

bool NamesKey(const QByteArray& line, const QString& key)
{
    const qsizetype equals = line.indexOf('=');
    return equals >= 0 && NarrowToString(line.first(equals)).compare(key, Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString markFile = ScratchDir("marks") + QStringLiteral("/Data/Mark.dat");
    static const QString key = QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");
    QDir().mkpath(QFileInfo(markFile).absolutePath());
    const QByteArray bytes = Bytes(data, size);
    WriteWhole(markFile, bytes);

    // The value: the input's first line, when the file could hold it.
    const QString value = NarrowToString(bytes.left(bytes.indexOf('\n') < 0 ? 64 : bytes.indexOf('\n')).left(64));
    const std::vector<QByteArray> before = LinesOf(markFile);
    const TMarkWrite write = StoreBookmarks(markFile, key, value, std::chrono::milliseconds(0));
    if (value.contains(u'\r') || value.contains(u'\n')) {
        Require(write.Skipped && !write.Written, QStringLiteral("a value with a line break was stored"));
        return 0;
    }
    Require(write.Error.isEmpty(), QStringLiteral("store failed: ") + write.Error);
    // Deleting removes the book's first line only, so a later duplicate line
    // of the same book answers then.
    const auto keyLines
        = std::count_if(before.begin(), before.end(), [](const QByteArray& l) { return NamesKey(l, key); });
    if (!value.isEmpty() || keyLines < 2)
        Require(ReadBookmarks(markFile, key) == value, QStringLiteral("stored value does not read back"));

    // Every other line of the first MaxMarkLines, in order, byte for byte.
    const std::vector<QByteArray> after = LinesOf(markFile);
    Require(after.size() <= size_t(MaxMarkLines) || !write.Written, QStringLiteral("too many lines kept"));
    size_t at = 0;
    for (size_t i = 0; i < before.size() && i < size_t(MaxMarkLines) - 1; ++i) {
        if (NamesKey(before[i], key))
            continue;
        while (at < after.size() && after[at] != before[i])
            ++at;
        Require(at < after.size(), QStringLiteral("line %1 of another book was lost").arg(i));
        ++at;
    }

    // (With duplicate lines, deleting again deletes the next one.)
    if (!value.isEmpty() || keyLines < 2) {
        const TMarkWrite repeat = StoreBookmarks(markFile, key, value, std::chrono::milliseconds(0));
        Require(!repeat.Written && repeat.Error.isEmpty(), QStringLiteral("storing the same value again wrote"));
    }
    QFile::remove(markFile);
    return 0;
}
