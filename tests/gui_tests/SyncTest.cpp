/*
 * Drives sync end to end. A sync config points at a temporary shared folder, and a file written
 * there as another machine's log places the book further on with a mark. Opening the book must
 * first show page 1 and then move to that place.
 */
#include "ReaderFixture.h"

#include "app/ReadingStatusBar.h"

#include "app/library/SyncEvents.h"
#include "app/library/SyncSettings.h"
#include "app/model/SettingsStore.h"
#include "online/SyncController.h"

#include <QCryptographicHash>
#include <QFile>

namespace
{

class SyncJourney : public ReaderFixture
{
protected:
    // Another machine's file in the shared folder: the book read to page 5,
    // line 9, with a mark on page 3.
    void OtherMachineRead(const QString& key)
    {
        TSyncLog log(QStringLiteral("00000000000000aa"));
        THybridClock clock;
        // One second ahead, so these records are newer than any this run makes.
        const qint64 later = QDateTime::currentMSecsSinceEpoch() + 1000;
        log.Record(clock, later, TSyncField::Place, key, {}, QStringLiteral("0/160|9|0"));
        log.Record(clock, later, TSyncField::Mark, key, QStringLiteral("0/80"), QStringLiteral("1"));
        // The file name carries the log's own device id.
        QFile file(FShared.filePath(QStringLiteral("00000000000000aa.qms")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(FormatDeviceFile(log));
    }

    QTemporaryDir FShared;
};

} // namespace

TEST_F(SyncJourney, AnOpenedBookMovesToThePlaceReadOnAnotherMachineWithItsMarks)
{
    ASSERT_TRUE(SaveSyncConfig(StatePath(QLatin1String(SettingsFileName)), { true, {}, FShared.path(), {} }));
    const QString book = WriteBook(QStringLiteral("book.txt"), RepeatedLines(400));
    QFile bytes(book);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    // Records are filed under the upper-case hex MD5 of the book's bytes, which must match the key
    // the reader computes.
    const QString key
        = QString::fromLatin1(QCryptographicHash::hash(bytes.readAll(), QCryptographicHash::Md5).toHex().toUpper());
    TFrmFolvane& window = Start();
    EXPECT_EQ(Find<QAction>("M_SyncNow")->text(), QStringLiteral("立即同步(&Y)"));

    OtherMachineRead(key);
    ASSERT_TRUE(OpenBook(window, book));
    // Opening does not wait for sync: page 1 comes first, then page 5.
    EXPECT_EQ(window.CurPage(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.CurPage() == 5; }, 5000));
    Settle();
    EXPECT_EQ(window.CurPage(), 5);
    // Bookmarked takes a 0-based index, so 2 is page 3.
    EXPECT_TRUE(window.Document().Pages().Bookmarked(2));
    // The status bar says when it last synced.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Find<TReadingStatusBar>("RzStatusBar1")->Notice().startsWith(QStringLiteral("已同步")); }, 5000));
}
