// Books named on the command line or picked in the open dialog whose names
// are GBK bytes (archives made on Chinese Windows) used to be refused without
// a word; a FIFO was ignored.
#include "app/CommandLine.h"
#include "common/FileNameBytes.h"
#include "common/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

class NamesInBytes : public testing::Test
{
protected:
    QByteArray Raw(const QByteArray& name) const { return QFile::encodeName(FDir.path()) + '/' + name; }
    QString Links() const { return FDir.filePath(QStringLiteral("links")); }

    // A file whose name is exactly these bytes.
    void WriteRaw(const QByteArray& name, const QByteArray& content)
    {
        const int fd = ::open(Raw(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }

    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(NamesInBytes, GbkNameOnTheCommandLineOpensAndReadsAsGbk)
{
    const QByteArray gbkName = ToGbk(QStringLiteral("第一卷 风起.txt"));
    ASSERT_FALSE(IsValidUtf8(gbkName));
    WriteRaw(gbkName, "book one");
    WriteRaw("plain.txt", "book two");

    const TCommandLine line = ReadCommandLine({ Raw(gbkName), "plain.txt" }, QFile::encodeName(FDir.path()), Links());
    ASSERT_EQ(line.Paths.size(), 2);
    EXPECT_TRUE(line.NotFiles.isEmpty());
    EXPECT_EQ(QFileInfo(line.Paths[0]).fileName(), QStringLiteral("第一卷 风起.txt"));
    EXPECT_EQ(ReadAll(line.Paths[0]), "book one");
    EXPECT_EQ(line.Paths[1], FDir.filePath(QStringLiteral("plain.txt")));
    // The same file again reaches the same path, so its history entry stays one.
    EXPECT_EQ(ReadCommandLine({ Raw(gbkName) }, "/", Links()).Paths, QStringList { line.Paths[0] });
}

// A desktop's own open dialog hands the name back through a URL, which Qt
// reads as UTF-8: replacement characters, and a path that names no file.
TEST_F(NamesInBytes, OpenDialogNameWithReplacementCharactersFindsItsFile)
{
    const QByteArray gbkName = ToGbk(QStringLiteral("下载的书.txt"));
    WriteRaw(gbkName, "downloaded");
    const QString lossy = QString::fromUtf8(Raw(gbkName));
    ASSERT_TRUE(lossy.contains(QChar::ReplacementCharacter));
    ASSERT_FALSE(QFileInfo::exists(lossy));

    const QString opened = OpenablePathOfLossyName(lossy, Links());
    EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("下载的书.txt"));
    EXPECT_EQ(ReadAll(opened), "downloaded");
    // A path that works is left alone.
    const QString plain = FDir.filePath(QStringLiteral("links"));
    EXPECT_EQ(OpenablePathOfLossyName(plain, Links()), plain);
}

TEST_F(NamesInBytes, FifoOnTheCommandLineIsNamedNotIgnored)
{
    ASSERT_EQ(::mkfifo(Raw("pipe.txt").constData(), 0600), 0);
    const TCommandLine line = ReadCommandLine({ Raw("pipe.txt") }, "/", Links());
    EXPECT_TRUE(line.Paths.isEmpty());
    ASSERT_EQ(line.NotFiles, QStringList { FDir.filePath(QStringLiteral("pipe.txt")) });
    EXPECT_TRUE(NotAFileMessage(line.NotFiles[0]).contains(QStringLiteral("不是普通文件")));
}
