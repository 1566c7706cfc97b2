/*
 * Tests the per-book encoding store, where StoreEncodingChoice writes one key=name line per book
 * into a text file and ReadEncodingChoice reads it back, with Auto standing for a book that has no
 * line. Each test gets a fresh temporary directory in which the Data subfolder does not exist yet,
 * along with two book keys. The tests cover a round trip for every menu choice, keys that ignore
 * case, removal on Auto, newest-first order capped at MaxEncodingChoiceLines, and lines the reader
 * cannot understand. The last test checks the menu captions and their order.
 */
#include "app/library/EncodingChoiceStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// The marker keeps a missing file from comparing equal to an expected empty content.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class EncodingChoiceStore : public ::testing::Test
{
protected:
    QTemporaryDir FDir;
    // The first store in ChoiceComesBackPerBookAndAutoRemovesIt has to create the Data folder
    // itself, because nothing else makes it there.
    const QString FFile = FDir.filePath(QStringLiteral("Data/Encoding.dat"));
    const QString FKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    const QString FOther = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");
};

} // namespace

TEST_F(EncodingChoiceStore, ChoiceComesBackPerBookAndAutoRemovesIt)
{
    EXPECT_EQ(ReadEncodingChoice(FFile, FKey), TEncodingChoice::Auto); // no file yet
    for (const TEncodingMenuItem& item : EncodingMenuItems()) {
        ASSERT_TRUE(StoreEncodingChoice(FFile, FKey, item.Choice)) << QString::fromUtf16(item.Caption).toStdString();
        // FOther is rewritten on every pass, so both lines must survive each store of the other
        // key.
        ASSERT_TRUE(StoreEncodingChoice(FFile, FOther, TEncodingChoice::Big5));
        EXPECT_EQ(ReadEncodingChoice(FFile, FKey), item.Choice);
        EXPECT_EQ(ReadEncodingChoice(FFile, FKey.toLower()), item.Choice);
        EXPECT_EQ(ReadEncodingChoice(FFile, FOther), TEncodingChoice::Big5);
    }
    // The last choice was Windows-1252; automatic detection again leaves no line.
    ASSERT_TRUE(StoreEncodingChoice(FFile, FKey, TEncodingChoice::Auto));
    EXPECT_EQ(ReadAll(FFile), FOther.toUtf8() + "=Big5\r\n");
    // An empty key matches no line and reads as Auto.
    EXPECT_EQ(ReadEncodingChoice(FFile, QString()), TEncodingChoice::Auto);
}

TEST_F(EncodingChoiceStore, NewestFirstAndAtMostTheLimit)
{
    // Keys "0" up to MaxEncodingChoiceLines + 4 are stored in that order, five more than the cap.
    for (int i = 0; i < MaxEncodingChoiceLines + 5; ++i)
        ASSERT_TRUE(StoreEncodingChoice(FFile, QString::number(i), TEncodingChoice::Gb18030));
    const QList<QByteArray> lines = ReadAll(FFile).split('\n');
    EXPECT_EQ(lines.size(), MaxEncodingChoiceLines + 1); // the last line end leaves an empty entry
    // The newest key heads the file; key "0" is among the five oldest that were dropped.
    EXPECT_EQ(lines.first(), QByteArray::number(MaxEncodingChoiceLines + 4) + "=GB18030\r");
    EXPECT_EQ(ReadEncodingChoice(FFile, QStringLiteral("0")), TEncodingChoice::Auto);
}

TEST_F(EncodingChoiceStore, UnknownNamesAndDamagedLinesReadAsAuto)
{
    ASSERT_TRUE(QDir().mkpath(FDir.filePath(QStringLiteral("Data"))));
    QFile file(FFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds an unknown encoding name, a line with no '=', a line with an empty key, and
    // mixed LF and CRLF endings.
    file.write(FKey.toUtf8() + "=EBCDIC\r\ngarbage\r\n=GBK\n" + FOther.toUtf8() + "=utf-16le\n");
    file.close();
    EXPECT_EQ(ReadEncodingChoice(FFile, FKey), TEncodingChoice::Auto);
    // Stored names match without regard to case, so "utf-16le" reads as Utf16Le.
    EXPECT_EQ(ReadEncodingChoice(FFile, FOther), TEncodingChoice::Utf16Le);
    // Storing keeps the lines it does not understand.
    ASSERT_TRUE(StoreEncodingChoice(FFile, FKey, TEncodingChoice::Gbk));
    // FKey's line is replaced where it stood, the other lines keep their text, and every line end
    // is rewritten as CRLF.
    EXPECT_EQ(ReadAll(FFile), FKey.toUtf8() + "=GBK\r\ngarbage\r\n=GBK\r\n" + FOther.toUtf8() + "=utf-16le\r\n");
}

TEST(EncodingMenu, CaptionsInMenuOrder)
{
    QStringList captions;
    for (const TEncodingMenuItem& item : EncodingMenuItems())
        captions << QString::fromUtf16(item.Caption);
    EXPECT_EQ(captions,
        QStringList({ u"自动检测"_qs, u"GBK"_qs, u"GB18030"_qs, u"Big5"_qs, u"UTF-8"_qs, u"UTF-16 LE"_qs,
            u"UTF-16 BE"_qs, u"西欧"_qs }));
    // The stored name differs from the menu caption 西欧, and parsing it ignores case.
    EXPECT_EQ(EncodingChoiceName(TEncodingChoice::Windows1252), u"Windows-1252"_qs);
    EXPECT_EQ(EncodingChoiceFromName(u"windows-1252"), TEncodingChoice::Windows1252);
}
