// SIGTERM while a message box of the start is open (a book too large, a FIFO
// on the command line) used to save and then wait for the box to be answered.
#include "common/Gbk.h"
#include "online/AdList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace
{

struct TStartCase {
    const char* Name;
    void (*Make)(const QString& path); // what the command line names
};

void PrintTo(const TStartCase& c, std::ostream* out)
{
    *out << c.Name;
}

void MakeTooLarge(const QString& path)
{
    QFile file(path);
    // Sparse: no disk space is taken.
    if (file.open(QIODevice::WriteOnly))
        file.resize(qint64(5) << 29);
}

void MakeFifo(const QString& path)
{
    ::mkfifo(QFile::encodeName(path).constData(), 0600);
}

class SignalEndsTheProgram : public testing::TestWithParam<TStartCase>
{
};

} // namespace

TEST_P(SignalEndsTheProgram, WhileAStartBoxIsOpen)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("quillmere"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILL_PROGRAM_DIR "/quillmere"), program));
    // A list stored just now is not due, so the banner fetches nothing.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Sup")));
    QFile list(dir.filePath(QStringLiteral("Sup/Ad.his")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("test|36500|" + ToGbk(FormatStoredTime(QDateTime::currentDateTime(), QLocale::c())) + "\r\n");
    list.close();
    const QString book = dir.filePath(QStringLiteral("书.txt"));
    GetParam().Make(book);
    ASSERT_TRUE(QFileInfo::exists(book));

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(program, { book });
    ASSERT_TRUE(run.waitForStarted());
    // Time for the window and its box to come up; a signal sooner must end it too.
    QThread::msleep(2000);
    ASSERT_EQ(run.state(), QProcess::Running) << "ended by itself";
    run.terminate();
    const bool ended = run.waitForFinished(10000);
    if (!ended) {
        run.kill();
        run.waitForFinished();
    }
    ASSERT_TRUE(ended) << "still running after SIGTERM";
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    // It saved as the close box saves.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Options.ini"))).isFile());
}

INSTANTIATE_TEST_SUITE_P(Start, SignalEndsTheProgram,
    testing::Values(TStartCase { "BookTooLarge", MakeTooLarge }, TStartCase { "Fifo", MakeFifo }),
    [](const testing::TestParamInfo<TStartCase>& info) { return std::string(info.param.Name); });
