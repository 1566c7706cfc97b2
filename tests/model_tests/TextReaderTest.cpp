/*
 * Tests the book reader. ReadTextFile picks an encoding from the first bytes, turns the file into
 * GBK-family working bytes like ToGbk's, and cuts the text at its first NUL.
 * ReadTextFileWithDigest also yields an upper-case MD5 of every file byte.
 * ReadTextFileDigestPending returns the text at once and leaves the digest for FinishDigest. Files
 * go into the fixture's temporary folder through Write, and LinesOf splits the result with
 * TSourceText so line ends are checked through the same table. The cases cover encoding marks,
 * line ends, NUL, chunk seams, digests, missing and oversized files, cancellation and the encoding
 * labels.
 */
#include "app/model/TextReader.h"
#include "app/model/SourceLines.h"

#include "common/Gbk.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>

#include <gtest/gtest.h>

namespace
{

// Writes UTF-16 code units with no mark in the chosen byte order; callers prepend Le or Be. The
// buffer starts uninitialized because every byte of it is written.
QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    if (bigEndian)
        qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    else
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

// The UTF-16 little- and big-endian marks and the UTF-8 signature, prepended by hand to build each
// kind of file.
const QByteArray Le("\xFF\xFE", 2);
const QByteArray Be("\xFE\xFF", 2);
const QByteArray Utf8Mark("\xEF\xBB\xBF", 3);
const QByteArray R = QByteArray::fromHex("8431A437"); // U+FFFD in the working form

// Collects the lines as TSourceText walks them, without their line ends, so tests compare plain
// line lists.
QList<QByteArray> LinesOf(const TTextFile& text)
{
    QList<QByteArray> lines;
    TSourceText(text.Text).ForEachLine([&](qsizetype, qsizetype, QByteArrayView line) {
        lines.append(line.toByteArray());
        return true;
    });
    return lines;
}

class TextReader : public ::testing::Test
{
protected:
    // Truncate makes each call replace the earlier file of the same name, which is always book.txt
    // unless a name is given. EXPECT rather than ASSERT still returns the path after a failed
    // write.
    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("book.txt"))
    {
        const QString path = FDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir FDir;
};

} // namespace

// Some cases trace as follows. EF BB followed by 'A' counts as the signature, so only "B" is left.
// A lone odd byte after "A" in UTF-16 becomes one replacement. The truncated E4 B8 and the stray
// 80 each become one replacement. An empty file is ANSI with no lines.
TEST_F(TextReader, DetectsEncodingFromFirstBytes)
{
    const QString text = u"第一章 开始\r\n　　他说：“你好。”\r\nabc"_qs;
    const QList<QByteArray> lines = { ToGbk(u"第一章 开始"), ToGbk(u"　　他说：“你好。”"), "abc" };
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        int Encoding;
        QList<QByteArray> Lines;
    } const cases[] = {
        { "gbk", ToGbk(text), EncodingAnsi, lines },
        { "utf-16 le", Le + Utf16(text, false), EncodingUtf16Le, lines },
        { "utf-16 be equals le", Be + Utf16(text, true), EncodingUtf16Be, lines },
        { "utf-8 with signature", Utf8Mark + text.toUtf8(), EncodingUtf8, lines },
        { "utf-8 without signature", text.toUtf8(), EncodingUtf8NoMark, lines },
        { "third byte after EF BB is skipped whatever it is",
            "\xEF\xBB"
            "AB",
            EncodingUtf8, { "B" } },
        { "empty file", "", EncodingAnsi, {} },
        { "one byte", "A", EncodingAnsi, { "A" } },
        { "mark only", Le, EncodingUtf16Le, {} },
        { "odd last byte of utf-16 is one replacement", Le + QByteArray("A\0B", 3), EncodingUtf16Le, { "A" + R } },
        { "characters gbk lacks are kept", Le + Utf16(u"a😀ก"_qs, false), EncodingUtf16Le, { ToGbk(u"a😀ก"_qs) } },
        { "broken utf-8 shows one replacement each",
            Utf8Mark
                + "a\xE4\xB8"
                  "b\x80",
            EncodingUtf8, { "a" + R + "b" + R } },
    };
    // Broken input is not an error: Error stays empty in every case.
    for (const TCase& c : cases) {
        const TTextFile file = ReadTextFile(Write(c.Bytes));
        EXPECT_EQ(file.Encoding, c.Encoding) << c.Name;
        EXPECT_EQ(LinesOf(file), c.Lines) << c.Name;
        EXPECT_TRUE(file.Error.isEmpty()) << c.Name;
    }
}

TEST(TextReaderLines, LfCrAndCrLfEndLinesAlike)
{
    struct TCase {
        QByteArray Text;
        QList<QByteArray> Lines;
    } const cases[] = {
        { "a\r\nb\r\nc", { "a", "b", "c" } },
        { "a\nb\nc", { "a", "b", "c" } },
        { "a\rb\rc", { "a", "b", "c" } },
        { "a\r\nb\r\n", { "a", "b" } }, // a final line end adds no empty line
        { "a\r\n\r\nb", { "a", "", "b" } },
        { "a\n\rb", { "a", "", "b" } }, // LF then CR is two line ends
        { "a\r\r\nb", { "a", "", "b" } },
        { "\n", { "" } },
        { "", {} },
        { "\t a \t", { "\t a \t" } },
    };
    // TextFromGbk takes bytes already in the working form, so line splitting is tested apart from
    // any file.
    for (const TCase& c : cases)
        EXPECT_EQ(LinesOf(TextFromGbk(c.Text)), c.Lines) << c.Text.toStdString();
}

TEST(TextReaderLines, TextEndsAtFirstNul)
{
    // The length 13 keeps the embedded NUL. Everything after it, "ef" and "gh", is gone from Text
    // itself, not just from the lines, and a NUL at the very start leaves no lines at all.
    const TTextFile text = TextFromGbk(QByteArray("ab\r\ncd\0ef\r\ngh", 13));
    EXPECT_EQ(LinesOf(text), QList<QByteArray>({ "ab", "cd" }));
    EXPECT_EQ(text.Text, "ab\r\ncd");
    EXPECT_TRUE(LinesOf(TextFromGbk(QByteArray("\0abc", 4))).empty());
}

TEST_F(TextReader, NulEndsTheTextInEveryEncoding)
{
    // QChar(0) encodes as a NUL in each form: one byte, two bytes in either order, or one UTF-8
    // byte.
    const QString text = QStringLiteral("ab\r\ncd") + QChar(0) + QStringLiteral("ef\r\ngh");
    for (const QByteArray& bytes :
        { ToGbk(text), Le + Utf16(text, false), Be + Utf16(text, true), Utf8Mark + text.toUtf8() }) {
        const TTextFile file = ReadTextFile(Write(bytes));
        EXPECT_EQ(LinesOf(file), QList<QByteArray>({ "ab", "cd" })) << file.Encoding;
        EXPECT_EQ(file.Text, "ab\r\ncd") << file.Encoding;
    }
}

// Books larger than one read, with the awkward cases placed on the seams
// between reads: a CR LF, a surrogate pair, a UTF-8 sequence and a NUL.
TEST_F(TextReader, ReadsSeamsBetweenChunksLikeTheWhole)
{
    const QString line = u"　　第一章，他说。abc\r\n"_qs;
    QString text;
    // At least one and a half chunks of characters, so every encoding's file spans more than one
    // read.
    while (text.size() < 3 * TextReadChunk / 2)
        text += line;
    // UTF-16: unit i lies at file byte 2 + 2i, so the first read ends after unit TextReadChunk / 2 - 1.
    QString utf16Text = text;
    // The emoji is a surrogate pair, so its first half is the last unit of the first read and its
    // second half opens the next.
    utf16Text.insert(TextReadChunk / 2 - 1, u"😀"_qs);
    // After the two-unit emoji, this index is the last unit of the second read, so the CR ends
    // that read and the LF starts the third.
    utf16Text.insert(TextReadChunk / 2 - 1 + TextReadChunk / 2, u"\r\n"_qs);
    const TTextFile utf16 = ReadTextFile(Write(Le + Utf16(utf16Text, false)));
    EXPECT_EQ(utf16.Text, ToGbk(utf16Text));
    // Lines are compared with a split of the whole converted text, so a seam must change no line.
    EXPECT_EQ(LinesOf(utf16), LinesOf(TextFromGbk(ToGbk(utf16Text))));

    // UTF-8: the first read ends at file byte 3 + TextReadChunk.
    const QByteArray utf8Text = QByteArray(TextReadChunk - 1, 'a') + text.toUtf8();
    const TTextFile utf8 = ReadTextFile(Write(Utf8Mark + utf8Text));
    EXPECT_EQ(utf8.Text, ToGbk(QString::fromUtf8(utf8Text)));

    // GBK: reads end at file bytes k * TextReadChunk; a CR LF on the first
    // seam (in place of two whole characters), a NUL on the second.
    QByteArray gbkText = ToGbk(text);
    // Replacing four bytes from C-2 puts the CR at byte C-1 and the LF at byte C, so the pair
    // straddles the seam.
    gbkText.replace(TextReadChunk - 2, 4, "x\r\ny");
    gbkText[2 + 2 * TextReadChunk] = '\0';
    const TTextFile gbk = ReadTextFile(Write(gbkText));
    // The NUL stands at byte 2 + 2C, so exactly that many bytes survive.
    EXPECT_EQ(gbk.Text, gbkText.first(2 + 2 * TextReadChunk));
    EXPECT_EQ(LinesOf(gbk), LinesOf(TextFromGbk(gbkText)));
}

TEST_F(TextReader, DigestIsUpperCaseMd5OfAllBytes)
{
    // Known MD5 values of "abc" and of empty input, written in upper-case hex.
    EXPECT_EQ(FileDigest(Write("abc")), u"900150983CD24FB0D6963F7D28E17F72"_qs);
    EXPECT_EQ(FileDigest(Write("")), u"D41D8CD98F00B204E9800998ECF8427E"_qs);
    // The byte order mark and what follows a NUL count too.
    const QByteArray bytes = Le + Utf16(u"a"_qs, false) + QByteArray(3, '\0') + "tail";
    EXPECT_EQ(FileDigest(Write(bytes)),
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper()));
}

TEST_F(TextReader, DigestWhileReadingEqualsDigestAlone)
{
    QString text;
    while (text.size() < 5 * TextReadChunk / 2)
        text += u"　　第一章，他说。abc\r\n"_qs;
    // The first case has bytes after a NUL that the text ignores but the digest must include. The
    // empty and one-byte cases cover reads shorter than a chunk.
    const QByteArray cases[] = {
        ToGbk(text) + QByteArray(1, '\0') + "after the end",
        Le + Utf16(text, false),
        Be + Utf16(text, true),
        Utf8Mark + text.toUtf8(),
        "",
        "x",
    };
    for (const QByteArray& bytes : cases) {
        const QString path = Write(bytes);
        const TTextFile plain = ReadTextFile(path);
        const TTextFile withDigest = ReadTextFileWithDigest(path);
        EXPECT_EQ(withDigest.Digest, FileDigest(path)) << bytes.size();
        EXPECT_EQ(withDigest.Encoding, plain.Encoding);
        EXPECT_EQ(withDigest.Text, plain.Text);
        EXPECT_EQ(LinesOf(withDigest), LinesOf(plain));
        EXPECT_TRUE(plain.Digest.isEmpty());

        // Taken while the caller goes on with the text, the digest is the same.
        TTextFile pending = ReadTextFileDigestPending(path);
        EXPECT_EQ(pending.Text, plain.Text);
        // FinishDigest returns the same digest and clears PendingDigest.
        EXPECT_EQ(FinishDigest(pending), FileDigest(path)) << bytes.size();
        EXPECT_FALSE(pending.PendingDigest);
    }
}

TEST_F(TextReader, PendingDigestMayBeDroppedUnfinished)
{
    // Each pass drops an eight-chunk pending digest without FinishDigest; the test only needs
    // every pass to finish.
    const QString path = Write(QByteArray(8 * TextReadChunk, 'a'));
    for (int i = 0; i < 5; ++i) {
        TTextFile pending = ReadTextFileDigestPending(path);
        EXPECT_EQ(pending.Encoding, EncodingAnsi);
    }
}

TEST_F(TextReader, MissingFileIsAnErrorWithItsReason)
{
    const QString missing = FDir.filePath(QStringLiteral("missing.txt"));
    // A missing path and a folder path fail alike: EncodingError, a reason, no lines and no
    // digest. FileDigest gives an empty string for both.
    for (const TTextFile& file :
        { ReadTextFile(missing), ReadTextFileWithDigest(missing), ReadTextFile(FDir.path()) }) {
        EXPECT_EQ(file.Encoding, EncodingError);
        EXPECT_FALSE(file.Error.isEmpty());
        EXPECT_TRUE(LinesOf(file).empty());
        EXPECT_TRUE(file.Digest.isEmpty());
    }
    EXPECT_TRUE(FileDigest(missing).isEmpty());
    EXPECT_TRUE(FileDigest(FDir.path()).isEmpty());
}

TEST_F(TextReader, FileOf2GiBIsRefusedWithItsSize)
{
    struct TCase {
        qint64 Bytes;
        const char16_t* Error;
    };
    // The message carries the size in gigabytes with one decimal: one byte over the limit shows
    // 2.0, 2.5 GiB shows 2.5 and 11 GiB shows 11.0. All three readers refuse with TooLarge and no
    // text.
    const TCase cases[] = {
        { MaxTextFileBytes + 1, u"文件太大（2.0 GB），只能打开小于 2 GB 的文件" },
        { (qint64(5) << 30) / 2, u"文件太大（2.5 GB），只能打开小于 2 GB 的文件" },
        { qint64(11) << 30, u"文件太大（11.0 GB），只能打开小于 2 GB 的文件" },
    };
    for (const TCase& c : cases) {
        const QString path = FDir.filePath(QStringLiteral("huge.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Sparse: no disk space is taken.
        if (!file.resize(c.Bytes))
            GTEST_SKIP() << "no sparse file here";
        file.close();
        for (const TTextFile& text :
            { ReadTextFile(path), ReadTextFileWithDigest(path), ReadTextFileDigestPending(path) }) {
            EXPECT_EQ(text.Encoding, EncodingError);
            EXPECT_EQ(text.Failure, TReadFailure::TooLarge);
            EXPECT_EQ(text.Error, QString::fromUtf16(c.Error));
            EXPECT_TRUE(text.Text.isEmpty());
        }
    }
    // Just below the limit is no refusal (the text ends at the first NUL).
    QFile file(FDir.filePath(QStringLiteral("huge.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Three chunks of zero bytes begin with a NUL, so the text is empty, yet the read is no
    // failure.
    ASSERT_TRUE(file.resize(3 * TextReadChunk));
    file.close();
    EXPECT_EQ(ReadTextFile(file.fileName()).Failure, TReadFailure::None);
}

// Every road through the reader: a book taken as it is, decoded ones with and
// without a mark, one found to be UTF-8 after an ASCII start, and each
// reader. Three chunks, so the read has chunks left to skip.
TEST_F(TextReader, ReadCalledOffFailsAndHoldsNothing)
{
    QString text;
    while (text.size() < 3 * TextReadChunk / 2)
        text += u"　　第一章，他说。abc\r\n"_qs;
    // The line is 18 bytes repeated 3C/18 times, so about three chunks of pure ASCII come before
    // the UTF-8 starts.
    const QByteArray ascii = QByteArray("plain ascii line\r\n").repeated(3 * TextReadChunk / 18);
    const QByteArray cases[] = {
        ToGbk(text),
        Le + Utf16(text, false),
        Be + Utf16(text, true),
        Utf8Mark + text.toUtf8(),
        text.toUtf8(),
        ascii + text.toUtf8(),
    };
    // The flag is set before any read starts. Every reader and choice, forced GBK included, must
    // end Cancelled with a null Text, not merely an empty one, no digest and no pending digest.
    const std::atomic<bool> cancel = true;
    for (const QByteArray& bytes : cases) {
        const QString path = Write(bytes);
        for (const TTextFile& read : { ReadTextFile(path, TEncodingChoice::Auto, &cancel),
                 ReadTextFileWithDigest(path, TEncodingChoice::Auto, &cancel),
                 ReadTextFileDigestPending(path, TEncodingChoice::Auto, &cancel),
                 ReadTextFileDigestPending(path, TEncodingChoice::Gbk, &cancel) }) {
            EXPECT_EQ(read.Encoding, EncodingError) << bytes.size();
            EXPECT_EQ(read.Failure, TReadFailure::Cancelled);
            EXPECT_FALSE(read.Error.isEmpty());
            EXPECT_TRUE(read.Text.isNull());
            EXPECT_TRUE(read.Digest.isEmpty());
            EXPECT_FALSE(read.PendingDigest);
        }
        // The same flag, not set, changes nothing.
        const std::atomic<bool> goOn = false;
        TTextFile read = ReadTextFileDigestPending(path, TEncodingChoice::Auto, &goOn);
        EXPECT_EQ(read.Failure, TReadFailure::None);
        EXPECT_EQ(FinishDigest(read), FileDigest(path));
    }
}

TEST(TextReaderText, EncodingTexts)
{
    // Each label has a space on both sides; EncodingError has no label.
    EXPECT_EQ(EncodingText(EncodingAnsi), u" ANSI编码 "_qs);
    EXPECT_EQ(EncodingText(EncodingUtf16Le), u" UNICODE编码 "_qs);
    EXPECT_EQ(EncodingText(EncodingUtf16Be), u" Unicode Big Endian编码 "_qs);
    EXPECT_EQ(EncodingText(EncodingUtf8), u" UTF8编码 "_qs);
    EXPECT_TRUE(EncodingText(EncodingError).isEmpty());
}
