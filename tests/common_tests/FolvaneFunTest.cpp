/*
 * Tests small helpers for byte and string text in GBK: trimming, cutting with an ellipsis at a
 * character boundary, zero padding, splitting a '|'-separated mark list, and file-name checks.
 * Expected bytes are built with ToGbk so that each cut can be checked to the exact byte.
 */
#include "common/FolvaneFun.h"
#include "common/Gbk.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(FolvaneFun, TrimBytesDropsControlAndBlankBytesOnly)
{
    // Only bytes up to the space are trimmed, from both ends, so 0x01 and 0x1F go. The full-width
    // blank is two GBK bytes above 0x80 and stays.
    struct TCase {
        QByteArray Text;
        QByteArray Trimmed;
    } const cases[] = {
        { " \t abc \r\n", "abc" },
        { "abc", "abc" },
        { "   ", "" },
        { "", "" },
        { ToGbk(u"　正文　"), ToGbk(u"　正文　") }, // a full-width blank is text
        { QByteArray("\x01 a b \x1F", 7), "a b" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TrimBytes(c.Text).toByteArray(), c.Trimmed) << c.Text.toStdString();
}

TEST(FolvaneFun, EllipsisTextNeverCutsADoubleByteCharacter)
{
    // 一 is D2 BB: its trail byte lies in the lead range too, so only a walk
    // from the start tells lead from trail.
    const QByteArray ten = ToGbk(u"一二三四五六七八九十");
    // The limit is 20 bytes. A text of at most 20 bytes stays whole; a longer one keeps the whole
    // characters that end by byte 20 and gains "...". With 'a' plus ten two-byte characters, the
    // tenth ends at byte 21, so nine remain. A four-byte character that would end past byte 20 is
    // dropped whole.
    struct TCase {
        const char* Name;
        QByteArray Text;
        QByteArray Cut;
    } const cases[] = {
        { "short", "abc", "abc" },
        { "exactly 20 bytes", QByteArray(20, 'a'), QByteArray(20, 'a') },
        { "21 bytes", QByteArray(21, 'a'), QByteArray(20, 'a') + "..." },
        { "20th byte is a trail byte", ten + "x", ten + "..." },
        { "20th byte is a lead byte", "a" + ten, "a" + ToGbk(u"一二三四五六七八九") + "..." },
        { "lead byte at 20 after ascii", QByteArray(19, 'a') + ToGbk(u"一"), QByteArray(19, 'a') + "..." },
        { "four-byte character across byte 20", QByteArray(18, 'a') + ToGbk(u"😀") + "b", QByteArray(18, 'a') + "..." },
        { "four-byte character ending at byte 20", QByteArray(16, 'a') + ToGbk(u"😀") + "b",
            QByteArray(16, 'a') + ToGbk(u"😀") + "..." },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EllipsisText(QByteArrayView(c.Text), 20), c.Cut) << c.Name;
}

TEST(FolvaneFun, EllipsisTextOfStringsCountsGbkBytes)
{
    // Length is counted in GBK bytes, not characters: these 11 characters make 21 bytes, so the
    // last one is dropped.
    EXPECT_EQ(EllipsisText(u"a一二三四五六七八九十", 20), u"a一二三四五六七八九..."_qs);
    EXPECT_EQ(EllipsisText(u"第一章", 20), u"第一章"_qs);
}

TEST(FolvaneFun, ZeroPadFillsToWidth)
{
    EXPECT_EQ(ZeroPad(u"7"_qs, 3), u"007"_qs);
    EXPECT_EQ(ZeroPad(u"12"_qs, 3), u"012"_qs);
    EXPECT_EQ(ZeroPad(u"123"_qs, 3), u"123"_qs);
    EXPECT_EQ(ZeroPad(u"1234"_qs, 3), u"1234"_qs);
    EXPECT_EQ(ZeroPad(QString(), 2), u"00"_qs);
}

TEST(FolvaneFun, NextMarkTokenTakesEntriesInOrder)
{
    // Each call takes the text up to the next '|' and removes it, bar included, from the list. An
    // empty segment gives an empty token, and a trailing bar leaves the list empty without
    // producing one more token.
    QString list = u"0/0|80/5||7/12"_qs;
    QString token;
    QStringList tokens;
    while (!list.isEmpty()) {
        NextMarkToken(list, token);
        tokens.append(token);
    }
    EXPECT_EQ(tokens, QStringList({ u"0/0"_qs, u"80/5"_qs, QString(), u"7/12"_qs }));

    list = u"a|"_qs;
    NextMarkToken(list, token);
    EXPECT_EQ(token, u"a"_qs);
    EXPECT_TRUE(list.isEmpty());

    // On an empty list the token is cleared, not left as it was.
    list.clear();
    token = u"stale"_qs;
    NextMarkToken(list, token);
    EXPECT_TRUE(token.isEmpty());
}

TEST(IsValidFileName, RefusesEachCharacterAFileNameCannotHold)
{
    // An empty name passes. Spaces, dots, underscores, parentheses and Chinese characters are all
    // allowed.
    EXPECT_TRUE(IsValidFileName(u""));
    EXPECT_TRUE(IsValidFileName(u"三国 演义.v2_(上)"));
    for (QChar c : QStringView(u"/\\:*?<>\"|"))
        EXPECT_FALSE(IsValidFileName(u"a"_qs + c + u"b"_qs)) << c.toLatin1();
}
