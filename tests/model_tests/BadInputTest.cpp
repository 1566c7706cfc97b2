/*
 * Opens damaged, odd or unreadable files through the text reader and checks each result against a
 * table row. A row expects either an error with no text, no lines and no digest, or error-free
 * text with the expected line count, a 32-character digest and pages that pass PaginateAndCheck.
 * Each row's Make builds its case in the fixture's fresh temporary folder and returns the path.
 * The path's existence, bytes and modification time are captured before reading and compared after
 * it. Reading runs on its own thread under a time limit, and a separate test drops root in a
 * forked child to check the permission error.
 */
#include "PageInvariants.h"

#include "app/model/TextReader.h"
#include "common/Gbk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Text files damaged the ways users meet them, and what opening one gives:
// either an error the window shows (and no text), or text whose pages keep
// every rule. The file is never changed by reading it.
struct TBadInput {
    // Printed by PrintTo and used as the generated test name, so each must be unique and made only
    // of letters, digits and underscores.
    const char* Name;
    QString (*Make)(const QTemporaryDir& dir); // returns the path to open
    const char* Error; // part of the error text; empty when it opens
    // Encoding value the reader must report; rows that expect an error use EncodingError.
    int Encoding;
    // -1 skips the line-count check, for random bytes whose line breaks cannot be predicted.
    qsizetype Lines; // source lines when it opens

    friend void PrintTo(const TBadInput& c, std::ostream* os) { *os << c.Name; }
};

// A failed write is reported but the path is still returned, so the row runs on and its own checks
// fail.
QString Write(const QTemporaryDir& dir, const QByteArray& bytes, const QString& name = QStringLiteral("book.txt"))
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

// Fixed seed, so every run writes the same bytes; each byte is the top eight bits of the 32-bit
// state.
QByteArray RandomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t state = 2026;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return bytes;
}

// Truncation rows cut inside a character: UTF-16 of 第一章\r\n开始 is a 2-byte mark plus seven 2-byte
// units, 16 bytes, and chopped(1) leaves half of the last unit, yet the text still has 2 lines.
const TBadInput BadInputs[] = {
    { "ZeroBytes", [](const QTemporaryDir& d) { return Write(d, {}); }, "", EncodingAnsi, 0 },
    { "TruncatedUtf16InsideAUnit",
        [](const QTemporaryDir& d) { return Write(d, Utf16Le(u"第一章\r\n开始"_qs).chopped(1)); }, "", EncodingUtf16Le,
        2 },
    { "TruncatedUtf16InsideASurrogatePair",
        [](const QTemporaryDir& d) { return Write(d, Utf16Le(u"一\r\n\U0001F600"_qs).chopped(2)); }, "",
        EncodingUtf16Le, 2 },
    { "TruncatedUtf8InsideACharacter",
        [](const QTemporaryDir& d) {
            // The mark plus UTF-8 without its last byte, so the final three-byte character keeps
            // only two.
            return Write(d, QByteArray("\xEF\xBB\xBF") + u"第一章\n开始"_qs.toUtf8().chopped(1));
        },
        "", EncodingUtf8, 2 },
    { "TruncatedGbkAfterALeadByte",
        [](const QTemporaryDir& d) { return Write(d, ToGbk(u"第一章\r\n开始").chopped(1)); }, "", EncodingAnsi, 2 },
    { "ByteOrderMarkOnly", [](const QTemporaryDir& d) { return Write(d, "\xFF\xFE"); }, "", EncodingUtf16Le, 0 },
    { "BinaryWithNulCutAtTheNul",
        [](const QTemporaryDir& d) { return Write(d, QByteArray("ab\r\ncd\0", 7) + RandomBytes(64 * 1024)); }, "",
        EncodingAnsi, 2 },
    { "BinaryWithoutNul", [](const QTemporaryDir& d) { return Write(d, RandomBytes(256 * 1024).replace('\0', 'z')); },
        "", EncodingAnsi, -1 },
    { "SingleLineOfFourMegabytes",
        [](const QTemporaryDir& d) { return Write(d, ToGbk(u"长").repeated(2 * 1024 * 1024)); }, "", EncodingAnsi, 1 },
    { "MillionEmptyLines", [](const QTemporaryDir& d) { return Write(d, QByteArray("\r\n").repeated(1000000)); }, "",
        EncodingAnsi, 1000000 },
    { "FolderWhereAFileIsExpected",
        [](const QTemporaryDir& d) {
            // A directory with the book's name, so only the regular-file check can refuse it.
            QDir(d.path()).mkdir("book.txt");
            return d.filePath("book.txt");
        },
        "folder", EncodingError, 0 },
    { "VanishedFile",
        [](const QTemporaryDir& d) {
            // Writing and then removing gives a path that existed a moment ago; the error must say
            // No such file.
            const QString path = Write(d, "x");
            QFile::remove(path);
            return path;
        },
        "No such file", EncodingError, 0 },
    { "PathThroughAFile",
        [](const QTemporaryDir& d) { return Write(d, "x", "book.txt") + QStringLiteral("/inner.txt"); },
        "Not a directory", EncodingError, 0 },
    { "FifoNamedTxt",
        [](const QTemporaryDir& d) {
            // Opening a FIFO for reading waits for a writer, so a reader that does not refuse it
            // blocks, and the time limit below catches that.
            const QString path = d.filePath("pipe.txt");
            if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
                ADD_FAILURE() << "mkfifo failed";
            return path;
        },
        "not a regular file", EncodingError, 0 },
    { "CharacterDevice", [](const QTemporaryDir&) { return QStringLiteral("/dev/zero"); }, "not a regular file",
        EncodingError, 0 },
};

// For a path that is not a regular file only Exists is filled, so folders, FIFOs and devices are
// compared by existence alone.
struct TFileState {
    bool Exists = false;
    QByteArray Bytes;
    QDateTime Modified;
    friend bool operator==(const TFileState&, const TFileState&) = default;
};

TFileState StateOf(const QString& path)
{
    const QFileInfo info(path);
    TFileState state;
    state.Exists = info.exists();
    // Reading /dev/zero or a FIFO here would never end or would block, so non-files skip the read.
    if (!info.isFile())
        return state;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        state.Bytes = file.readAll();
    state.Modified = info.lastModified();
    return state;
}

class BadInput : public testing::TestWithParam<TBadInput>
{
protected:
    QTemporaryDir FDir;
};

} // namespace

TEST_P(BadInput, GivesErrorOrSoundPagesAndLeavesFileAlone)
{
    const TBadInput& row = GetParam();
    const QString path = row.Make(FDir);
    const TFileState before = StateOf(path);

    // A read that blocks (a FIFO opened for reading) fails here instead of hanging the suite.
    auto reading = std::async(std::launch::async, [&] { return ReadTextFileWithDigest(path); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Opening for writing without blocking releases a reader stuck opening a FIFO, so the
        // async task can end; the future's destructor waits for that task, so without this FAIL
        // would still hang.
        const int writer = open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
        FAIL() << "reading blocked";
    }
    const TTextFile text = reading.get();

    EXPECT_EQ(text.Encoding, row.Encoding) << text.Error.toStdString();
    // A non-empty Error marks a row expected to fail.
    if (*row.Error) {
        EXPECT_TRUE(text.Error.contains(QLatin1String(row.Error), Qt::CaseInsensitive)) << text.Error.toStdString();
        EXPECT_TRUE(text.Text.isEmpty());
        EXPECT_EQ(TSourceText(text.Text).LineCount(), 0);
        EXPECT_TRUE(text.Digest.isEmpty());
    } else {
        EXPECT_TRUE(text.Error.isEmpty()) << text.Error.toStdString();
        if (row.Lines >= 0)
            EXPECT_EQ(TSourceText(text.Text).LineCount(), row.Lines);
        // Every successful read carries a 32-character digest; failed reads carry none.
        EXPECT_EQ(text.Digest.size(), 32);
        EXPECT_EQ(PaginateAndCheck(text), QString());
    }
    // Reading must leave existence, bytes and modification time as they were.
    EXPECT_TRUE(StateOf(path) == before);
}

INSTANTIATE_TEST_SUITE_P(
    TextReader, BadInput, testing::ValuesIn(BadInputs), [](const auto& info) { return std::string(info.param.Name); });

// CI runs as root, which reads any file: the refusal is checked in a child
// that has given up root.
TEST(BadInputUnreadable, FileWithoutReadPermissionGivesErrorText)
{
    QTemporaryDir dir;
    const QString path = Write(dir, "secret");
    // Write-only for the owner, so only reading is refused.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    // QTemporaryDir makes its folder private to its owner; opening it to others means the
    // unprivileged child is refused by the file's own mode, not by the folder.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        // Only root drops privileges; exit code 2 tells the parent the drop failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        const TTextFile text = ReadTextFile(path);
        // The encoding number, a space, then the error text, matching the expected report below.
        const QByteArray report = QByteArray::number(text.Encoding) + ' ' + text.Error.toUtf8();
        (void)!write(pipeEnds[1], report.constData(), size_t(report.size()));
        _exit(0);
    }
    // The parent closes its write end so read sees end of file once the child exits.
    close(pipeEnds[1]);
    QByteArray report;
    char buffer[512];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, got);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not drop privileges";
    EXPECT_EQ(report, "-1 Permission denied");
    QFile file(path);
    // Read permission is restored to show that the refused read left the content untouched.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "secret");
}
