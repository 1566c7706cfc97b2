/*
 * Checks TSaveFailureNotice in three cases. While the program runs, a failure is told at once.
 * Between BeginClose and EndClose, reports are gathered into one notice. On a quiet close they go
 * to stderr and a pending file instead, which ShowPending at the next start shows once and
 * deletes. TNoticeLog records each notice and fails the test on any other prompt. TCapturedStderr
 * points descriptor 2 at a temporary file so the quiet close's output can be read back.
 */
#include "app/SaveFailureNotice.h"

#include "app/Prompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

// Records the notices; every other question is out of place here.
class TNoticeLog : public TPrompter
{
public:
    // Kept in the order received, so a test can pick a notice by its index.
    QStringList Notices;

    void Notice(QWidget*, const QString& text) override { Notices << text; }
    bool Question(QWidget*, const QString&) override { return Unexpected(false); }
    void Error(QWidget*, const QString&) override { Unexpected(0); }
    QStringList PickOpenFiles(QWidget*, const QString&, const QString&, const QString&) override
    {
        return Unexpected(QStringList());
    }
    QString PickFolder(QWidget*, const QString&, const QString&) override { return Unexpected(QString()); }
    std::optional<TFontChoice> PickFont(QWidget*, const TFontChoice&) override { return Unexpected(std::nullopt); }
    std::optional<QColor> PickColor(QWidget*, const QColor&) override { return Unexpected(std::nullopt); }
    bool ConfirmSetMark(QWidget*) override { return Unexpected(false); }
    std::optional<int> PickLineSpacing(QWidget*, int) override { return Unexpected(std::nullopt); }
    bool EditOptions(QWidget*, TSettings&, const QString&) override { return Unexpected(false); }
    std::optional<QString> PickChapterPattern(QWidget*, TSourceTextPtr, const QString&) override
    {
        return Unexpected(std::optional<QString>());
    }

private:
    // ADD_FAILURE does not stop the test, and the given answer is handed back so the code under
    // test keeps running.
    template <typename T> T Unexpected(T answer)
    {
        ADD_FAILURE() << "only notices are expected";
        return answer;
    }
};

// What the code under test writes to stderr meanwhile.
class TCapturedStderr
{
public:
    TCapturedStderr()
    {
        // Flushed first so text buffered before the capture still reaches the real stderr.
        std::fflush(stderr);
        FSaved = ::dup(2);
        FFile = std::tmpfile();
        ::dup2(::fileno(FFile), 2);
    }
    ~TCapturedStderr() { Restore(); }
    QString Text()
    {
        // Restoring first flushes stdio into the file; rewind then reads it from the start.
        Restore();
        std::rewind(FFile);
        QByteArray bytes;
        char buffer[1024];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, FFile)) > 0;)
            bytes.append(buffer, qsizetype(n));
        return QString::fromUtf8(bytes);
    }

private:
    void Restore()
    {
        // FSaved is -1 once restored, so the call from Text and the one from the destructor
        // restore only once.
        if (FSaved < 0)
            return;
        std::fflush(stderr);
        ::dup2(FSaved, 2);
        ::close(FSaved);
        FSaved = -1;
    }
    int FSaved = -1;
    std::FILE* FFile = nullptr;
};

class SaveFailureNotice : public testing::Test
{
protected:
    // Notices name paths in native form, so expected texts are built the same way.
    QString State(const char* name) const { return QDir::toNativeSeparators(FDir.filePath(QLatin1String(name))); }
    QString Pending() const { return FDir.filePath(QStringLiteral("Data/SaveNotice.dat")); }

    // Three files that cannot be saved: the folder of one is a file, one is a folder, one is missing its folder.
    void MakeUnsaveable()
    {
        // An empty file named Data means neither Data/Mark.dat nor the pending file
        // Data/SaveNotice.dat can be saved.
        QFile data(FDir.filePath(QStringLiteral("Data")));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("Files.his")));
    }

    QTemporaryDir FDir;
    TNoticeLog FLog;
};

} // namespace

TEST_F(SaveFailureNotice, WhileRunningEachFileIsToldOnce)
{
    TSaveFailureNotice notice(Pending());
    for (int round = 0; round < 3; ++round) {
        // No errno is passed here, so the reason comes from the given text or the path; only the
        // second notice is compared.
        notice.Report(State("Data/Mark.dat"), QStringLiteral("cannot create the lock file"), FLog, nullptr);
        notice.Report(State("Data/Places.dat"), QStringLiteral("No space left on device"), FLog, nullptr, ENOSPC);
    }
    ASSERT_EQ(FLog.Notices.size(), 2);
    // With ENOSPC the reason comes from the errno, not from the English text.
    EXPECT_EQ(FLog.Notices[1], QStringLiteral("无法保存文件\r\n%1：磁盘空间不足").arg(State("Data/Places.dat")));
}

TEST_F(SaveFailureNotice, CloseTellsEveryFileInOneNoticeInChinese)
{
    MakeUnsaveable();
    TSaveFailureNotice notice(Pending());
    // Before BeginClose this is told at once, and it is the single notice counted below.
    notice.Report(State("Data/Mark.dat"), QStringLiteral("early"), FLog, nullptr);
    notice.BeginClose();
    // Though told before, Mark.dat is listed again at close. Its reason is that its folder is
    // missing, taken from Data being a file rather than from the lock-file text.
    notice.Report(State("Data/Mark.dat"), QStringLiteral("cannot create the lock file"), FLog, nullptr);
    notice.Report(State("Options.ini"), QStringLiteral("No space left on device"), FLog, nullptr, ENOSPC);
    notice.Report(State("Files.his"), QStringLiteral("Is a directory"), FLog, nullptr);
    // A second report of Options.ini adds no entry; entries keep the order of first report.
    notice.Report(State("Options.ini"), QStringLiteral("again"), FLog, nullptr, ENOSPC);
    EXPECT_EQ(FLog.Notices.size(), 1);
    notice.EndClose(false, FLog, nullptr);

    ASSERT_EQ(FLog.Notices.size(), 2);
    EXPECT_EQ(FLog.Notices[1],
        QStringLiteral("无法保存文件\r\n%1：所在的文件夹不存在\r\n%2：磁盘空间不足\r\n%3：已有同名的文件夹")
            .arg(State("Data/Mark.dat"), State("Options.ini"), State("Files.his")));
    EXPECT_FALSE(QFile::exists(Pending()));
}

TEST_F(SaveFailureNotice, QuietCloseShowsNothingAndTellsTheNextStart)
{
    TSaveFailureNotice notice(Pending());
    TCapturedStderr log;
    notice.BeginClose();
    notice.Report(State("Options.ini"), QStringLiteral("No space left on device"), FLog, nullptr, ENOSPC);
    notice.Report(State("Files.his"), QStringLiteral("Permission denied"), FLog, nullptr, EACCES);
    notice.EndClose(true, FLog, nullptr);
    // Read before the asserts, so stderr is restored even when one of them fails.
    const QString written = log.Text();

    EXPECT_TRUE(FLog.Notices.isEmpty());
    EXPECT_TRUE(written.contains(State("Options.ini") + QStringLiteral("：磁盘空间不足"))) << written.toStdString();
    EXPECT_TRUE(written.contains(State("Files.his") + QStringLiteral("：没有写入权限"))) << written.toStdString();
    ASSERT_TRUE(QFile::exists(Pending()));

    // A new instance on the same pending path stands for the next start of the program.
    TSaveFailureNotice nextStart(Pending());
    nextStart.ShowPending(FLog, nullptr);
    ASSERT_EQ(FLog.Notices.size(), 1);
    EXPECT_EQ(FLog.Notices[0],
        QStringLiteral("上次关闭时无法保存文件\r\n%1：磁盘空间不足\r\n%2：没有写入权限")
            .arg(State("Options.ini"), State("Files.his")));
    EXPECT_FALSE(QFile::exists(Pending()));
    // The file was deleted by the first ShowPending, so a second call adds nothing.
    nextStart.ShowPending(FLog, nullptr);
    EXPECT_EQ(FLog.Notices.size(), 1);
}

TEST_F(SaveFailureNotice, CloseWithoutFailuresSaysNothing)
{
    TSaveFailureNotice notice(Pending());
    notice.BeginClose();
    notice.EndClose(false, FLog, nullptr);
    // With nothing gathered, neither close mode shows a notice or writes the pending file.
    notice.EndClose(true, FLog, nullptr);
    EXPECT_TRUE(FLog.Notices.isEmpty());
    EXPECT_FALSE(QFile::exists(Pending()));
}
