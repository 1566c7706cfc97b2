// What a sync costs with 5,000 books and 10 machines, against Debian's
// rclone serving WebDAV on loopback: the bytes and the time of a round with
// nothing new, of one where another machine changed one book, and of one
// where this machine changed one book. Each figure is printed beside its
// floor: the bare listing for a round with nothing new, the listing plus one
// fetch (or one put) of a device file for a round with one change.
//
// syncbench [--books 5000] [--devices 10]
#include "../tests/online_tests/RcloneServer.h"

#include "app/library/BookmarkStore.h"
#include "app/library/SyncRound.h"
#include "online/SyncWebDav.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace
{

constexpr qint64 T0 = 1'800'000'000'000;

void Print(const char* name, double value, const char* unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

QString BookKey(int book)
{
    return QStringLiteral("%1").arg(quint64(book) * 0x9E3779B97F4A7C15ULL, 32, 16, QChar(u'0')).toUpper().right(32);
}

QString DeviceId(int device)
{
    return QStringLiteral("%1").arg(device, 16, 16, QChar(u'0'));
}

// Another machine that has read every book: a place and a mark each, and an
// encoding chosen for one book in ten.
TSyncLog OtherMachine(int device, int books)
{
    TSyncLog log(DeviceId(device));
    THybridClock clock;
    for (int book = 0; book < books; ++book) {
        const QString key = BookKey(book);
        const qint64 now = T0 + book;
        log.Record(clock, now, TSyncField::Place, key, {},
            QStringLiteral("0/%1|%2|%3").arg(book * 40 + device).arg(device).arg(1'000'000 + book));
        log.Record(clock, now, TSyncField::Mark, key, QStringLiteral("0/%1").arg(device * 40), QStringLiteral("1"));
        if (book % 10 == 0)
            log.Record(clock, now, TSyncField::Encoding, key, {}, QStringLiteral("GB18030"));
    }
    return log;
}

struct TRound {
    double Ms = 0;
    qint64 Bytes = 0;
    TSyncRoundResult Result;
};

TRound Sync(const QString& url, const TSyncFiles& files, qint64 now)
{
    TSyncWebDav transport { QUrl(url), {}, {} };
    QElapsedTimer timer;
    timer.start();
    TRound round;
    round.Result = RunSyncRound(transport, files, now);
    round.Ms = timer.nsecsElapsed() / 1e6;
    round.Bytes = transport.BytesMoved();
    if (!round.Result.Ok())
        std::fprintf(stderr, "sync failed: %s %s\n", qPrintable(SyncErrorText(round.Result.Error)),
            qPrintable(round.Result.LocalError));
    return round;
}

void Report(const char* name, const TRound& round, double floorMs, qint64 floorBytes)
{
    const std::string base(name);
    Print((base + "_ms").c_str(), round.Ms, "ms");
    Print((base + "_bytes").c_str(), double(round.Bytes), "bytes");
    Print((base + "_floor_ms").c_str(), floorMs, "ms");
    Print((base + "_floor_bytes").c_str(), double(floorBytes), "bytes");
    Print((base + "_ms_ratio").c_str(), round.Ms / floorMs, "x");
    Print((base + "_bytes_ratio").c_str(), double(round.Bytes) / double(floorBytes), "x");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int books = 5000;
    int devices = 10;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--books")
            books = args[i + 1].toInt();
        else if (args[i] == u"--devices")
            devices = args[i + 1].toInt();
    }

    TRcloneServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.StartError()));
        return 1;
    }
    const QString url = server.Url();
    std::printf("transport: WebDAV, rclone serve webdav on 127.0.0.1\nbooks: %d\ndevices: %d\n", books, devices);

    TSyncWebDav writer { QUrl(url), {}, {} };
    if (writer.MakeFolder())
        return 1;
    std::vector<TSyncLog> others;
    for (int device = 1; device < devices; ++device) {
        others.push_back(OtherMachine(device, books));
        if (const TSyncError error
            = writer.Put(DeviceId(device) + QLatin1String(SyncDeviceFileSuffix), FormatDeviceFile(others.back()))) {
            std::fprintf(stderr, "put failed: %s\n", qPrintable(error.Detail));
            return 1;
        }
    }
    Print("device_file_bytes", double(FormatDeviceFile(others.front()).size()), "bytes");

    // This machine: a full bookmark file of its own books.
    QTemporaryDir dir;
    const TSyncFiles files = TSyncFiles::InDataDir(dir.filePath(QStringLiteral("Data")));
    std::vector<std::pair<QString, QString>> own;
    for (int book = 0; book < std::min(books, MaxMarkLines); ++book)
        own.emplace_back(BookKey(book), QStringLiteral("0/80^0/%1").arg(book * 40));
    StoreBookmarkValues(files.MarkFile, own);

    const TRound first = Sync(url, files, T0 + 10'000'000);
    Print("first_sync_ms", first.Ms, "ms");
    Print("first_sync_bytes", double(first.Bytes), "bytes");

    // Floors: the bare listing, and one device file fetched.
    QElapsedTimer timer;
    TSyncWebDav probe { QUrl(url), {}, {} };
    timer.start();
    probe.List();
    const double listMs = timer.nsecsElapsed() / 1e6;
    const qint64 listBytes = probe.BytesMoved();
    timer.restart();
    const QByteArray fetched = probe.Get(DeviceId(1) + QLatin1String(SyncDeviceFileSuffix), 64 << 20).Body;
    const double getMs = timer.nsecsElapsed() / 1e6;
    const qint64 getBytes = probe.BytesMoved() - listBytes;

    const TRound idle = Sync(url, files, T0 + 10'100'000);
    Report("nothing_new", idle, listMs, listBytes);

    // Another machine moves in one book.
    THybridClock clock;
    clock.Observe(others.front().LastTime());
    others.front().Record(
        clock, T0 + 10'200'000, TSyncField::Place, BookKey(7), {}, QStringLiteral("0/4000|3|1000007"));
    writer.Put(DeviceId(1) + QLatin1String(SyncDeviceFileSuffix), FormatDeviceFile(others.front()));
    const TRound remote = Sync(url, files, T0 + 10'300'000);
    Report("one_remote_change", remote, listMs + getMs, listBytes + getBytes);
    Print("one_remote_change_updated_books", remote.Result.UpdatedKeys.size(), "books");

    // This machine moves in one book: its own file goes out.
    StoreBookmarks(files.MarkFile, BookKey(3), QStringLiteral("0/80^0/8000"));
    const TRound local = Sync(url, files, T0 + 10'400'000);
    Report("one_local_change", local, listMs + getMs, listBytes + getBytes);
    return 0;
}
