/*
 * Turns differences between the state files and the last snapshot into events in this machine's
 * own log, then exchanges device logs with the shared folder and writes merged books back. Record
 * runs first for both entry points: it loads the device id, the index, the state files and the
 * snapshot, diffs them and appends events, saving the log before the snapshot. RunSyncRound lists
 * the folder, fetches files whose tag differs from the index, caches them under Remote and puts
 * the own log when it has unsent events. Only after that does it merge and apply. Remote.idx
 * carries the counters, tags and retry keys from one round to the next.
 */
#include "app/library/SyncRound.h"

#include "common/NarrowText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <memory>

namespace
{

// What the sync folder remembers between rounds besides the logs.
struct TSyncIndex {
    qint64 SentSeq = 0; // own events up to this counter are in the shared folder
    THlc Seen; // latest time seen in another machine's file
    QHash<QString, QString> Tags; // remote file name -> tag of the copy we hold (or rejected)
    QSet<QString> Retry; // books a round could not write; the next one tries again
};

QString IndexPath(const TSyncFiles& files)
{
    return files.SyncDir + QStringLiteral("/Remote.idx");
}
QString SnapshotPath(const TSyncFiles& files)
{
    return files.SyncDir + QStringLiteral("/Local.dat");
}
QString CacheDir(const TSyncFiles& files)
{
    return files.SyncDir + QStringLiteral("/Remote");
}
QString OwnLogPath(const TSyncFiles& files, const QString& device)
{
    return files.SyncDir + u'/' + device + QLatin1String(SyncDeviceFileSuffix);
}

TSyncIndex LoadIndex(const TSyncFiles& files)
{
    TSyncIndex index;
    // Each index line is tab-separated with a leading word; lines with an unknown word or wrong
    // field count are ignored.
    ForEachFileLine(IndexPath(files), [&](QByteArrayView line) {
        const QList<QByteArray> parts = line.toByteArray().split('\t');
        if (parts.size() == 2 && parts[0] == "sent")
            index.SentSeq = parts[1].toLongLong();
        else if (parts.size() == 3 && parts[0] == "seen")
            index.Seen = { parts[1].toLongLong(), parts[2].toLongLong() };
        else if (parts.size() == 3 && parts[0] == "file")
            index.Tags.insert(QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2]));
        else if (parts.size() == 2 && parts[0] == "retry")
            index.Retry.insert(QString::fromLatin1(parts[1]));
    });
    return index;
}

TSaveResult SaveIndex(const TSyncFiles& files, const TSyncIndex& index)
{
    // The same line formats that LoadIndex reads, with "sent" and "seen" always written first.
    QByteArray bytes = "sent\t" + QByteArray::number(index.SentSeq) + "\nseen\t" + QByteArray::number(index.Seen.Wall)
        + '\t' + QByteArray::number(index.Seen.Count) + '\n';
    for (auto it = index.Tags.begin(); it != index.Tags.end(); ++it)
        bytes += "file\t" + it.key().toUtf8() + '\t' + it.value().toUtf8() + '\n';
    for (const QString& key : index.Retry)
        bytes += "retry\t" + key.toLatin1() + '\n';
    return WriteFileAtomically(IndexPath(files), bytes);
}

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    // A missing, unreadable or oversized file yields empty bytes, which the parsers then reject.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxSyncDeviceFileBytes)
        return {};
    return file.readAll();
}

TSyncLog LoadOwnLog(const TSyncFiles& files, const QString& device)
{
    // Our own file: a time ahead of the clock is ours too, so no lead limit.
    const TDeviceFileParse parsed
        = ParseDeviceFile(ReadWhole(OwnLogPath(files, device)), device, std::numeric_limits<qint64>::max() / 2);
    // An own log that cannot be parsed starts again as an empty log for this device.
    return parsed.Log ? *parsed.Log : TSyncLog(device);
}

// "<device id>.qms" of another machine.
bool IsOtherDeviceFile(const QString& name, const QString& own)
{
    // Sixteen lowercase hex characters followed by ".qms"; the own file is excluded even though it
    // matches.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{16}\\.qms$"));
    return pattern.match(name).hasMatch() && name != own + QLatin1String(SyncDeviceFileSuffix);
}

QString DeviceOf(const QString& fileName)
{
    // The first 16 characters, which is the id part the pattern checks.
    return fileName.left(16);
}

// Equal for the state files: the length is only carried along.
bool SameForFiles(const TSyncBook& a, const TSyncBook& b)
{
    // Length is left out, so a book that differs only in length needs no write.
    return a.Point == b.Point && a.LineInPage == b.LineInPage && a.Marks == b.Marks && a.Encoding == b.Encoding
        && a.Chapter == b.Chapter;
}

struct TRecorded {
    TSyncRoundResult Result;
    QString Device;
    TLocalBooks Local;
    TSyncIndex Index;
    // Set only when Record reaches its end; RunSyncRound dereferences it only after checking that
    // LocalError is empty.
    std::optional<TSyncLog> Own; // loaded when it had to change
};

TRecorded Record(const TSyncFiles& files, qint64 nowMs)
{
    TRecorded recorded;
    TSyncRoundResult& result = recorded.Result;
    // The cache folder also creates the sync folder itself, which the device id and logs need.
    if (!QDir().mkpath(CacheDir(files))) {
        result.LocalError = QDir::toNativeSeparators(files.SyncDir) + QStringLiteral(": 无法建立文件夹");
        return recorded;
    }
    const TDeviceId device = LoadOrMakeDeviceId(files.SyncDir);
    if (!device.Status) {
        result.LocalError = device.Status.Error;
        return recorded;
    }
    recorded.Device = device.Id;
    recorded.Index = LoadIndex(files);
    recorded.Local = ReadLocalBooks(files);
    if (!recorded.Local.Ok) {
        result.LocalError = recorded.Local.Error;
        return recorded;
    }
    const TSyncBooks snapshot = LoadSyncSnapshot(SnapshotPath(files));
    // What the reader's files say, with what a full bookmark file lost put back.
    TSyncBooks local = recorded.Local.Books;
    // A full bookmark file drops its oldest book to take a new one: that is
    // no reader's removal, and must not remove the book on other machines.
    if (recorded.Local.MarkFileFull) {
        // Applies only to books that still exist in another state file but have no bookmark line.
        // They get the snapshot's marks and point, so the diff sees no mark change for them.
        for (auto it = local.begin(); it != local.end(); ++it) {
            if (recorded.Local.MarkKeys.contains(it.key()))
                continue;
            const TSyncBook known = snapshot.value(it.key());
            it->Marks = known.Marks;
            it->Point = known.Point;
        }
    }

    std::vector<std::pair<QString, TSyncChange>> changes;
    // Books present now are diffed against the snapshot; a book that is new here is diffed against
    // an empty one.
    for (auto it = local.begin(); it != local.end(); ++it)
        for (TSyncChange& change : DiffSyncBook(snapshot.value(it.key()), it.value()))
            changes.emplace_back(it.key(), std::move(change));
    // Books gone from every file are recorded as removed, but not while the bookmark file is full,
    // because eviction there is not a removal.
    if (!recorded.Local.MarkFileFull) {
        for (auto it = snapshot.begin(); it != snapshot.end(); ++it)
            if (!local.contains(it.key()))
                for (TSyncChange& change : DiffSyncBook(it.value(), {}))
                    changes.emplace_back(it.key(), std::move(change));
    }

    TSyncLog own = LoadOwnLog(files, device.Id);
    // Events recorded in an earlier round but never put are still pending.
    result.UploadPending = own.LastSeq() > recorded.Index.SentSeq;
    if (!changes.empty()) {
        THybridClock clock;
        // The clock starts after both the own log's last time and the latest remote time, so new
        // events order after everything already seen.
        clock.Observe(own.LastTime());
        clock.Observe(recorded.Index.Seen);
        for (const auto& [key, change] : changes)
            own.Record(clock, nowMs, change.Field, key, change.Item, change.Value);
        // The log is saved before the snapshot. If this fails the snapshot stays as it was, and
        // the same changes are found again next round.
        const TSaveResult saved = WriteFileAtomically(OwnLogPath(files, device.Id), FormatDeviceFile(own));
        if (!saved) {
            result.LocalError = saved.Error;
            return recorded;
        }
        // Recorded: the snapshot may now follow the files.
        const TSaveResult snap = SaveSyncSnapshot(SnapshotPath(files), local);
        if (!snap) {
            result.LocalError = snap.Error;
            return recorded;
        }
        result.UploadPending = true;
    }
    recorded.Own = std::move(own);
    return recorded;
}

} // namespace

TDeviceId LoadOrMakeDeviceId(const QString& syncDir)
{
    const QString path = syncDir + u'/' + QLatin1String(SyncDeviceIdFileName);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString id = QString::fromLatin1(file.read(64)).trimmed();
        if (IsSyncDeviceId(id))
            return { id, {} };
    }
    const QString id = MakeSyncDeviceId();
    QDir().mkpath(syncDir);
    const TSaveResult saved = WriteFileAtomically(path, id.toLatin1() + '\n');
    return { saved ? id : QString(), saved };
}

TSyncRoundResult RecordLocalChanges(const TSyncFiles& files, qint64 nowMs)
{
    return Record(files, nowMs).Result;
}

TSyncRoundResult RunSyncRound(TSyncTransport& transport, const TSyncFiles& files, qint64 nowMs)
{
    TRecorded recorded = Record(files, nowMs);
    TSyncRoundResult& result = recorded.Result;
    if (!result.LocalError.isEmpty())
        return result;
    TSyncIndex& index = recorded.Index;
    TSyncLog& own = *recorded.Own;

    TSyncListing listing = transport.List();
    if (listing.Error) {
        result.Error = listing.Error;
        return result;
    }
    if (listing.FolderMissing) {
        if (const TSyncError made = transport.MakeFolder()) {
            result.Error = made;
            return result;
        }
    }

    std::vector<TSyncRemoteFile> changed;
    int devices = 0;
    for (const TSyncRemoteFile& file : listing.Files) {
        if (!IsOtherDeviceFile(file.Name, recorded.Device))
            continue;
        // Counts only other devices' files; after MaxSyncDevices the rest of the listing is not
        // looked at.
        if (++devices > MaxSyncDevices) {
            result.Notices << QStringLiteral("同步文件夹中的设备超过 %1 台，其余已跳过").arg(MaxSyncDevices);
            break;
        }
        // A file whose tag matches the index is one already cached or already rejected, so it is
        // not fetched again.
        if (index.Tags.value(file.Name) != file.Tag)
            changed.push_back(file);
    }

    // The state as it stood before this round's files.
    std::vector<std::unique_ptr<TSyncLog>> caches;
    const auto mergeAll = [&]() {
        std::vector<const TSyncLog*> logs { &own };
        for (const auto& cache : caches)
            logs.push_back(cache.get());
        return MergeSyncLogs(logs);
    };
    // With no new files and nothing to retry, the round only uploads and writes no state files.
    const bool merging = !changed.empty() || !index.Retry.isEmpty();
    QHash<QString, size_t> cacheOf;
    TSyncBooks before;
    if (merging) {
        const QDir cacheDir(CacheDir(files));
        for (const QString& name : cacheDir.entryList({ QStringLiteral("*.qms") }, QDir::Files)) {
            if (!IsOtherDeviceFile(name, recorded.Device))
                continue;
            // Cached copies that no longer parse are left out of the merge.
            TDeviceFileParse parsed = ParseDeviceFile(ReadWhole(cacheDir.filePath(name)), DeviceOf(name), nowMs);
            if (!parsed.Log)
                continue;
            cacheOf.insert(name, caches.size());
            caches.push_back(std::make_unique<TSyncLog>(std::move(*parsed.Log)));
        }
        // The own log here already holds this round's events, so before and after differ only by
        // the fetched files.
        before = mergeAll();
    }

    for (const TSyncRemoteFile& file : changed) {
        if (file.Size > MaxSyncDeviceFileBytes) {
            result.Notices << QStringLiteral("%1：文件过大，已跳过").arg(file.Name);
            // The tag is remembered so the same oversized file is reported only once.
            index.Tags.insert(file.Name, file.Tag);
            continue;
        }
        TSyncFetch fetched = transport.Get(file.Name, MaxSyncDeviceFileBytes);
        if (fetched.Error.Kind == TSyncErrorKind::TooLarge) {
            result.Notices << QStringLiteral("%1：文件过大，已跳过").arg(file.Name);
            index.Tags.insert(file.Name, file.Tag);
            continue;
        }
        // Any other fetch error ends the round before anything is applied; tags saved so far keep
        // the files already cached.
        if (fetched.Error) {
            result.Error = fetched.Error;
            SaveIndex(files, index);
            return result;
        }
        ++result.Fetched;
        TDeviceFileParse parsed = ParseDeviceFile(fetched.Body, DeviceOf(file.Name), nowMs);
        // Remembered by its tag, so the same bad file is neither fetched nor reported again.
        index.Tags.insert(file.Name, file.Tag);
        if (!parsed.Log) {
            result.Notices << QStringLiteral("%1：%2，已跳过").arg(file.Name, parsed.Error);
            continue;
        }
        const TSaveResult kept = WriteFileAtomically(CacheDir(files) + u'/' + file.Name, fetched.Body);
        if (!kept) {
            result.LocalError = kept.Error;
            // The tag is dropped so this file is fetched again next round.
            index.Tags.remove(file.Name);
            SaveIndex(files, index);
            return result;
        }
        index.Seen = std::max(index.Seen, parsed.Log->LastTime());
        // A newer copy replaces that device's cached log in place; a device seen for the first
        // time is added to the list.
        if (const auto found = cacheOf.constFind(file.Name); found != cacheOf.constEnd())
            *caches[*found] = std::move(*parsed.Log);
        else
            caches.push_back(std::make_unique<TSyncLog>(std::move(*parsed.Log)));
    }

    if (own.LastSeq() > index.SentSeq) {
        const QString ownName = recorded.Device + QLatin1String(SyncDeviceFileSuffix);
        if (const TSyncError sent = transport.Put(ownName, FormatDeviceFile(own))) {
            result.Error = sent;
            SaveIndex(files, index);
            return result;
        }
        // SentSeq moves only after a successful put, so a failed upload is tried again.
        index.SentSeq = own.LastSeq();
        result.Sent = true;
    }
    // Reached only after a successful put, or when there was nothing to send.
    result.UploadPending = false;

    if (merging) {
        const TSyncBooks after = mergeAll();
        // Books left over from a failed round are tried again together with the ones whose merged
        // state changed.
        QSet<QString> keys = index.Retry;
        for (auto it = after.begin(); it != after.end(); ++it)
            if (!(before.value(it.key()) == it.value()))
                keys.insert(it.key());
        index.Retry.clear();
        // The reader may have written a book while the files came in: its
        // change wins and is recorded by the next round.
        const TLocalBooks now = ReadLocalBooks(files);
        std::vector<TSyncApply> writes;
        for (const QString& key : keys) {
            const TSyncBook current = now.Books.value(key);
            // The book changed on disk since Record read it, so it is put off to a later round
            // rather than overwritten.
            if (!SameForFiles(current, recorded.Local.Books.value(key))) {
                index.Retry.insert(key);
                continue;
            }
            const TSyncBook merged = after.value(key);
            // Merged state that already matches the files needs no write.
            if (!SameForFiles(merged, current))
                writes.push_back({ key, merged, current, now.Paths.value(key) });
        }
        const TSaveResult applied = ApplySyncBooks(files, writes);
        if (!applied)
            result.LocalError = applied.Error;
        for (const TSyncApply& write : writes) {
            // A failed file is tried again next round; the stores wrote the others.
            if (!applied)
                index.Retry.insert(write.Key);
            result.UpdatedKeys << write.Key;
        }
        if (!result.UpdatedKeys.isEmpty()) {
            // What sync wrote is no change of the reader's.
            // Only those books: one the reader changed meanwhile is still to be recorded.
            const TLocalBooks written = ReadLocalBooks(files);
            // Starts from the files as Record read them, so other books keep their pending changes
            // for the next round's diff.
            TSyncBooks snapshot = recorded.Local.Books;
            for (const QString& key : std::as_const(result.UpdatedKeys)) {
                if (written.Books.contains(key))
                    snapshot.insert(key, written.Books.value(key));
                else
                    snapshot.remove(key);
            }
            // The snapshot is left unchanged if the state files cannot be read back.
            if (written.Ok)
                SaveSyncSnapshot(SnapshotPath(files), snapshot);
        }
    }
    // An index save failure is reported only when no earlier local error is already set.
    if (const TSaveResult saved = SaveIndex(files, index); !saved && result.LocalError.isEmpty())
        result.LocalError = saved.Error;
    return result;
}
