// The per-book state files written at the same time (by the reader and a
// sync round, or by two copies of the reader): no writer drops another's
// lines, and a file that cannot be read is never replaced by one holding only
// the new line.

#include "app/library/AnchorStore.h"
#include "app/library/BookPlaceStore.h"
#include "app/library/ChapterChoiceStore.h"
#include "app/library/EncodingChoiceStore.h"
#include "common_tests/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{

// Makes a 32-digit, zero-padded, upper-case hex key from n; for example 26 gives thirty zeros
// followed by "1A".
QString Key(int n)
{
    return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')).toUpper();
}

// One row per state store: Store writes the entry for n, and Holds reads it back and checks a
// field that depends on n, so a lost or overwritten line shows up.
struct TStoreCase {
    const char* Name;
    const char* FileName;
    std::function<TSaveResult(const QString& file, int n)> Store;
    std::function<bool(const QString& file, int n)> Holds;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const TStoreCase& store, std::ostream* out)
{
    *out << store.Name;
}

const TStoreCase StoreCases[] = {
    { "Encoding", "Encoding.dat",
        [](const QString& file, int n) { return StoreEncodingChoice(file, Key(n), TEncodingChoice::Big5); },
        [](const QString& file, int n) { return ReadEncodingChoice(file, Key(n)) == TEncodingChoice::Big5; } },
    { "Place", "Places.dat",
        [](const QString& file, int n) {
            // The length 1000 + n and the line n % 40 differ for each n, so Holds can tell which
            // writer's line survived.
            return StoreBookPlace(file, { Key(n), 1000 + n, n % 40, QStringLiteral("/books/%1.txt").arg(n) });
        },
        [](const QString& file, int n) {
            const std::optional<TBookPlace> place = ReadBookPlace(file, Key(n));
            return place && place->Length == 1000 + n;
        } },
    { "Chapter", "Chapters.dat",
        [](const QString& file, int n) {
            return StoreChapterChoice(file, Key(n), { TChapterBookChoice::TMode::None, {}, {}, {} });
        },
        [](const QString& file, int n) {
            return ReadChapterChoice(file, Key(n)).Mode == TChapterBookChoice::TMode::None;
        } },
    { "Anchor", "Anchors.dat",
        [](const QString& file, int n) {
            return StoreBookAnchors(file, { Key(n), QStringLiteral("^0/%1").arg(n), n % 40, {}, {}, {} });
        },
        [](const QString& file, int n) {
            const std::optional<TBookAnchors> anchors = ReadBookAnchors(file, Key(n));
            return anchors && anchors->Record == QStringLiteral("^0/%1").arg(n);
        } },
};

class StateFileWriters : public ::testing::TestWithParam<TStoreCase>
{
protected:
    QTemporaryDir FDir;
    // The Data subfolder is not made in the concurrent test, so its Store calls must succeed on a
    // folder that does not exist yet; the other test makes it with mkpath.
    QString FFile = FDir.filePath(QStringLiteral("Data/") + QLatin1String(GetParam().FileName));
};

} // namespace

TEST_P(StateFileWriters, TwoWritersAtOnceKeepEveryLine)
{
    // Two threads write the disjoint key ranges 0 to 59 and 60 to 119 into the same file at once,
    // and all 120 must read back afterwards.
    constexpr int perWriter = 60;
    const TStoreCase& store = GetParam();
    auto write = [&](int first) {
        for (int n = first; n < first + perWriter; ++n)
            EXPECT_TRUE(store.Store(FFile, n));
    };
    std::thread reader(write, 0);
    std::thread sync(write, perWriter);
    reader.join();
    sync.join();
    int lost = 0;
    // Counting the misses gives one failure that reports the total lost, rather than one failure
    // per key.
    for (int n = 0; n < 2 * perWriter; ++n)
        lost += store.Holds(FFile, n) ? 0 : 1;
    EXPECT_EQ(lost, 0);
}

TEST_P(StateFileWriters, AFileThatCannotBeReadIsNotReplaced)
{
    const TStoreCase& store = GetParam();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(FFile).absolutePath()));
    // A first entry is written while the file is still readable; it must still be there after the
    // refused write.
    ASSERT_TRUE(store.Store(FFile, 1));
    // Anyone may write it but nobody read it (root aside), in a folder anyone may write to.
    QFile::setPermissions(FDir.path(), QFileDevice::Permissions(0x7777));
    QFile::setPermissions(QFileInfo(FFile).absolutePath(), QFileDevice::Permissions(0x7777));
    QFile::setPermissions(
        FFile, QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    // Runs as an unprivileged user. If the file can still be opened for reading, the answer is
    // "<readable>", so a setup that did not take effect shows as such rather than as a wrong store
    // result.
    const QString answer = AsUnprivilegedUser([&] {
        if (QFile(FFile).open(QIODevice::ReadOnly))
            return QStringLiteral("<readable>");
        return store.Store(FFile, 2) ? QStringLiteral("stored") : QStringLiteral("refused");
    });
    // "refused" means Store returned a failing TSaveResult instead of rewriting the unreadable
    // file with only entry 2.
    EXPECT_EQ(answer.toStdString(), "refused");
    EXPECT_TRUE(store.Holds(FFile, 1));
}

// Uses each case's Name as the parameter name, so every store shows as its own test.
INSTANTIATE_TEST_SUITE_P(Stores, StateFileWriters, ::testing::ValuesIn(StoreCases),
    [](const ::testing::TestParamInfo<TStoreCase>& info) { return std::string(info.param.Name); });
