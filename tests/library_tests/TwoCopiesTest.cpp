// Two copies of the reader on one program folder, as two processes: each
// loads the histories at start, opens its own book, marks pages and chooses
// an encoding, and both close at about the same moment. A probe once found
// "Files.his" holding only the book of the copy that closed last.
#include "app/library/BookmarkStore.h"
#include "app/library/EncodingChoiceStore.h"
#include "app/library/HistoryStore.h"
#include "app/library/RecentList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

QString Key(int copy)
{
    return QStringLiteral("0123456789ABCDEF0123456789ABCDE%1").arg(copy);
}

QString Book(int copy)
{
    return QStringLiteral("/books/copy%1.txt").arg(copy);
}

// What one copy does, in the window's order; true when every save succeeded.
bool RunCopy(const QString& folder, int copy, int closeDelayMs)
{
    const QString data = folder + QStringLiteral("/Data/");
    TRecentList files(folder + QStringLiteral("/Files.his"), TRecentList::TKind::Files);
    files.Load();
    // Both copies have read the history before either closes.
    QFile(folder + QStringLiteral("/started%1").arg(copy)).open(QIODevice::WriteOnly);
    while (!QFile::exists(folder + QStringLiteral("/started%1").arg(1 - copy)))
        QThread::msleep(1);

    files.Add(Book(copy), 10);
    bool ok = StoreBookmarks(data + QLatin1String(MarkFileName), Key(copy), QStringLiteral("0/40|0/80^0/80")).Written;
    ok = StoreEncodingChoice(data + QLatin1String(EncodingChoiceFileName), Key(copy), TEncodingChoice::Gbk).Ok && ok;
    QThread::msleep(closeDelayMs);
    // The close: marks again (the reading point), then the histories.
    ok = StoreBookmarks(data + QLatin1String(MarkFileName), Key(copy), QStringLiteral("0/40|0/80^0/120")).Written && ok;
    ok = files.Save(false, 10).Ok && ok;
    return ok;
}

class TwoCopies : public testing::TestWithParam<int>
{
};

} // namespace

TEST_P(TwoCopies, OnOneProgramFolderKeepBothBooks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("Data"))));
    ASSERT_TRUE(SaveHistoryFile(folder.filePath(QStringLiteral("Files.his")), { QStringLiteral("/books/old.txt") }));
    // The copies close together, or one a little after the other.
    const int delays[2] = { 0, GetParam() };
    pid_t children[2];
    for (int copy = 0; copy < 2; ++copy) {
        children[copy] = ::fork();
        ASSERT_GE(children[copy], 0);
        if (children[copy] == 0)
            ::_exit(RunCopy(folder.path(), copy, delays[copy]) ? 0 : 1);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy failed to save";
    }

    const QStringList history = LoadHistoryFile(folder.filePath(QStringLiteral("Files.his"))).Entries;
    EXPECT_TRUE(history.contains(Book(0))) << history.join(u' ').toStdString();
    EXPECT_TRUE(history.contains(Book(1))) << history.join(u' ').toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("/books/old.txt")));
    const QString marks = folder.filePath(QStringLiteral("Data/Mark.dat"));
    const QString choices = folder.filePath(QStringLiteral("Data/Encoding.dat"));
    for (int copy = 0; copy < 2; ++copy) {
        EXPECT_EQ(ReadBookmarks(marks, Key(copy)), QStringLiteral("0/40|0/80^0/120")) << copy;
        EXPECT_EQ(ReadEncodingChoice(choices, Key(copy)), TEncodingChoice::Gbk) << copy;
    }
}

INSTANTIATE_TEST_SUITE_P(
    CloseApart, TwoCopies, testing::Values(0, 0, 0, 5, 30), [](const testing::TestParamInfo<int>& info) {
        return "Ms" + std::to_string(info.param) + "_" + std::to_string(info.index);
    });
