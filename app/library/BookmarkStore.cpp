#include "app/library/BookmarkStore.h"

#include "common/NarrowText.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <algorithm>
#include <optional>
#include <vector>

namespace
{

// The value of line when its name is key, compared without regard to case.
std::optional<QByteArrayView> ValueForKey(QByteArrayView line, const QString& key)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    if (NarrowToString(line.first(equals)).compare(key, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return line.sliced(equals + 1);
}

bool HoldsLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

TMarkWrite SkippedBecause(const QString& why)
{
    return { false, true, why };
}

TMarkWrite FailedBecause(const QString& why)
{
    return { false, false, why };
}

struct TMarkLines {
    std::vector<QByteArray> Lines;
    TReadResult Status;
};

// Only the first MaxMarkLines lines can survive a write, so only they are kept.
TMarkLines LoadMarkLines(const QString& markFile)
{
    TMarkLines result;
    result.Status = ForEachFileLine(markFile, [&](QByteArrayView line) {
        if (result.Lines.size() < MaxMarkLines)
            result.Lines.emplace_back(line.toByteArray());
    });
    return result;
}

enum class TLockTaken { Yes, Busy, Refused };

TLockTaken TakeLock(QLockFile& lock, const QString& lockFile, std::chrono::milliseconds wait)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (lock.tryLock(0))
            return TLockTaken::Yes;
        if (lock.error() != QLockFile::LockFailedError)
            return TLockTaken::Refused;
        // QLockFile recognises a lock whose owner is gone by the process id
        // in it, but an empty one only by its age, after MarkLockStaleTime:
        // a copy killed while taking the lock would cost every save for
        // seconds.
        if (IsAbandonedEmptyLock(lockFile) && QFile::remove(lockFile))
            continue;
        if (waited.elapsed() >= wait.count())
            return TLockTaken::Busy;
        QThread::msleep(20);
    }
}

QByteArray JoinLines(const std::vector<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Puts key's value into lines as StoreBookmarks does; true when they changed.
bool PutMarkValue(std::vector<QByteArray>& lines, const QString& key, const QString& value)
{
    const QByteArray newLine = StringToNarrow(key + u'=' + value);
    const auto found = std::find_if(
        lines.begin(), lines.end(), [&](const QByteArray& line) { return ValueForKey(line, key).has_value(); });
    if (found == lines.end()) {
        if (value.isEmpty())
            return false;
        lines.insert(lines.begin(), newLine);
    } else if (value.isEmpty()) {
        lines.erase(found);
    } else {
        if (NarrowToString(*ValueForKey(*found, key)) == value)
            return false;
        *found = newLine;
    }
    return true;
}

} // namespace

QString ReadBookmarks(const QString& markFile, const QString& key)
{
    return ReadBookmarkRecord(markFile, key).Value;
}

TMarkRead ReadBookmarkRecord(const QString& markFile, const QString& key)
{
    if (key.isEmpty())
        return {};
    std::optional<QString> found;
    const TReadResult status = ForEachFileLine(markFile, [&](QByteArrayView line) {
        if (found)
            return;
        if (const auto value = ValueForKey(line, key))
            found = NarrowToString(*value);
    });
    // Lines before a read error are whole, so a value found there is sound.
    if (found)
        return { *found, true, {} };
    return { QString(), status.Ok, status.Error };
}

QString BuildMarkValue(const TPages& pages, int curPage)
{
    QString value;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pages.Bookmarked(i))
            continue;
        if (!value.isEmpty())
            value += u'|';
        value += PositionText(pages.Start(i));
    }
    // The current page may still name a page of the previous book.
    if (curPage > 1 && static_cast<size_t>(curPage) <= pages.size())
        value += u'^' + PositionText(pages.Start(size_t(curPage - 1)));
    return value;
}

TMarkWrite StoreBookmarks(
    const QString& markFile, const QString& key, const QString& value, std::chrono::milliseconds lockWait)
{
    if (key.isEmpty() || key.contains(u'=') || HoldsLineBreak(key) || HoldsLineBreak(value))
        return SkippedBecause(QStringLiteral("bookmark key or value cannot be stored: ") + key);
    return StoreBookmarkValues(markFile, { { key, value } }, lockWait);
}

TMarkWrite StoreBookmarkValues(
    const QString& markFile, const std::vector<std::pair<QString, QString>>& values, std::chrono::milliseconds lockWait)
{
    const QString folder = QFileInfo(markFile).absolutePath();
    if (!QDir().mkpath(folder))
        return FailedBecause(QDir::toNativeSeparators(folder) + QStringLiteral(": cannot create the folder"));
    const QString lockFile = markFile + QStringLiteral(".lock");
    QLockFile lock(lockFile);
    lock.setStaleLockTime(MarkLockStaleTime);
    switch (TakeLock(lock, lockFile, lockWait)) {
    case TLockTaken::Yes:
        break;
    case TLockTaken::Busy:
        return SkippedBecause(
            QDir::toNativeSeparators(markFile) + QStringLiteral(": another copy of the program holds it locked"));
    case TLockTaken::Refused:
        return FailedBecause(QDir::toNativeSeparators(lockFile) + QStringLiteral(": cannot create the lock file"));
    }
    TMarkLines loaded = LoadMarkLines(markFile);
    if (!loaded.Status.Ok)
        return SkippedBecause(QDir::toNativeSeparators(markFile) + QStringLiteral(": ") + loaded.Status.Error);
    bool changed = false;
    for (const auto& [key, value] : values) {
        if (key.isEmpty() || key.contains(u'=') || HoldsLineBreak(key) || HoldsLineBreak(value))
            continue;
        // Each book's write cuts the list, as one write after another would.
        if (PutMarkValue(loaded.Lines, key, value)) {
            changed = true;
            if (loaded.Lines.size() > MaxMarkLines)
                loaded.Lines.resize(MaxMarkLines);
        }
    }
    if (!changed)
        return SkippedBecause({});
    const TSaveResult saved = WriteFileAtomically(markFile, JoinLines(loaded.Lines));
    if (!saved)
        return FailedBecause(saved.Error);
    return { true, false, {} };
}
