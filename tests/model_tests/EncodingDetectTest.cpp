// Books without a byte order mark: which encoding they are read in and what
// text they give, and the encoding a reader chooses by hand.

#include "common/EncodingDetect.h"
#include "app/model/Pagination.h"
#include "app/model/TextReader.h"
#include "bench/BookGenerator.h"
#include "common/Gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace
{

// Expected texts add R once per bad sequence: the two bytes after "a" in the chosen UTF-8 case
// give a, R, R, b.
const QByteArray R = QByteArray::fromHex("8431A437"); // U+FFFD in the working form

// No byte order mark is written; characters beyond the basic plane go out as two surrogate units
// in the chosen order.
QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    if (bigEndian)
        qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    else
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

// A missing fixture is recorded as a failure and gives empty bytes, so Big5 cases then fail on
// their text.
QByteArray Big5Prose()
{
    QFile file(QStringLiteral(QUILL_TEST_DATA "/encodings/big5-prose.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The fixture's content as Unicode; expected texts pass it through ToGbk because the reader
// returns the working form.
const QString Big5ProseText = QStringLiteral(
    "第一章　歸鄉\r\n"
    "　　這是一個很長的故事，講的是一個年輕人離開家鄉，去城裡尋找他的父親。他走了很多天，終於來到了京城。\r\n"
    "　　夜色漸深，窗外的雨還在下著。她坐在燈下，手裡拿著那封信，久久沒有說話。過了許久，她才輕聲說道：「你回來了。」\r"
    "\n"
    "　　他點點頭，把行李放在門邊，說：「我們明天再談吧。」\r\n");

const QString Prose = QStringLiteral(
    "第一章 开始\r\n"
    "　　这是一个很长的故事，讲的是一个年轻人离开家乡，去城里寻找他的父亲。他走了很多天，终于来到了京城。\r\n"
    "　　夜色渐深，窗外的雨还在下着。她坐在灯下，手里拿着那封信，久久没有说话。\r\n");

class EncodingDetect : public ::testing::Test
{
protected:
    // Numbers the files book1.txt, book2.txt and so on, so each case in a test gets its own file;
    // write errors are recorded without stopping the test.
    QString Write(const QByteArray& bytes)
    {
        const QString path = FDir.filePath(QStringLiteral("book%1.txt").arg(++FCount));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QTemporaryDir FDir;
    int FCount = 0;
};

} // namespace

TEST_F(EncodingDetect, FixturesReadInTheirEncoding)
{
    const QString latin = u"Müller aß Käse in der Straße, déjà vu, naïve café\r\n"_qs;
    const QString rare = u"㸒 ä ö ß 😀\u00A0不间断空格\r\n"_qs;
    // Ends with a lone lead byte, which the case below expects back unchanged, unlike a lead byte
    // followed by a line end, which becomes R.
    const QByteArray gbkShortLead = ToGbk(u"他说：“你好。”"_qs) + "\xD2";
    // Cases are read with no chosen encoding, so only detection decides; Text is compared byte for
    // byte with the reader's output.
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        int Encoding;
        QByteArray Text; // the working form
    } const cases[] = {
        { "utf-8 with signature", "\xEF\xBB\xBF" + (Prose + rare).toUtf8(), EncodingUtf8, ToGbk(Prose + rare) },
        { "utf-8 cjk", Prose.toUtf8(), EncodingUtf8NoMark, ToGbk(Prose) },
        { "utf-8 latin with accents", latin.toUtf8(), EncodingUtf8NoMark, ToGbk(latin) },
        { "utf-8 emoji and rare characters", rare.toUtf8(), EncodingUtf8NoMark, ToGbk(rare) },
        { "utf-8 character cut at the end", (Prose + u"一"_qs).toUtf8().chopped(1), EncodingUtf8NoMark,
            ToGbk(Prose) + R },
        { "utf-16 le without signature", Utf16(Prose + latin, false), EncodingUtf16LeNoMark, ToGbk(Prose + latin) },
        { "utf-16 be without signature", Utf16(Prose + latin, true), EncodingUtf16BeNoMark, ToGbk(Prose + latin) },
        { "gbk prose", ToGbk(Prose), EncodingAnsi, ToGbk(Prose) },
        { "gbk prose with ascii", ToGbk(u"Chapter 1: 第一章 开始 (2024)\r\n"_qs + Prose), EncodingAnsi,
            ToGbk(u"Chapter 1: 第一章 开始 (2024)\r\n"_qs + Prose) },
        { "gbk two characters", ToGbk(u"我们"_qs), EncodingAnsi, ToGbk(u"我们"_qs) },
        { "gbk short line", ToGbk(u"他说：“你好。”"_qs), EncodingAnsi, ToGbk(u"他说：“你好。”"_qs) },
        { "gbk with a lone lead byte at the end", gbkShortLead, EncodingAnsi, gbkShortLead },
        { "gbk traditional characters", ToGbk(Big5ProseText), EncodingAnsi, ToGbk(Big5ProseText) },
        // GB18030's meaning of the pairs code page 936 keeps private, and
        // one replacement mark for a lead byte whose trail byte went missing.
        { "gbk with a pair gb18030 redefined", ToGbk(Prose) + "\xFE\x80", EncodingAnsi, ToGbk(Prose + u"䜣"_qs) },
        { "gbk with a lead byte before a line end", ToGbk(Prose) + "\xB0\r\n" + ToGbk(Prose), EncodingAnsi,
            ToGbk(Prose) + R + "\r\n" + ToGbk(Prose) },
        { "gb18030 with four-byte characters", ToGbk(Prose + rare), EncodingGb18030, ToGbk(Prose + rare) },
        { "big5 prose", Big5Prose(), EncodingBig5, ToGbk(Big5ProseText) },
        // Windows-1252 is never a guess: accented Latin reads as GBK pairs.
        { "latin-1 bytes stay gbk", "M\xFCller K\xE4se\r\n", EncodingAnsi, "M\xFCller K\xE4se\r\n" },
        { "pure ascii", "Chapter 1\r\nIt was a dark night.\r\n", EncodingAnsi,
            "Chapter 1\r\nIt was a dark night.\r\n" },
        { "empty", "", EncodingAnsi, "" },
        { "binary", QByteArray::fromHex("89504E470D0A1A0A0000000D4948445200000001"), EncodingAnsi,
            QByteArray::fromHex("89504E470D0A1A0A") },
    };
    for (const TCase& c : cases) {
        const TTextFile file = ReadTextFile(Write(c.Bytes));
        EXPECT_EQ(file.Encoding, c.Encoding) << c.Name;
        EXPECT_EQ(file.Text, c.Text) << c.Name;
    }
}

// A GBK book is never taken for anything else: generated books of every
// size from a line to a megabyte, cut anywhere.
TEST_F(EncodingDetect, GeneratedGbkBooksStayGbk)
{
    // Sizes cycle with the seed: seed 1 gives 64 << 1 = 128 bytes, seed 14 gives 64 << 14 =
    // 1,048,576, and seed 15 goes back to 64.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const QByteArray book = MakeBook(qint64(64) << (seed % 15), TBookEncoding::Gbk, seed);
        // Drops seed * 7 % 5 bytes, 0 to 4, so cuts can land inside a pair: seed 3 drops 21 % 5 =
        // 1 byte; max keeps at least one byte.
        const QByteArray cut = book.first(std::max<qsizetype>(1, book.size() - qsizetype(seed * 7 % 5)));
        EXPECT_EQ(DetectEncoding(cut, {}), TDetectedEncoding::Gbk) << "seed " << seed;
        // Seeds 8, 16, 24, 32 and 40 also go through the file reader to check the reported
        // encoding.
        if (seed % 8 == 0)
            EXPECT_EQ(ReadTextFile(Write(cut)).Encoding, EncodingAnsi) << "seed " << seed;
    }
}

TEST_F(EncodingDetect, FirstMegabyteDecidesAndTheRestIsChecked)
{
    QByteArray utf8Start;
    QByteArray utf8StartText;
    // Grows until it passes TextReadChunk by 100 bytes, so whatever is appended lies after the
    // first chunk.
    while (utf8Start.size() < TextReadChunk + 100) {
        utf8Start += Prose.toUtf8();
        utf8StartText += ToGbk(Prose);
    }
    QByteArray asciiStart;
    while (asciiStart.size() < TextReadChunk + 100)
        asciiStart += "An English preface, line after line.\r\n";
    // Forty paragraphs make a GBK tail far larger than the single paragraph of the first case.
    const QByteArray gbkChapter = ToGbk(Prose).repeated(40);
    // Where the text must hold Text: all of it, or its start or end.
    enum TPlace { Whole, Start, End };
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        int Encoding;
        QByteArray Text;
        TPlace Place;
    } const cases[] = {
        // A megabyte of UTF-8, then a GBK paragraph (a joined download): a
        // few hundred faults in a megabyte still read best as UTF-8.
        { "utf-8 then a gbk paragraph", utf8Start + ToGbk(Prose), EncodingUtf8NoMark, utf8StartText, Start },
        // Then a whole GBK chapter: far too many faults for UTF-8, read again as GBK.
        { "utf-8 then a gbk chapter", utf8Start + gbkChapter, EncodingAnsi, gbkChapter, End },
        { "ascii then utf-8", asciiStart + Prose.toUtf8(), EncodingUtf8NoMark, asciiStart + ToGbk(Prose), Whole },
        { "ascii then gbk", asciiStart + ToGbk(Prose), EncodingAnsi, asciiStart + ToGbk(Prose), Whole },
        { "ascii then big5", asciiStart + Big5Prose(), EncodingBig5, asciiStart + ToGbk(Big5ProseText), Whole },
    };
    for (const TCase& c : cases) {
        // Both reading entry points must agree on encoding and text.
        for (const TTextFile& file : { ReadTextFile(Write(c.Bytes)), ReadTextFileWithDigest(Write(c.Bytes)) }) {
            EXPECT_EQ(file.Encoding, c.Encoding) << c.Name;
            // min keeps first and last in range when the output is shorter than expected; Start
            // and End compare only that many bytes.
            const QByteArray text = c.Place == Whole ? file.Text
                : c.Place == Start                   ? file.Text.first(std::min(file.Text.size(), c.Text.size()))
                                                     : file.Text.last(std::min(file.Text.size(), c.Text.size()));
            EXPECT_TRUE(text == c.Text) << c.Name;
        }
    }
}

TEST_F(EncodingDetect, ChosenEncodingDecidesAndInvalidBytesShowOneReplacementEach)
{
    // Choice overrides detection; Encoding is what the reader reports for that choice, telling a
    // file with a mark from one without.
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        TEncodingChoice Choice;
        int Encoding;
        QByteArray Text;
    } const cases[] = {
        { "big5 chosen for big5", Big5Prose(), TEncodingChoice::Big5, EncodingBig5, ToGbk(Big5ProseText) },
        { "gbk chosen for big5 takes the bytes", Big5Prose(), TEncodingChoice::Gbk, EncodingAnsi, Big5Prose() },
        { "utf-8 chosen for gbk",
            "a\xB5\xDA"
            "b",
            TEncodingChoice::Utf8, EncodingUtf8NoMark, "a" + R + R + "b" },
        { "utf-8 chosen keeps its signature out",
            "\xEF\xBB\xBF"
            "a",
            TEncodingChoice::Utf8, EncodingUtf8, "a" },
        { "utf-16 le chosen", Utf16(u"一a"_qs, false), TEncodingChoice::Utf16Le, EncodingUtf16LeNoMark,
            ToGbk(u"一a"_qs) },
        { "utf-16 be chosen with its mark", "\xFE\xFF" + Utf16(u"一a"_qs, true), TEncodingChoice::Utf16Be,
            EncodingUtf16Be, ToGbk(u"一a"_qs) },
        { "utf-16 odd last byte", Utf16(u"一"_qs, false) + "x", TEncodingChoice::Utf16Le, EncodingUtf16LeNoMark,
            ToGbk(u"一"_qs) + R },
        { "gb18030 pair with its own meaning", QByteArray::fromHex("A8BF"), TEncodingChoice::Gb18030, EncodingGb18030,
            ToGbk(u"ǹ"_qs) },
        { "gb18030 four bytes", QByteArray::fromHex("9439FC36") + "\xB0", TEncodingChoice::Gb18030, EncodingGb18030,
            ToGbk(u"😀"_qs) + R },
        { "windows-1252 chosen", "M\xFCller \x80 5\r\n", TEncodingChoice::Windows1252, EncodingWindows1252,
            ToGbk(u"Müller € 5\r\n"_qs) },
        { "big5 invalid pair keeps the ascii after it",
            "\xA4\x0A"
            "b",
            TEncodingChoice::Big5, EncodingBig5, R + "\nb" },
    };
    // Each file is read with the case's chosen encoding passed in.
    for (const TCase& c : cases) {
        const TTextFile file = ReadTextFile(Write(c.Bytes), c.Choice);
        EXPECT_EQ(file.Encoding, c.Encoding) << c.Name;
        EXPECT_EQ(file.Text, c.Text) << c.Name;
    }
}

// Text that code page 936 lacks stays on the page: 㸒, ä, an emoji and a
// no-break space, each one character that the wrap never splits.
TEST_F(EncodingDetect, RareCharactersReachThePageWhole)
{
    // Four characters repeated 30 times: 120 characters, but 150 UTF-16 units, since the emoji
    // takes two.
    const QString line = u"㸒ä😀\u00A0"_qs.repeated(30);
    const TTextFile text = ReadTextFile(Write(line.toUtf8()));
    ASSERT_EQ(text.Encoding, EncodingUtf8NoMark);
    TLineFont body;
    body.Width = 440;
    body.Height = 15;
    TPages pages;
    int32_t chars = 0;
    BuildPages(pages, text, body, body, 6, chars);
    // The emoji counts as one character, so the count is 4 × 30 = 120, not 150.
    EXPECT_EQ(chars, 120);
    ASSERT_EQ(pages.size(), 1u);
    QString shown;
    for (int i = 0; i < pages[0].Lines.count(); ++i) {
        EXPECT_LE(pages[0].Lines.at(i).size(), MaxLineBytes);
        // Each of these characters is four bytes in the working form, so a line length not
        // divisible by four means one was cut.
        EXPECT_EQ(pages[0].Lines.at(i).size() % 4, 0) << "a four-byte character split in line " << i;
        shown += FromGbk(pages[0].Lines.at(i));
    }
    // Decoding every line and joining them must give the source line back, so nothing is lost or
    // reordered.
    EXPECT_EQ(shown, line);
}

TEST(EncodingTexts, NewEncodingsShowInTheSameStyle)
{
    // Each label has one space before and one after the name.
    EXPECT_EQ(EncodingText(EncodingUtf8NoMark), u" UTF8无签名编码 "_qs);
    EXPECT_EQ(EncodingText(EncodingUtf16LeNoMark), u" UNICODE无签名编码 "_qs);
    EXPECT_EQ(EncodingText(EncodingUtf16BeNoMark), u" Unicode Big Endian无签名编码 "_qs);
    EXPECT_EQ(EncodingText(EncodingGb18030), u" GB18030编码 "_qs);
    EXPECT_EQ(EncodingText(EncodingBig5), u" Big5编码 "_qs);
}
