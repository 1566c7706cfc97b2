/*
 * Drives the sync controller against a shared local folder or the fake HTTP server, with a
 * hand-moved clock and an in-memory keyring. Each test builds one or two program state folders
 * whose Options.ini points at the shared place and stores bookmarks under a fixed key. It then
 * waits on the event loop with QTest::qWaitFor, because the controller works in the background and
 * reports through signals that QSignalSpy records.
 */
#include "LocalHttpServer.h"

#include "app/library/BookmarkStore.h"
#include "app/library/SyncSettings.h"
#include "online/SyncController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// A fixed book key shared by every test; it is only used as an identifier.
const QString Key = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// A program's state folder whose Options.ini points at one shared place.
struct TProgram {
    QTemporaryDir Dir;
    // Members are initialised in declaration order, so Dir exists before State reads its path, and
    // State exists before MarkFile is built from it. The trailing slash lets the other paths be
    // made by plain concatenation.
    QString State = Dir.path() + u'/';
    QString MarkFile = State + QStringLiteral("Data/Mark.dat");

    void Point(const TSyncConfig& config) const
    {
        // An ASSERT inside a void member returns only from this function, not from the calling
        // test.
        ASSERT_TRUE(SaveSyncConfig(State + QStringLiteral("Options.ini"), config));
    }
};

class SyncControllerTest : public ::testing::Test
{
protected:
    TSyncControllerOptions Options(int periodMs = 60'000) const
    {
        TSyncControllerOptions options;
        options.PeriodMs = periodMs;
        // Short open and close waits keep the time-bound tests fast. The stalled-server test needs
        // OpenWaitMs well under its one-second bound, and the close check needs CloseWaitMs under
        // 1500 ms.
        options.OpenWaitMs = 150;
        options.CloseWaitMs = 400;
        options.WebDav.TimeoutMs = 3000;
        return options;
    }

    QTemporaryDir FShared;
    // FShared is declared just above, so its path is ready when this config is built; both
    // programs are pointed at that folder.
    TSyncConfig FFolder { true, {}, FShared.path(), {} };
    TMemoryKeyring FKeyring;
    // A fixed time in milliseconds. Tests advance it by hand, so the order of changes does not
    // depend on real time.
    qint64 FNow = 1'800'000'000'000;
    // Captures this, so every call reads FNow as the test has last set it.
    TSyncController::TClock FClock = [this] { return FNow; };
};

} // namespace

TEST_F(SyncControllerTest, AnOpenedBookIsReadyWithTheOtherMachinesPlaceAndLaterChangesAreAnnounced)
{
    TProgram first;
    TProgram second;
    first.Point(FFolder);
    second.Point(FFolder);
    StoreBookmarks(first.MarkFile, Key, QStringLiteral("0/80^0/1200"));
    TSyncController one(first.State, FKeyring, Options(), FClock);
    // The second controller gets a 200 ms period, so the periodic sync armed by Start runs within
    // the test.
    TSyncController two(second.State, FKeyring, Options(200), FClock);
    QSignalSpy status(&one, &TSyncController::StatusChanged);
    one.SyncNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !one.Running() && status.count() == 1; }, 5000));
    EXPECT_TRUE(status.at(0).at(0).toString().startsWith(QStringLiteral("已同步")));

    QSignalSpy ready(&two, &TSyncController::BookReady);
    QSignalSpy updated(&two, &TSyncController::BookUpdated);
    two.BookOpened(Key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, 5000));
    // Opening the book also brought in the first machine's place, so one update arrives along with
    // the ready signal.
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(ReadBookmarks(second.MarkFile, Key), QStringLiteral("0/80^0/1200"));

    // The first moves; the second's five-minute timer (here 200 ms) brings it.
    FNow += 1000;
    StoreBookmarks(first.MarkFile, Key, QStringLiteral("0/80^0/40"));
    // BookLeft makes the first controller send the moved place. The test waits for that run to end
    // before the second controller starts.
    one.BookLeft(Key);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !one.Running(); }, 5000));
    // Start arms the periodic timer. The second update comes from that timer, not from opening the
    // book.
    two.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return updated.count() == 2; }, 5000));
    EXPECT_EQ(updated.at(1).at(0).toString(), Key);
    EXPECT_EQ(ReadBookmarks(second.MarkFile, Key), QStringLiteral("0/80^0/40"));
}

TEST_F(SyncControllerTest, ASlowServerReleasesTheOpenedBookInTimeAndCloseWaitsNoLongerThanItsLimit)
{
    TLocalHttpServer server;
    server.Stall(QStringLiteral("/dav/"));
    TProgram program;
    program.Point({ true, server.Url(QStringLiteral("/dav/")), {}, {} });
    StoreBookmarks(program.MarkFile, Key, QStringLiteral("^0/1200"));
    TSyncController controller(program.State, FKeyring, Options(), FClock);
    QSignalSpy ready(&controller, &TSyncController::BookReady);
    QElapsedTimer took;
    took.start();
    controller.BookOpened(Key);
    // BookReady must come even though the server never answers. It must come within a second,
    // because the open wait is only 150 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, 2000));
    EXPECT_LT(took.elapsed(), 1000);
    // The stalled request is still running after the book was released.
    EXPECT_TRUE(controller.Running());

    took.restart();
    // Returns false because the upload could not finish. It must still return soon after the 400
    // ms close wait, within 1500 ms.
    EXPECT_FALSE(controller.FinishForClose());
    EXPECT_LT(took.elapsed(), 1500);
    // The change waits in the own log for the next start.
    EXPECT_TRUE(QDir(program.State + QStringLiteral("Data/Sync")).entryList({ QStringLiteral("*.qms") }).size() == 1);
}

TEST_F(SyncControllerTest, SyncOffReleasesAnOpenedBookAtOnceAndTouchesNothing)
{
    TProgram program;
    StoreBookmarks(program.MarkFile, Key, QStringLiteral("^0/1200"));
    TSyncController controller(program.State, FKeyring, Options(), FClock);
    QSignalSpy ready(&controller, &TSyncController::BookReady);
    controller.BookOpened(Key);
    // With no Options.ini written, BookReady is already emitted when BookOpened returns, with no
    // wait at all.
    EXPECT_EQ(ready.count(), 1);
    EXPECT_FALSE(controller.Running());
    EXPECT_TRUE(controller.FinishForClose());
    // No Data/Sync folder exists, so nothing was written for the sync.
    EXPECT_FALSE(QDir(program.State + QStringLiteral("Data/Sync")).exists());
}

TEST_F(SyncControllerTest, AFailedLoginIsToldOnceOnTheStatusBar)
{
    TLocalHttpServer server;
    server.Serve(QStringLiteral("/dav/"), "", 401);
    TProgram program;
    const TSyncConfig config { true, server.Url(QStringLiteral("/dav/")), {}, QStringLiteral("reader") };
    program.Point(config);
    // The password is stored under the key the config derives, and the answer callback is ignored.
    FKeyring.Write(config.KeyringKey(), QStringLiteral("pw"), [](const TKeyringAnswer&) {});
    TSyncController controller(program.State, FKeyring, Options(), FClock);
    QSignalSpy status(&controller, &TSyncController::StatusChanged);
    controller.SyncNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.count() == 1; }, 5000));
    EXPECT_EQ(status.at(0).at(0).toString(), QStringLiteral("同步失败：用户名或密码错误"));
    // Said once: the same failure again changes nothing on the status bar.
    controller.SyncNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.Running(); }, 5000));
    // A short extra wait gives any late StatusChanged time to arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(status.count(), 1);
}
