/*
 * Exercises TIniFile end to end. Bytes go in through parse or load, values come out through
 * readInteger, readBool and readString with a caller default, and writes go back out through
 * toBytes or save. The integer table fixes which spellings parse and which fall back to the
 * default. The other tests fix letter-case folding, first-wins duplicates, skipped malformed
 * lines, byte order marks, quoting on save, binary garbage, a huge line, CRLF output order and
 * file round trips, each starting from a fresh object.
 */
#include "common/IniFile.h"
#include "ShownText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace
{

// Default passed to every read; no row of the integer table expects -77 as a parsed value, so
// getting it back always means the read fell back.
constexpr int Default = -77;

// Builds a reader from in-memory bytes without touching the disk; returned by value so callers can
// hold it const.
TIniFile Parsed(const QByteArray& bytes)
{
    TIniFile ini;
    ini.parse(bytes);
    return ini;
}

// The ASSERTs return only from this helper, not from the calling test, so a failed write surfaces
// as a later failed expectation.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// One table row: the raw text placed after K= and the integer readInteger must return, or Default
// when the text is no integer.
struct TIntegerCase {
    const char* Text;
    int Expected;

    // Lets gtest print a failing row through Shown instead of as raw bytes.
    friend void PrintTo(const TIntegerCase& c, std::ostream* os)
    {
        *os << '"' << Shown(c.Text) << "\" -> " << c.Expected;
    }
};

class IniInteger : public testing::TestWithParam<TIntegerCase>
{
};

} // namespace

TEST_P(IniInteger, ReadsValue)
{
    // Every row becomes the single key of section S with CRLF ends, so only the value text differs
    // between rows.
    const TIniFile ini = Parsed(QByteArray("[S]\r\nK=") + GetParam().Text + "\r\n");
    EXPECT_EQ(ini.readInteger("S", "K", Default), GetParam().Expected) << '"' << GetParam().Text << '"';
}

// Accepted forms are decimal, 0x or $ hex in either letter case, outer blanks, a sign, leading
// zeros and enclosing quotes. Eight hex digits wrap into 32 bits, so $FFFFFFFF reads as -1.
// Decimal past 2147483647, hex of nine digits, trailing text including a ; note, inner blanks,
// fractions, exponents and full-width digits all give the default.
INSTANTIATE_TEST_SUITE_P(Table, IniInteger,
    testing::Values(TIntegerCase { "16", 16 }, TIntegerCase { "0x10", 16 }, TIntegerCase { "0X10", 16 },
        TIntegerCase { "$10", 16 }, TIntegerCase { "$FF", 255 }, TIntegerCase { "$ff", 255 },
        TIntegerCase { "  42\t", 42 }, TIntegerCase { "+7", 7 }, TIntegerCase { "-7", -7 },
        TIntegerCase { "-$10", -16 }, TIntegerCase { "-0x10", -16 }, TIntegerCase { "007", 7 },
        TIntegerCase { "\"12\"", 12 }, TIntegerCase { "$FFFFFFFF", -1 }, TIntegerCase { "2147483647", 2147483647 },
        TIntegerCase { "-2147483648", -2147483647 - 1 },
        // no integer: the default
        TIntegerCase { "2147483648", Default }, TIntegerCase { "$100000000", Default },
        TIntegerCase { "99999999999999999999999", Default }, TIntegerCase { "", Default },
        TIntegerCase { "0x", Default }, TIntegerCase { "$", Default }, TIntegerCase { "-", Default },
        TIntegerCase { "abc", Default }, TIntegerCase { "12abc", Default }, TIntegerCase { "1 2", Default },
        TIntegerCase { "- 5", Default }, TIntegerCase { "1.5", Default }, TIntegerCase { "1e3", Default },
        TIntegerCase { "0x1G", Default }, TIntegerCase { "$-10", Default }, TIntegerCase { "１２", Default },
        TIntegerCase { "10 ; note", Default }));

TEST(IniFile, BoolIsIntegerNotZero)
{
    // readBool follows the integer parse: any nonzero integer, -1 included, is true, and $0 is
    // false. Text that is no integer, or a missing key, returns the default; running both defaults
    // shows a parsed value never depends on it.
    const TIniFile ini = Parsed("[S]\nOne=1\nZero=0\nTwo=2\nMinus=-1\nHexZero=$0\nWord=yes\n");
    for (bool def : { false, true }) {
        EXPECT_TRUE(ini.readBool("S", "One", def));
        EXPECT_FALSE(ini.readBool("S", "Zero", def));
        EXPECT_TRUE(ini.readBool("S", "Two", def));
        EXPECT_TRUE(ini.readBool("S", "Minus", def));
        EXPECT_FALSE(ini.readBool("S", "HexZero", def));
        EXPECT_EQ(ini.readBool("S", "Word", def), def);
        EXPECT_EQ(ini.readBool("S", "Missing", def), def);
    }
}

TEST(IniFile, SectionsAndKeysIgnoreLetterCase)
{
    // Lookup folds letter case for both section and key names.
    TIniFile ini = Parsed("[viewer]\r\nhisFILEcount=5\r\n");
    EXPECT_EQ(ini.readInteger("VIEWER", "HisFileCount", Default), 5);
    EXPECT_EQ(ini.readInteger("Viewer", "HISFILECOUNT", Default), 5);

    // Writing under another spelling replaces the value; the file keeps its spelling.
    ini.writeInteger("VIEWER", "HisFileCount", 6);
    // A write under a different spelling updates the existing entry in place, so toBytes keeps the
    // spelling that was parsed.
    EXPECT_EQ(ini.toBytes(), QByteArray("[viewer]\r\nhisFILEcount=6\r\n"));
}

TEST(IniFile, FirstOfDuplicateKeysAndSectionsCounts)
{
    // The first key wins even over a later one differing only in case. A later section matching an
    // earlier one merges into it: keys only it has, like New, become readable, while keys already
    // present keep the earlier value.
    const TIniFile ini = Parsed("[S]\nK=1\nk=2\nOnlyLater=0\n[T]\nX=9\n[s]\nK=3\nOnlyLater=4\nNew=5\n");
    EXPECT_EQ(ini.readInteger("S", "K", Default), 1);
    EXPECT_EQ(ini.readInteger("S", "OnlyLater", Default), 0);
    EXPECT_EQ(ini.readInteger("S", "New", Default), 5);
    EXPECT_EQ(ini.readInteger("T", "X", Default), 9);
}

TEST(IniFile, IgnoresLinesThatAreNoKeys)
{
    // Lines before any header, lines starting with ;, lines without = and lines with an empty key
    // are dropped. Key and value are trimmed. Enclosing double quotes are removed but inner blanks
    // kept, a lone opening quote stays, and only the first = splits, so the value keeps a=b.
    const TIniFile ini = Parsed("Before=1\n"
                                "[S]\n"
                                "; Commented=2\n"
                                "no equals sign\n"
                                "=3\n"
                                "  Spaced  =  four  \n"
                                "Empty=\n"
                                "Quoted=\"  five \"\n"
                                "Half=\"six\n"
                                "Eq=a=b\n");
    EXPECT_EQ(ini.readInteger("", "Before", Default), Default);
    EXPECT_EQ(ini.readInteger("S", "; Commented", Default), Default);
    EXPECT_EQ(ini.readString("S", "no equals sign", "def"), "def");
    EXPECT_EQ(ini.readString("S", "", "def"), "def");
    EXPECT_EQ(ini.readString("S", "Spaced", "def"), "four");
    EXPECT_EQ(ini.readString("S", "Empty", "def"), "");
    EXPECT_EQ(ini.readString("S", "Quoted", "def"), "  five ");
    EXPECT_EQ(ini.readString("S", "Half", "def"), "\"six");
    EXPECT_EQ(ini.readString("S", "Eq", "def"), "a=b");
}

TEST(IniFile, HeaderWithoutClosingBracketHidesItsKeys)
{
    // A header missing its closing bracket opens no PAGE section. Text after the bracket is
    // ignored and blanks inside it trimmed, so [ TEXTFONT ] trailing names TEXTFONT.
    const TIniFile ini = Parsed("[VIEWER]\r\nColor=1\r\n[PAGE\r\nColor=2\r\n[ TEXTFONT ] trailing\r\nColor=3\r\n");
    EXPECT_EQ(ini.readInteger("VIEWER", "Color", Default), 1);
    EXPECT_EQ(ini.readInteger("PAGE", "Color", Default), Default);
    EXPECT_EQ(ini.readInteger("TEXTFONT", "Color", Default), 3);
}

TEST(IniFile, SignatureBeforeFirstSectionIsSkipped)
{
    // A byte order mark before the first header must not become part of the section name.
    const TIniFile ini = Parsed("\xEF\xBB\xBF[S]\r\nK=1\r\n");
    EXPECT_EQ(ini.readInteger("S", "K", Default), 1);
}

TEST(IniFile, KeyNameAfterByteOrderMarkIsNotLostOnSave)
{
    // A signature in front of a line that is not the first (files pasted
    // together), alone or after blanks, or doubled.
    TIniFile ini = Parsed("[S]\r\n\xEF\xBB\xBF"
                          "FontSize=14\r\n  \xEF\xBB\xBF Color=3\r\n"
                          "\xEF\xBB\xBF\xEF\xBB\xBF[T]\r\nK=1\r\n");
    // Marks are stripped at a line start, after leading blanks, or when doubled, before the key or
    // header is read.
    EXPECT_EQ(ini.readInteger("S", "FontSize", Default), 14);
    EXPECT_EQ(ini.readInteger("S", "Color", Default), 3);
    EXPECT_EQ(ini.readInteger("T", "K", Default), 1);
    ini.writeInteger("S", "Color", 4);
    // The expected bytes show that neither the marks nor the leading blanks are written back, and
    // that an empty line separates sections.
    EXPECT_EQ(ini.toBytes(), "[S]\r\nFontSize=14\r\nColor=4\r\n\r\n[T]\r\nK=1\r\n");
}

// Reading trims blanks and drops enclosing quotes: a value with either lost
// them on every save until it was written quoted.
TEST(IniFile, ValueWithOuterBlanksOrQuotesReadsBackAfterSave)
{
    // Each value is written, serialised and parsed back. Values whose outer blanks or quotes
    // reading would strip must come back intact, so they have to be written quoted.
    TIniFile ini;
    const QStringList values = { "  five ", "\"quoted\"", "'single'", "\"", "\"half", u"\u3000indent"_qs, "plain" };
    for (qsizetype i = 0; i < values.size(); ++i)
        ini.writeString("S", QStringLiteral("K%1").arg(i), values[i]);
    const TIniFile again = Parsed(ini.toBytes());
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(again.readString("S", QStringLiteral("K%1").arg(i), "def"), values[i]);
    // Values that read back unchanged as they are, such as plain and the half-quoted one, are
    // written bare.
    EXPECT_TRUE(ini.toBytes().contains("K6=plain\r\n"));
    EXPECT_TRUE(ini.toBytes().contains("K4=\"half\r\n"));
}

TEST(IniFile, NulBytesAndBinaryGarbageYieldDefaults)
{
    // The seeded generator gives the same 256 KiB of random bytes on every run, so a failure
    // reproduces.
    QByteArray garbage(256 * 1024, Qt::Uninitialized);
    QRandomGenerator random(1234);
    for (char& c : garbage)
        c = char(random.bounded(256));
    // The \000 escapes embed NUL bytes; sizeof minus one drops only the terminator, so the inner
    // NULs stay in the QByteArray.
    const char raw[] = "[S]\r\nK=1\0002\r\nName=a\000b\r\n";
    const QByteArray nul(raw, sizeof(raw) - 1);

    // A NUL inside a number makes it no integer, while a string keeps its NUL; the section after
    // the garbage must still parse.
    const TIniFile ini = Parsed(nul + garbage + "\r\n[VIEWER]\r\nHisFileCount=7\r\n");
    EXPECT_EQ(ini.readInteger("S", "K", Default), Default);
    EXPECT_EQ(ini.readString("S", "Name", "def"), QString::fromLatin1("a\0b", 3));
    EXPECT_EQ(ini.readInteger("VIEWER", "HisFileCount", Default), 7);
    EXPECT_EQ(ini.readInteger("VIEWER", "Missing", Default), Default);
}

TEST(IniFile, HugeLineIsSkippedQuickly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Options.ini");
    // One 50 MiB line with = at offset 10 would parse as key xxxxxxxxxx. It must instead be
    // dropped, within 10 seconds, without losing its neighbours and without being written back, as
    // the output under 100 bytes shows.
    QByteArray huge(50 * 1024 * 1024, 'x');
    huge[10] = '=';
    WriteFile(path, "[S]\r\nBefore=1\r\n" + huge + "\r\nAfter=2\r\n");
    huge.clear();

    QElapsedTimer timer;
    timer.start();
    TIniFile ini;
    EXPECT_TRUE(ini.load(path).Ok);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(ini.readInteger("S", "Before", Default), 1);
    EXPECT_EQ(ini.readInteger("S", "After", Default), 2);
    EXPECT_EQ(ini.readString("S", "xxxxxxxxxx", "skipped"), "skipped");
    EXPECT_LT(ini.toBytes().size(), 100);
}

TEST(IniFile, SavesInInsertionOrderWithCrLf)
{
    // Sections and keys come out in first-write order and keep their first spelling, while values
    // take the last write, so b=-3 replaces B=2.
    TIniFile ini;
    ini.writeInteger("VIEWER", "B", 2);
    ini.writeBool("VIEWER", "A", true);
    ini.writeString("PAGE", "Name", QStringLiteral("宋体"));
    ini.writeBool("viewer", "C", false);
    ini.writeInteger("VIEWER", "b", -3);
    ini.writeString("PAGE", "Broken", "one\r\ntwo\nthree");
    // CR and LF inside a string each become one blank, so the CR LF in Broken gives two blanks.
    // The Chinese name is stored in the narrow encoding.
    EXPECT_EQ(ini.toBytes(),
        "[VIEWER]\r\nB=-3\r\nA=1\r\nC=0\r\n"
        "\r\n[PAGE]\r\nName="
            + StringToNarrow(QStringLiteral("宋体")) + "\r\nBroken=one  two three\r\n");
}

TEST(IniFile, RoundTripsThroughFile)
{
    // save then load must reproduce every value type and the exact bytes; Missing stays false
    // because the file exists.
    QTemporaryDir dir;
    const QString path = dir.filePath("Options.ini");
    TIniFile written;
    written.writeString("TEXTFONT", "Name", QStringLiteral("微软雅黑"));
    written.writeInteger("PAGE", "Color", 16777215);
    written.writeInteger("PAGE", "Negative", -5);
    written.writeBool("VIEWER", "SmoothFont", false);
    ASSERT_TRUE(written.save(path).Ok);

    TIniFile read;
    const TReadResult status = read.load(path);
    EXPECT_TRUE(status.Ok);
    EXPECT_FALSE(status.Missing);
    EXPECT_EQ(read.readString("TEXTFONT", "Name", ""), QStringLiteral("微软雅黑"));
    EXPECT_EQ(read.readInteger("PAGE", "Color", Default), 16777215);
    EXPECT_EQ(read.readInteger("PAGE", "Negative", Default), -5);
    EXPECT_FALSE(read.readBool("VIEWER", "SmoothFont", true));
    EXPECT_EQ(read.toBytes(), written.toBytes());
}

TEST(IniFile, LoadReplacesContentAndMissingFileGivesDefaults)
{
    QTemporaryDir dir;
    // Loading an absent file succeeds with Missing set and also clears what parse put in, so the
    // earlier K=1 is gone.
    TIniFile ini = Parsed("[S]\nK=1\n");
    const TReadResult status = ini.load(dir.filePath("none.ini"));
    EXPECT_TRUE(status.Ok);
    EXPECT_TRUE(status.Missing);
    EXPECT_EQ(ini.readInteger("S", "K", Default), Default);
}

TEST(IniFile, SaveIntoMissingFolderReportsError)
{
    QTemporaryDir dir;
    TIniFile ini;
    ini.writeInteger("S", "K", 1);
    // save does not create the missing folder; it reports failure with a non-empty message.
    const TSaveResult result = ini.save(dir.filePath("missing/Options.ini"));
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Error.isEmpty());
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}
