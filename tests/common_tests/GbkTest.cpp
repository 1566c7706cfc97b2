#include "common/Gbk.h"

#include <QList>

#include <gtest/gtest.h>

#include <random>

namespace
{

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

const QByteArray Replacement = QByteArray::fromHex("8431A437"); // U+FFFD in four bytes

// One character at a time, as the wrap rule reads the working form.
int32_t CharsByWalking(QByteArrayView bytes)
{
    auto at = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : uchar(0); };
    auto digit = [](uchar b) { return b >= '0' && b <= '9'; };
    int32_t chars = 0;
    for (qsizetype i = 0; i < bytes.size(); ++chars) {
        if (!IsGbkLeadByte(at(i)) || i + 1 == bytes.size())
            i += 1;
        else if (i + 3 < bytes.size() && digit(at(i + 1)) && IsGbkLeadByte(at(i + 2)) && digit(at(i + 3)))
            i += 4;
        else
            i += 2;
    }
    return chars;
}

// Bytes in which lead-range bytes come in runs of every length, broken now
// and then by ASCII, line ends and trail-only values.
QByteArray RandomGbkish(std::mt19937& random, qsizetype length)
{
    static const uchar others[] = { 'a', '0', '5', ' ', '\r', '\n', 0x40, 0x7E, 0x80, 0xFF };
    QByteArray bytes;
    while (bytes.size() < length) {
        // Mostly short runs, now and then one over several whole words.
        const qsizetype run = random() % 8 ? qsizetype(random() % 6) : 60 + qsizetype(random() % 200);
        for (qsizetype i = 0; i < run; ++i)
            bytes += char(0x81 + random() % 0x7E);
        bytes += char(others[random() % sizeof(others)]);
    }
    bytes.truncate(length);
    return bytes;
}

} // namespace

TEST(Gbk, LeadBytesAre81ToFE)
{
    EXPECT_FALSE(IsGbkLeadByte(0x80));
    EXPECT_TRUE(IsGbkLeadByte(0x81));
    EXPECT_TRUE(IsGbkLeadByte(0xFE));
    EXPECT_FALSE(IsGbkLeadByte(0xFF));
    EXPECT_FALSE(IsGbkLeadByte('A'));
}

TEST(Gbk, ConvertsBothWays)
{
    struct TCase {
        QString Text;
        QByteArray Gbk;
    } const cases[] = {
        { u"abc 123"_qs, "abc 123" },
        { u"一"_qs, Hex("D2BB") },
        { u"第一章"_qs, Hex("B5DAD2BBD5C2") },
        { u"　"_qs, Hex("A1A1") },
        { u"，。！？“”"_qs, Hex("A3ACA1A3A3A1A3BFA1B0A1B1") },
        { u"€"_qs, Hex("80") },
        { u"a一b"_qs, Hex("61D2BB62") },
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ToGbk(c.Text), c.Gbk) << c.Text.toStdString();
        EXPECT_EQ(FromGbk(c.Gbk), c.Text) << c.Text.toStdString();
    }
}

TEST(Gbk, AsciiIsUnchanged)
{
    QString ascii;
    for (char16_t u = 1; u < 0x80; ++u)
        ascii += QChar(u);
    EXPECT_EQ(ToGbk(ascii), ascii.toLatin1());
    EXPECT_EQ(FromGbk(ascii.toLatin1()), ascii);
}

// Characters code page 936 lacks used to become "?" and were lost.
TEST(Gbk, CharactersGbkLacksTakeFourBytesInsteadOfQuestionMarks)
{
    const char16_t loneHigh[] = { u'a', 0xD83D, u'b' };
    const char16_t loneLow[] = { u'a', 0xDE00, u'b' };
    const char16_t highAtEnd[] = { u'a', 0xD83D };
    struct TCase {
        QString Text;
        QByteArray Gbk;
    } const cases[] = {
        { u"a😀b"_qs, "a" + Hex("9439FC36") + "b" }, // GB18030's own codes
        { u"ä"_qs, Hex("81308A31") },
        { u"ß"_qs, Hex("81308938") },
        { QString(QChar(0xA0)), Hex("81308432") }, // no-break space
        { u"㸒"_qs, Hex("8231F333") },
        { u"ก"_qs, Hex("8132CE39") },
        { QString(QChar(0xFFFD)), Replacement },
        { u"ǹ"_qs, Hex("8431A530") }, // GB18030 has it in a pair that means else in code page 936
        { u"一"_qs, Hex("D2BB") }, // what code page 936 holds stays as it was
        { u"€"_qs, Hex("80") },
        { QString::fromUtf16(loneHigh, 3), "a" + Replacement + "b" },
        { QString::fromUtf16(loneLow, 3), "a" + Replacement + "b" },
        { QString::fromUtf16(highAtEnd, 2), "a" + Replacement },
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ToGbk(c.Text), c.Gbk) << c.Text.toStdString();
        if (!c.Text.contains(QChar(0xD83D)) && !c.Text.contains(QChar(0xDE00)))
            EXPECT_EQ(FromGbk(c.Gbk), c.Text) << c.Text.toStdString();
    }
}

TEST(Gbk, EncoderPairsSurrogatesSplitBetweenPieces)
{
    const QString text = u"一😀二"_qs;
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        QByteArray out(GbkBytesPerUnit * text.size() + 2 * GbkSlack, '\0');
        TGbkEncoder encoder;
        char* end = encoder.Encode(QStringView(text).first(cut), out.data());
        end = encoder.Finish(encoder.Encode(QStringView(text).sliced(cut), end));
        out.truncate(end - out.constData());
        EXPECT_EQ(out, ToGbk(text)) << "cut at " << cut;
    }
    EXPECT_EQ(ToGbk(text), Hex("D2BB9439FC36B6FE"));
}

// Surrogates, paired and lone, at every place within the runs the encoder
// takes four units at a time, in pieces of every small size and both byte
// orders: the same bytes as each character encoded by itself.
TEST(Gbk, Utf16WithSurrogatesAnywhereDecodesLikeOneCharacterAtATime)
{
    const QStringList characters
        = { u"中"_qs, u"a"_qs, u"😀"_qs, QString(QChar(0xD800)), QString(QChar(0xDC00)), u"€"_qs, u"\r"_qs };
    std::mt19937 random(7);
    QString text;
    QByteArray expected;
    for (int i = 0; i < 4000; ++i) {
        const QString& c = characters[random() % 8 < 5 ? 0 : random() % characters.size()];
        // A lone high surrogate followed by a low one would make a pair.
        if (c.front().isLowSurrogate() && !text.isEmpty() && text.back().isHighSurrogate())
            continue;
        text += c;
        expected += ToGbk(c);
    }
    for (const bool bigEndian : { false, true }) {
        QByteArray bytes;
        for (const QChar unit : text) {
            const char16_t u = unit.unicode();
            const char pair[2] = { char(bigEndian ? u >> 8 : u & 0xFF), char(bigEndian ? u & 0xFF : u >> 8) };
            bytes.append(pair, 2);
        }
        for (qsizetype piece = 1; piece <= 9; ++piece) {
            QByteArray out(GbkBytesPerUnit * bytes.size() + 2 * GbkSlack, '\0');
            TUtf16ToGbk decoder(bigEndian);
            char* end = out.data();
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                end = decoder.Decode(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), end);
            end = decoder.Finish(end);
            out.truncate(end - out.constData());
            ASSERT_EQ(out, expected) << "pieces of " << piece << (bigEndian ? " big endian" : " little endian");
        }
    }
}

// The whole range at once: every scalar value in order, through the working
// form and back, each one character of 1, 2 or 4 bytes.
TEST(Gbk, EveryScalarValueComesBackUnchanged)
{
    QList<char32_t> scalars;
    for (char32_t u = 0; u <= 0x10FFFF; ++u)
        if (u < 0xD800 || u > 0xDFFF)
            scalars.append(u);
    const QString text = QString::fromUcs4(scalars.constData(), scalars.size());
    const QByteArray gbk = ToGbk(text);
    const QList<uint> back = FromGbk(gbk).toUcs4();
    ASSERT_EQ(back.size(), scalars.size());
    for (qsizetype i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i], scalars[i]) << "U+" << std::hex << uint32_t(scalars[i]);
    EXPECT_EQ(GbkCharCount(gbk), scalars.size());
    // What code page 936 holds keeps its one or two bytes.
    int held = 0;
    for (char32_t u = 0x80; u < 0x10000; ++u)
        held += (u < 0xD800 || u > 0xDFFF) && ToGbk(QString(QChar(char16_t(u)))).size() <= 2;
    EXPECT_GT(held, 21000);
}

TEST(Gbk, BrokenBytesDecodeAsOneReplacementEach)
{
    struct TCase {
        QByteArray Gbk;
        QString Text;
    } const cases[] = {
        { Hex("8130"), QString(QChar(0xFFFD)) }, // a lead byte takes the next byte whatever it is
        { Hex("61D2"), u"a"_qs + QChar(0xFFFD) }, // lead byte with nothing after it
        { Hex("FF"), QString(QChar(0xF8F5)) }, // what windows-936-2000 maps 0xFF to
        { Hex("D2BBD2"), u"一"_qs + QChar(0xFFFD) },
        { Hex("81308130"), QString(QChar(0x80)) }, // four bytes: lead, digit, lead, digit
        { Hex("813081"), QString(QChar(0xFFFD)) + QChar(0xFFFD) }, // a four-byte start cut short
        { Hex("E3329A36"), QString(QChar(0xFFFD)) }, // past U+10FFFF: one character
        { Hex("FE39FE39"), QString(QChar(0xFFFD)) },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FromGbk(c.Gbk), c.Text) << c.Gbk.toHex().toStdString();
}

// The word-at-a-time lead scan against a walk character by character, on
// lines long enough to carry runs across several 64-byte words.
TEST(Gbk, CharCountMatchesDecodingCharacterByCharacter)
{
    std::mt19937 random(20240601);
    for (int round = 0; round < 400; ++round) {
        const QByteArray line = RandomGbkish(random, qsizetype(random() % 300));
        EXPECT_EQ(GbkCharCount(line), CharsByWalking(line)) << line.toHex().toStdString();
        EXPECT_EQ(GbkCharCount(line), FromGbk(line).toUcs4().size()) << line.toHex().toStdString();
    }
    EXPECT_EQ(GbkCharCount(QByteArray(200, char(0xD2))), 100);
    EXPECT_EQ(GbkCharCount(QByteArray(201, char(0xD2))), 101);
    EXPECT_EQ(GbkCharCount(""), 0);
}

TEST(Gbk, LeadBitsMatchWalkingAcrossWords)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        const QByteArray text = RandomGbkish(random, 64 * 8 + qsizetype(random() % 64));
        const auto* p = reinterpret_cast<const uchar*>(text.constData());
        TGbkLeadBits bits;
        qsizetype next = 0; // where the walk says the next character begins
        for (qsizetype at = 0; at < text.size(); at += 64) {
            const qsizetype count = std::min<qsizetype>(64, text.size() - at);
            const uint64_t leads = count == 64 ? bits.Next(p + at) : bits.NextTail(p + at, count);
            for (qsizetype i = at; i < at + count; ++i) {
                const bool lead = i == next && IsGbkLeadByte(p[i]);
                if (i == next)
                    next += lead ? 2 : 1;
                ASSERT_EQ(bool(leads >> (i - at) & 1), lead) << "byte " << i << " of " << text.toHex().toStdString();
            }
        }
    }
}

namespace
{

QByteArray Utf8ToGbk(QByteArrayView bytes)
{
    QByteArray out(GbkBytesPerUnit * bytes.size() + 2 * GbkSlack, '\0');
    TUtf8ToGbk decoder;
    char* end = decoder.Finish(decoder.Decode(bytes, out.data()));
    out.truncate(end - out.constData());
    return out;
}

} // namespace

TEST(Gbk, Utf8DecodesStraightToGbk)
{
    struct TCase {
        const char* Name;
        QByteArray Utf8;
        QByteArray Gbk;
    } const cases[] = {
        { "ascii", "abc\r\n", "abc\r\n" },
        { "three-byte", u"第一章"_qs.toUtf8(), Hex("B5DAD2BBD5C2") },
        { "two-byte", "\xC2\xA7", Hex("A1EC") }, // §
        { "four-byte is one character",
            "a\xF0\x9F\x98\x80"
            "b",
            "a" + Hex("9439FC36") + "b" },
        { "two-byte code page 936 lacks", "\xC3\xA4", Hex("81308A31") }, // ä
        { "signature inside the text stays a character",
            "\xEF\xBB\xBF"
            "a",
            Hex("84319533") + "a" },
        { "lone continuation",
            "a\x80"
            "b",
            "a" + Replacement + "b" },
        { "cut sequence then ascii",
            "\xE4\xB8"
            "A",
            Replacement + "A" },
        { "cut sequence at the end", "a\xE4\xB8", "a" + Replacement },
        { "overlong two-byte", "\xC0\x80", Replacement + Replacement },
        { "overlong three-byte", "\xE0\x80\x80", Replacement + Replacement + Replacement },
        { "surrogate", "\xED\xA0\x80", Replacement + Replacement + Replacement },
        { "above U+10FFFF", "\xF4\x90\x80\x80", Replacement + Replacement + Replacement + Replacement },
        { "invalid lead",
            "\xFF"
            "a",
            Replacement + "a" },
        { "nul", QByteArray("a\0b", 3), QByteArray("a\0b", 3) },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Utf8ToGbk(c.Utf8), c.Gbk) << c.Name;
}

TEST(Gbk, Utf8InPiecesDecodesAsWhole)
{
    const QByteArray text = u"　　第一章，😀"_qs.toUtf8()
        + "\xE4\xB8"
          "x\xC2\xA7\xF0\x9F";
    const QByteArray whole = Utf8ToGbk(text);
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        QByteArray out(GbkBytesPerUnit * text.size() + 2 * GbkSlack, '\0');
        TUtf8ToGbk decoder;
        char* end = decoder.Decode(QByteArrayView(text).first(cut), out.data());
        end = decoder.Finish(decoder.Decode(QByteArrayView(text).sliced(cut), end));
        out.truncate(end - out.constData());
        EXPECT_EQ(out, whole) << "cut at " << cut;
    }
}

// What makes a GBK text read differently as GB18030, found wherever it lies
// in the 64-byte words of the scan (at the start, across a word's end, last).
TEST(Gbk, Gb18030EvidenceFoundAnywhereInTheWords)
{
    const QByteArray plain = ToGbk(u"第一章　他说：“好。”\r\n"_qs);
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        bool Differs;
        bool FourByte;
        bool Last = false; // nothing after it
    } const cases[] = {
        { "plain gbk", plain, false, false },
        { "0x80 as a trail byte", "\x81\x80", false, false },
        { "0x80 by itself",
            "a\x80"
            "b",
            true, false },
        { "0xFF",
            "a\xFF"
            "b",
            true, false },
        { "a pair gb18030 gives a standard character", "\xFE\x80", true, false },
        { "a private pair both read alike", "\xAA\xA1", false, false },
        { "a lead byte before a line end", "\xB0\r\n", true, false },
        { "a lead byte before 0x7F", "\xB0\x7F", true, false },
        { "a four-byte character", QByteArray::fromHex("8139EF30"), false, true },
        { "digits that make no character", QByteArray::fromHex("FE39FE39"), true, false },
        { "a lead byte last", "ab\xB0", false, false, true },
    };
    for (const TCase& c : cases) {
        for (const qsizetype at : { qsizetype(0), qsizetype(61), qsizetype(63), qsizetype(64), qsizetype(130) }) {
            // ASCII before it keeps every character boundary where it was.
            const QByteArray text = QByteArray(at, 'x') + c.Bytes + (c.Last ? "" : "yz");
            const TGb18030Evidence evidence = FindGb18030Evidence(text);
            EXPECT_EQ(evidence.Differs, c.Differs) << c.Name << " at " << at;
            EXPECT_EQ(evidence.FourByte, c.FourByte) << c.Name << " at " << at;
        }
    }
}

TEST(Gbk, Big5ReadsItsExtensionRowsAndWindows1252ItsBytes)
{
    const auto decode = [](TLegacyToGbk::TKind kind, QByteArrayView bytes) {
        TLegacyToGbk decoder(kind);
        QByteArray out(4 * bytes.size() + GbkSlack, '\0');
        char* end = decoder.Finish(decoder.Decode(bytes, out.data()));
        return FromGbk(QByteArrayView(out.constData(), end - out.constData()));
    };
    // ① ② 々, kana and Cyrillic from the rows code page 950 leaves private.
    EXPECT_EQ(decode(TLegacyToGbk::Big5, "\xC6\xA1\xC6\xA2\xC6\xE0\xC6\xE8\xC7\xF3\xA4\x40"), u"①②々あА一"_qs);
    // The private rows themselves stay invalid.
    EXPECT_EQ(decode(TLegacyToGbk::Big5, "\x81\xA1"), u"\uFFFD"_qs);
    EXPECT_EQ(decode(TLegacyToGbk::Windows1252, "M\xFCller \x80\x93"), u"Müller €“"_qs);
}
