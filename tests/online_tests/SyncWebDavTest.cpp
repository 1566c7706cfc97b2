/*
 * Tests one sync round over WebDAV in three ways. A table of server faults runs against the local
 * fake server. Real rounds between two machines go through an rclone WebDAV server. Plain checks
 * cover the address rules and the PROPFIND parser. Each TMachine is its own state folder, and Sync
 * runs RunSyncRound with a time the test passes in, so the order of events follows those numbers
 * rather than the real clock.
 */
#include "LocalHttpServer.h"
#include "RcloneServer.h"

#include "app/library/BookPlaceStore.h"
#include "app/library/BookmarkStore.h"
#include "app/library/SyncRound.h"
#include "online/SyncWebDav.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace
{

const QString Key = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
// Start time in milliseconds; later rounds add offsets such as Minute or a few thousand.
constexpr qint64 T0 = 1'800'000'000'000;
constexpr qint64 Minute = 60'000;
// Its TimeoutMs and MaxListBytes bound the fault cases. A stalled server must fail within three
// time-outs plus a second, and the flood sends one byte past the listing cap.
const TSyncWebDavOptions Quick { 400, 1 << 20 };

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so before-and-after comparisons still work when
    // a state file does not exist.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One machine: a state folder of its own.
struct TMachine {
    QTemporaryDir Dir;
    TSyncFiles Files = TSyncFiles::InDataDir(Dir.filePath(QStringLiteral("Data")));

    void Read(const QString& value, int lineInPage = 0) const
    {
        StoreBookmarks(Files.MarkFile, Key, value);
        StoreBookPlace(Files.PlaceFile, { Key, 5000, lineInPage, Dir.filePath(QStringLiteral("book.txt")) });
    }
    QString Record() const { return ReadBookmarks(Files.MarkFile, Key); }
    QString DeviceFileName() const
    {
        // Built from the device id taken from the sync folder plus the device file suffix. This is
        // the name under which the round uploads this machine's file.
        return LoadOrMakeDeviceId(Files.SyncDir).Id + QLatin1String(SyncDeviceFileSuffix);
    }
    TSyncRoundResult Sync(const QString& url, qint64 now, const QString& user = {}, const QString& password = {},
        TSyncWebDavOptions options = Quick) const
    {
        // Each call builds its own transport from the address, the credentials and the options.
        TSyncWebDav transport(QUrl(url), user, password, options);
        return RunSyncRound(transport, Files, now);
    }
};

QByteArray Listing(const QStringList& names)
{
    // A minimal multistatus body. It holds the folder itself as a collection, then one file entry
    // per name with a fixed etag and length, which is enough for ParsePropfind to list them.
    QByteArray xml = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/dav/</D:href>"
                     "<D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop></D:propstat>"
                     "</D:response>";
    for (const QString& name : names)
        xml += "<D:response><D:href>/dav/" + name.toUtf8() + "</D:href><D:propstat><D:prop><D:getetag>\"1\"</D:getetag>"
            + "<D:getcontentlength>1000</D:getcontentlength><D:resourcetype/></D:prop></D:propstat></D:response>";
    return xml + "</D:multistatus>";
}

// A device file name of some other machine. Listings include it so the round tries to fetch it.
const QString OtherDevice = QStringLiteral("00000000000000aa.qms");

// A fault the server makes; the round must fail with the kind named, queue
// the machine's change, and leave its state files as they were.
struct TFaultCase {
    const char* Name;
    TSyncErrorKind Expected;
    // Prepares the fake server for machine; the address to sync with.
    std::function<QString(TLocalHttpServer&, const TMachine&)> Arrange;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const TFaultCase& c, std::ostream* os)
{
    *os << c.Name;
}

class SyncFault : public ::testing::TestWithParam<TFaultCase>
{
};

// Each entry names the fault, the error kind the round must report, and how to arrange the server.
const TFaultCase FaultCases[] = {
    { "ServerDownAtStart", TSyncErrorKind::Unreachable,
        [](TLocalHttpServer&, const TMachine&) {
            // Built but never started. Its port was free when picked and nobody listens there, so
            // only the address is used.
            TRcloneServer gone;
            return gone.Url(); // nobody listens on that port
        } },
    { "ConnectionDroppedMidTransfer", TSyncErrorKind::Unreachable,
        [](TLocalHttpServer& server, const TMachine&) {
            server.Serve(QStringLiteral("/dav/"), Listing({ OtherDevice }), 207);
            // The listing advertises the other device's file. Fetching it gets 100 of 1000
            // announced bytes and then a reset, which must count as unreachable.
            server.Drop(QStringLiteral("/dav/") + OtherDevice, 1000, 100);
            return server.Url(QStringLiteral("/dav/"));
        } },
    { "Forbidden403", TSyncErrorKind::Forbidden,
        [](TLocalHttpServer& server, const TMachine&) {
            server.Serve(QStringLiteral("/dav/"), "no", 403);
            return server.Url(QStringLiteral("/dav/"));
        } },
    { "InsufficientStorage507", TSyncErrorKind::NoSpace,
        [](TLocalHttpServer& server, const TMachine& machine) {
            server.Serve(QStringLiteral("/dav/"), Listing({}), 207);
            // The listing is empty, and only the upload of this machine's own file gets 507, so
            // the failure comes at the sending step.
            server.Serve(QStringLiteral("/dav/") + machine.DeviceFileName(), "full", 507);
            return server.Url(QStringLiteral("/dav/"));
        } },
    { "SlowerThanTheTimeOut", TSyncErrorKind::Timeout,
        [](TLocalHttpServer& server, const TMachine&) {
            server.Stall(QStringLiteral("/dav/"));
            return server.Url(QStringLiteral("/dav/"));
        } },
    { "HugeListing", TSyncErrorKind::TooLarge,
        [](TLocalHttpServer& server, const TMachine&) {
            // One byte past the listing cap, with no length announced, so the cap can only be
            // found while reading.
            server.Flood(QStringLiteral("/dav/"), Quick.MaxListBytes + 1);
            return server.Url(QStringLiteral("/dav/"));
        } },
    { "TlsHandshakeFails", TSyncErrorKind::Tls,
        [](TLocalHttpServer& server, const TMachine&) {
            // A server that answers plain text where a TLS handshake was asked for.
            auto* plain = new QTcpServer(&server);
            plain->listen(QHostAddress::LocalHost);
            // Answers every connection with plain HTTP text, so the client's TLS handshake reads
            // bytes that are not TLS. This listener is parented to the fake server and ends with
            // it.
            QObject::connect(plain, &QTcpServer::newConnection, plain, [plain] {
                while (QTcpSocket* socket = plain->nextPendingConnection())
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
            });
            // An https address on a port that only speaks plain text.
            return QStringLiteral("https://127.0.0.1:%1/dav/").arg(plain->serverPort());
        } },
    { "PlainHttpToAPublicAddress", TSyncErrorKind::Insecure,
        [](TLocalHttpServer&, const TMachine&) { return QStringLiteral("http://203.0.113.9/dav/"); } },
};

} // namespace

TEST_P(SyncFault, FailsWithItsKindQueuesTheChangeAndTouchesNoStateFile)
{
    TLocalHttpServer server;
    TMachine machine;
    machine.Read(QStringLiteral("0/80^0/1200"), 5);
    const QString url = GetParam().Arrange(server, machine);
    // These snapshots are taken before the round and must match the files byte for byte
    // afterwards.
    const QByteArray marks = ReadAll(machine.Files.MarkFile);
    const QByteArray places = ReadAll(machine.Files.PlaceFile);

    QElapsedTimer took;
    took.start();
    const TSyncRoundResult result = machine.Sync(url, T0);
    // Allows three full time-outs plus a second; with a 400 ms time-out that is 2200 ms.
    EXPECT_LT(took.elapsed(), 3 * Quick.TimeoutMs + 1000);
    EXPECT_EQ(result.Error.Kind, GetParam().Expected) << result.Error.Detail.toStdString();
    EXPECT_FALSE(SyncErrorText(result.Error).isEmpty());
    // Whatever failed, the local change must stay queued for the next round.
    EXPECT_TRUE(result.UploadPending);
    EXPECT_TRUE(result.UpdatedKeys.isEmpty());
    EXPECT_EQ(ReadAll(machine.Files.MarkFile), marks);
    EXPECT_EQ(ReadAll(machine.Files.PlaceFile), places);
}

// Name also becomes the name of each instance in gtest's output.
INSTANTIATE_TEST_SUITE_P(Table, SyncFault, ::testing::ValuesIn(FaultCases),
    [](const ::testing::TestParamInfo<TFaultCase>& info) { return std::string(info.param.Name); });

class SyncWithRclone : public ::testing::Test
{
protected:
    // Every test in this suite needs rclone running. A failed start stops the test and prints the
    // process's own output.
    void SetUp() override { ASSERT_TRUE(FServer.Start()) << FServer.StartError().toStdString(); }

    TRcloneServer FServer;
    TMachine FFirst;
    TMachine FSecond;
};

TEST_F(SyncWithRclone, AMissingFolderIsMadeAndTheTwoMachinesMeetThere)
{
    // A nested folder that does not exist yet; the first round must create it.
    const QString url = FServer.Url(QStringLiteral("books/quillmere/"));
    FFirst.Read(QStringLiteral("0/80^0/1200"), 9);
    const TSyncRoundResult first = FFirst.Sync(url, T0);
    ASSERT_TRUE(first.Ok()) << SyncErrorText(first.Error).toStdString() << first.Error.Detail.toStdString();
    EXPECT_TRUE(first.Sent);
    // Checks the server's disk directly: the upload landed in the nested folder under this
    // machine's device file name.
    EXPECT_TRUE(QFile::exists(FServer.Root() + QStringLiteral("/books/quillmere/") + FFirst.DeviceFileName()));

    // Each round's time is later than the one before, so each later change is also later by the
    // clock.
    ASSERT_TRUE(FSecond.Sync(url, T0 + 1000).Ok());
    EXPECT_EQ(FSecond.Record(), QStringLiteral("0/80^0/1200"));
    EXPECT_EQ(ReadBookPlace(FSecond.Files.PlaceFile, Key)->Line, 9);

    // A place moved on the second comes back to the first.
    StoreBookmarks(FSecond.Files.MarkFile, Key, QStringLiteral("0/80^0/400"));
    ASSERT_TRUE(FSecond.Sync(url, T0 + 2000).Ok());
    ASSERT_TRUE(FFirst.Sync(url, T0 + 3000).Ok());
    EXPECT_EQ(FFirst.Record(), QStringLiteral("0/80^0/400"));

    // Nothing new: the listing alone, no file fetched.
    const TSyncRoundResult idle = FFirst.Sync(url, T0 + 4000);
    EXPECT_TRUE(idle.Ok());
    // Fetched counts the device files downloaded. Zero means the listing alone showed nothing had
    // changed.
    EXPECT_EQ(idle.Fetched, 0);
    EXPECT_FALSE(idle.Sent);
}

TEST_F(SyncWithRclone, WithAUserTheRightPasswordGetsInAndAWrongOneIsTold)
{
    // The fixture's open server is stopped, so only the guarded one is running.
    FServer.Stop();
    // The password has non-ASCII characters and a space, so the right password works only if those
    // reach the server unchanged.
    TRcloneServer guarded(QStringLiteral("reader"), QStringLiteral("秘密 pass"));
    ASSERT_TRUE(guarded.Start()) << guarded.StartError().toStdString();
    FFirst.Read(QStringLiteral("^0/1200"));
    const TSyncRoundResult wrong = FFirst.Sync(guarded.Url(), T0, QStringLiteral("reader"), QStringLiteral("guess"));
    // A wrong password must come back as Unauthorized, not as some other kind of failure.
    EXPECT_EQ(wrong.Error.Kind, TSyncErrorKind::Unauthorized);
    const TSyncRoundResult right
        = FFirst.Sync(guarded.Url(), T0 + 1000, QStringLiteral("reader"), QStringLiteral("秘密 pass"));
    EXPECT_TRUE(right.Ok()) << SyncErrorText(right.Error).toStdString();
    EXPECT_TRUE(right.Sent);
}

TEST_F(SyncWithRclone, AMalformedDeviceFileIsSkippedAndTheOthersStillMerge)
{
    const QString url = FServer.Url();
    FFirst.Read(QStringLiteral("^0/1200"));
    ASSERT_TRUE(FFirst.Sync(url, T0).Ok());
    // A machine that writes nonsense (a line in page of 99) into its own file.
    TSyncWebDav hostile { QUrl(url), {}, {}, Quick };
    // Written straight to the server, as if another device had uploaded it; the next round must
    // skip this file.
    ASSERT_FALSE(hostile.Put(QStringLiteral("0000000000000bad.qms"),
        "QUILLMERE-SYNC 1 0000000000000bad\n1\t1\t0\tP\t" + Key.toLatin1() + "\t\t%7C99%7C0\n"));
    const TSyncRoundResult second = FSecond.Sync(url, T0 + 1000);
    EXPECT_TRUE(second.Ok());
    // Exactly one notice, naming the bad file. The first machine's place still merges into the
    // second.
    ASSERT_EQ(second.Notices.size(), 1);
    EXPECT_TRUE(second.Notices[0].contains(QStringLiteral("0000000000000bad.qms")));
    EXPECT_EQ(FSecond.Record(), QStringLiteral("^0/1200"));
}

TEST_F(SyncWithRclone, ClocksFiveMinutesApartKeepTheOrderOfMoves)
{
    const QString url = FServer.Url();
    // The first machine's clock runs five minutes ahead of the second's.
    FFirst.Read(QStringLiteral("^0/1200"));
    // The first machine's round is stamped five minutes ahead. The second, at T0 + 1000, is behind
    // it by its own clock.
    ASSERT_TRUE(FFirst.Sync(url, T0 + 5 * Minute).Ok());
    ASSERT_TRUE(FSecond.Sync(url, T0 + 1000).Ok());
    EXPECT_EQ(FSecond.Record(), QStringLiteral("^0/1200"));
    // The second moves afterwards, by its own slow clock still "before".
    FSecond.Read(QStringLiteral("^0/400"));
    ASSERT_TRUE(FSecond.Sync(url, T0 + 2000).Ok());
    ASSERT_TRUE(FFirst.Sync(url, T0 + 5 * Minute + 3000).Ok());
    // The second machine's later move wins even though its time is lower than the first's, so the
    // result does not follow raw clock values alone.
    EXPECT_EQ(FFirst.Record(), QStringLiteral("^0/400"));
}

TEST_F(SyncWithRclone, BothOfflineWithConflictingMovesAndMarksAgreeOnceOnline)
{
    const QString url = FServer.Url();
    FFirst.Read(QStringLiteral("0/80^0/400"));
    ASSERT_TRUE(FFirst.Sync(url, T0).Ok());
    ASSERT_TRUE(FSecond.Sync(url, T0).Ok());
    // With the server down, both machines change offline. Each round fails as Unreachable and
    // keeps its change queued.
    FServer.Stop();
    FFirst.Read(QStringLiteral("0/80|0/800^0/1200"));
    EXPECT_EQ(FFirst.Sync(url, T0 + Minute).Error.Kind, TSyncErrorKind::Unreachable);
    FSecond.Read(QStringLiteral("0/40^0/440"));
    EXPECT_EQ(FSecond.Sync(url, T0 + 2 * Minute).Error.Kind, TSyncErrorKind::Unreachable);
    ASSERT_TRUE(FServer.Start()) << FServer.StartError().toStdString();
    // The first machine syncs once more after the second, so it takes in the second's upload;
    // after that both records must agree.
    ASSERT_TRUE(FFirst.Sync(url, T0 + 3 * Minute).Ok());
    ASSERT_TRUE(FSecond.Sync(url, T0 + 3 * Minute).Ok());
    ASSERT_TRUE(FFirst.Sync(url, T0 + 4 * Minute).Ok());
    // The later move; 0/80 taken away later by the second; 0/800 and 0/40 put.
    EXPECT_EQ(FFirst.Record(), QStringLiteral("0/40|0/800^0/440"));
    EXPECT_EQ(FSecond.Record(), FFirst.Record());
}

struct TAddressCase {
    const char* Name;
    const char* Url;
    TSyncAddressUse Use;
};

void PrintTo(const TAddressCase& c, std::ostream* os)
{
    *os << c.Name;
}

class SyncAddress : public ::testing::TestWithParam<TAddressCase>
{
};

TEST_P(SyncAddress, HttpsIsRequiredOutsideTheMachineAndTheHomeNetwork)
{
    EXPECT_EQ(SyncAddressUse(QUrl(QString::fromLatin1(GetParam().Url))), GetParam().Use);
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncAddress,
    ::testing::Values(TAddressCase { "Https", "https://dav.example.com/q/", TSyncAddressUse::Secure },
        TAddressCase { "HttpPublic", "http://dav.example.com/q/", TSyncAddressUse::Refused },
        TAddressCase { "HttpPublicIp", "http://8.8.8.8/q/", TSyncAddressUse::Refused },
        TAddressCase { "Loopback", "http://127.0.0.1:8080/q/", TSyncAddressUse::PlainLocal },
        TAddressCase { "Localhost", "http://localhost/q/", TSyncAddressUse::PlainLocal },
        TAddressCase { "HomeNetwork", "http://192.168.1.20/dav/", TSyncAddressUse::PlainLocal },
        TAddressCase { "Private10", "http://10.1.2.3/dav/", TSyncAddressUse::PlainLocal },
        TAddressCase { "Private172", "http://172.20.0.1/dav/", TSyncAddressUse::PlainLocal },
        TAddressCase { "NotPrivate172", "http://172.32.0.1/dav/", TSyncAddressUse::Refused },
        TAddressCase { "Ftp", "ftp://192.168.1.20/", TSyncAddressUse::Refused },
        TAddressCase { "NoHost", "https:///q/", TSyncAddressUse::Refused }),
    [](const ::testing::TestParamInfo<TAddressCase>& info) { return std::string(info.param.Name); });

TEST(SyncPropfind, ReadsEntriesAndRefusesWhatIsNoMultistatus)
{
    // The listing has one response for the folder and one for the file, yet one entry comes back,
    // so the folder's own entry is not listed.
    const auto files = ParsePropfind(Listing({ OtherDevice }));
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 1u);
    EXPECT_EQ((*files)[0].Name, OtherDevice);
    EXPECT_EQ((*files)[0].Tag, QStringLiteral("\"1\""));
    // Both HTML and a multistatus cut off mid-element give no result at all, rather than an empty
    // list.
    EXPECT_FALSE(ParsePropfind("<html>hello</html>"));
    EXPECT_FALSE(ParsePropfind("<D:multistatus xmlns:D=\"DAV:\"><D:response>"));
}
