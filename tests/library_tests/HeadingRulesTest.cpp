/*
 * Tests the chapter-heading recogniser. A parameterised table passes single lines to
 * MatchHeadingLine and checks the rule and ordinal it reports, or that it reports nothing, with
 * each case's Name used both in failure output and as the generated test's name. Other tests check
 * that ParseChapterNumber reads every numeral form, and that MatchNumberedParts, given the Arabic
 * number already read after 第, agrees with MatchHeadingLine on the whole line for both fixed lines
 * and corpus lines. The last test checks that every rule key reads back as its rule.
 */
#include "app/library/HeadingRules.h"
#include "Corpus.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace
{

// One table row holding a line, the rule expected for it and the ordinal expected for it.
struct TLineCase {
    const char* Name;
    const char16_t* Line;
    std::optional<TChapterRule> Rule; // nothing: not a heading of any style
    // A heading with no number, such as a plain Titled or Special line, must report this default
    // of -1.
    int Ordinal = -1;

    // gtest prints parameters through PrintTo, so failures show the case name rather than raw
    // pointers.
    friend void PrintTo(const TLineCase& c, std::ostream* os) { *os << c.Name; }
};

class HeadingLineTest : public testing::TestWithParam<TLineCase>
{
};

TEST_P(HeadingLineTest, TakesTheLineInItsStyle)
{
    const TLineCase& c = GetParam();
    const std::optional<THeadingMatch> match = MatchHeadingLine(QString::fromUtf16(c.Line));
    // A heading must be found exactly when the case expects a rule.
    ASSERT_EQ(match.has_value(), c.Rule.has_value());
    if (!match)
        return;
    // The enums are compared as ints so a failure prints their numbers.
    EXPECT_EQ(int(match->Rule), int(*c.Rule));
    EXPECT_EQ(match->Ordinal, c.Ordinal);
}

using R = TChapterRule;

// The cases pair near-misses, such as 第1章程序员 taken while 第十章写完了 is not, and a title that is
// accepted beside one two characters longer that is refused; the last argument names each test
// after its case, so every Name must be unique and usable in a test name.
INSTANTIATE_TEST_SUITE_P(Lines, HeadingLineTest,
    testing::Values(TLineCase { "ZhangArabic", u"第12章 风雨", R::Zhang, 12 },
        TLineCase { "GluedTitleBeginningWithCheng", u"第1章程序员的逆袭", R::Zhang, 1 },
        TLineCase { "GluedSentence", u"第十章写完了", std::nullopt },
        TLineCase { "UnitWord", u"第三回合就输了", std::nullopt },
        TLineCase { "HuiCouplet", u"第一回　灵根育孕源流出　心性修持大道生", R::Hui, 1 },
        TLineCase { "VolumePrefix", u"上卷 第一回　灵根育孕源流出", R::Hui, 1 },
        TLineCase { "BodyPrefix", u"正文 第三章 出山", R::Zhang, 3 },
        TLineCase { "PaidPartPrefix", u"VIP卷 第123章 决战", R::Zhang, 123 },
        TLineCase { "SiteListPrefix", u"章节目录 第1章 重生", R::Zhang, 1 },
        TLineCase { "BookNamePrefix", u"《山河》 第3章 归来", R::Zhang, 3 },
        TLineCase { "BookNameInASentence", u"《山河》第三章讲的是什么", R::Titled },
        TLineCase { "OldTens", u"第廿一回　灵根育孕源流出", R::Hui, 21 },
        TLineCase { "TraditionalSection", u"第三節 來了", R::Jie, 3 },
        TLineCase { "TraditionalEpisode", u"第兩百話", R::Hua, 200 },
        TLineCase { "TraditionalPart", u"第一編　天體的運行", R::Bian, 1 },
        TLineCase { "TraditionalUnitWord", u"第一節課就遲到", std::nullopt },
        TLineCase { "TitleEndingInARunOfStops", u"第17章 你……！", R::Zhang, 17 },
        TLineCase { "VolumeTitleEndingInARunOfStops", u"第一卷 第三章 谁？！", R::Zhang, 3 },
        TLineCase { "TitleOfThreeCries", u"第3章 不！不！不！", std::nullopt },
        TLineCase { "BetweenRules", u"===第1章 风雨===", R::Zhang, 1 },
        TLineCase { "BetweenDashes", u"------ 第十章 ------", R::Zhang, 10 },
        TLineCase { "RuleAlone", u"＊＊＊", std::nullopt },
        TLineCase { "ListItemBetweenRules", u"====一、总论====", std::nullopt },
        TLineCase { "VolumeAndChapterOnOneLine", u"第二卷 第五章 云起", R::Zhang, 5 },
        TLineCase { "VolumeTitleBeforeChapter", u"第一卷 风起 第三章 少年", R::Zhang, 3 },
        TLineCase { "VolumeWithItsTitleOnly", u"第一卷 风起云涌", R::Juan, 1 },
        TLineCase { "Bracketed", u"【第一章】初入江湖", R::Zhang, 1 },
        TLineCase { "Bian", u"第一编  天体的运行", R::Bian, 1 },
        TLineCase { "TitleOfFiftyCharacters",
            u"第9章 一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五",
            R::Zhang, 9 },
        TLineCase { "TitleTooLong",
            u"第9章 一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七",
            std::nullopt },
        TLineCase { "RunningText", u"第三章，他说，我们明天再谈。", std::nullopt },
        TLineCase { "ChapterWord", u"Chapter 3: Home", R::Chapter, 3 },
        TLineCase { "ChapterWordSentence", u"Chapter 3 is missing", std::nullopt },
        TLineCase { "NumberComma", u"001、初见", R::NumberComma, 1 },
        TLineCase { "NumberDot", u"12. 标题", R::NumberDot, 12 },
        TLineCase { "NumberSpace", u"001 重生", R::NumberSpace, 1 },
        TLineCase { "NumberSpaceTitleBeginningWithNumeral", u"7 一夜之间", R::NumberSpace, 7 },
        TLineCase { "NumbersApart", u"1 2 3", std::nullopt },
        TLineCase { "ParenthesisedHanzi", u"（一）总论", R::Parenthesised, 1 },
        TLineCase { "ParenthesisedArabic", u"(12) 标题", R::Parenthesised, 12 },
        TLineCase { "ParenthesisedSentence", u"（一）每次听讲限百人。", std::nullopt },
        TLineCase { "Decimal", u"1.5米高的墙", std::nullopt },
        TLineCase { "HanziComma", u"二十三、归来", R::HanziComma, 23 },
        TLineCase { "HanziSpace", u"一 文义之间", R::HanziSpace, 1 },
        TLineCase { "ListItemSentence", u"一　每次听讲限百人。", std::nullopt },
        TLineCase { "Marked", u"☆、第一次见面", R::Marked },
        TLineCase { "NumberAfter", u"我们的星辰系统(2)", R::NumberAfter, 2 },
        TLineCase { "NumberAfterFullWidth", u"标题（12）", R::NumberAfter, 12 },
        TLineCase { "BareHanzi", u"二十四", R::BareNumber, 24 }, TLineCase { "BareArabic", u"40", R::BareNumber, 40 },
        TLineCase { "BareInParentheses", u"（三）", R::BareNumber, 3 }, TLineCase { "Preface", u"序", R::Special },
        TLineCase { "PrefaceNumbered", u"序二", R::Special, 2 }, TLineCase { "AuthorsPreface", u"著者序", R::Special },
        TLineCase { "FirstEditionAfterword", u"初版后记", R::Special }, TLineCase { "YinShou", u"引首", R::Special },
        TLineCase { "Appendix", u"附录一 工具书举要", R::Special, 1 },
        TLineCase { "ExtraWithTitle", u"番外：后日谈", R::Special },
        TLineCase { "ExtraNumbered", u"番外二 归来", R::Special, 2 },
        TLineCase { "ExtraTitleBeginningWithNumeral", u"番外 一路向西", R::Special },
        TLineCase { "ExtraWordInText", u"番外一定要看", R::Titled },
        TLineCase { "PublishersNote", u"出版说明", R::Special },
        TLineCase { "TranslatorsAfterword", u"译后记", R::Special },
        TLineCase { "TraditionalAfterword", u"後記", R::Special },
        TLineCase { "TraditionalAppendix", u"附錄二 年表", R::Special, 2 },
        TLineCase { "TraditionalTranslatorsAfterword", u"譯後記", R::Special },
        TLineCase { "AfterwordWordInText", u"后记得他说过的话", R::Titled },
        TLineCase { "EssayTitle", u"读《拉奥孔》", R::Titled }, TLineCase { "Speech", u"“走吧！”", std::nullopt },
        TLineCase { "QuotingTitle", u"“文艺大众化”批评", R::Titled }, TLineCase { "Cry", u"“啊”", std::nullopt },
        TLineCase { "Act", u"第一幕　勘太家里", R::Mu, 1 },
        TLineCase { "HalfALine", u"传》宣公十二年）", std::nullopt },
        TLineCase { "Date", u"一九八四年十一月", std::nullopt }),
    [](const testing::TestParamInfo<TLineCase>& info) { return std::string(info.param.Name); });

// The cases cover Arabic and full-width digits, units with an implied 一 (十 is 10), the placeholder
// 零 (一百零五 is 105), digit-by-digit numerals (一〇五 is 105), financial and traditional forms, and 廿
// and 卅 as tens.
TEST(ChapterNumberTest, ReadsEveryNumeralForm)
{
    const struct {
        QString Text;
        int Value;
    } cases[] = {
        { QStringLiteral("12"), 12 },
        { QStringLiteral("１２"), 12 },
        { QStringLiteral("十"), 10 },
        { QStringLiteral("十二"), 12 },
        { QStringLiteral("二十"), 20 },
        { QStringLiteral("一百零五"), 105 },
        { QStringLiteral("一〇五"), 105 },
        { QStringLiteral("两千零三"), 2003 },
        { QStringLiteral("三万"), 30000 },
        { QStringLiteral("壹佰贰拾"), 120 },
        { QStringLiteral("廿"), 20 },
        { QStringLiteral("廿一"), 21 },
        { QStringLiteral("卅"), 30 },
        { QStringLiteral("一百廿三"), 123 },
        { QStringLiteral("三廿"), -1 },
        { QStringLiteral("兩萬"), 20000 },
        { QStringLiteral("貳拾參"), 23 },
        { QStringLiteral("零"), 0 },
        { QStringLiteral("章"), -1 },
        { QString(), -1 },
    };
    // -1 marks text that is not a numeral, such as 三廿, 章 or an empty string; 零 reads as 0, so 0 is
    // a valid result.
    for (const auto& c : cases)
        EXPECT_EQ(ParseChapterNumber(c.Text), c.Value) << c.Text.toStdString();
}

// Lines read in parts, their number and unit taken from the bytes, must come
// out as the whole line does, or be left to the full rules.
TEST(NumberedPartsTest, AgreesWithTheWholeLine)
{
    // The fixed lines probe digit count, glued titles, unit words, full-width spaces, punctuation,
    // a character outside the BMP, and an overlong title.
    QStringList lines { u"第12章 风雨"_qs, u"第1章"_qs, u"第3章程序员"_qs, u"第3章写完了，他放下笔。"_qs,
        u"第12345678章 太长"_qs, u"第1234567章 最长"_qs, u"第2回合就输了"_qs, u"第5卷 风起 第3章 少年"_qs,
        u"第1章 16"_qs, u"第1章　　三"_qs, u"第7章：归来"_qs, u"第7章 你好吗？好！真的？是！"_qs, u"第9节 课文"_qs,
        u"第9节课"_qs, u"第4幕 后台"_qs, u"第8话 𠀀字"_qs, u"第1章 "_qs + QString(60, u'长'), u"第6集"_qs,
        u"第10篇 序"_qs, u"第2章 说了。"_qs };
    // And every such line of the real books.
    for (const QString& book : CorpusBooks())
        for (const QString& line : QString::fromUtf8(CorpusText(book)).split(u'\n')) {
            const QString trimmed = line.trimmed();
            // isDigit also accepts full-width digits, so the check below 0x80 keeps only corpus
            // lines whose second character is an ASCII digit.
            if (trimmed.size() > 2 && trimmed.startsWith(u'第') && trimmed[1].isDigit() && trimmed[1] < u'\x80')
                lines << trimmed;
        }
    int taken = 0;
    for (const QString& line : lines) {
        qsizetype at = 1;
        // Digits after 第 are read while at stays below 10, so at most nine digits are read and
        // value stays under 1,000,000,000, which fits in int.
        int value = 0;
        while (at < line.size() && at < 10 && line[at] >= u'0' && line[at] <= u'9')
            value = value * 10 + (line[at++].unicode() - u'0');
        // A line that ends in its digits has no unit to pass, so it is skipped.
        if (at >= line.size())
            continue;
        const std::optional<THeadingMatch> parts
            = MatchNumberedParts(value, int(at - 1), line[at], QStringView(line).sliced(at + 1));
        // MatchNumberedParts may decline a line and leave it to the full rules; only lines it
        // takes are compared.
        if (!parts)
            continue;
        ++taken;
        const std::optional<THeadingMatch> whole = MatchHeadingLine(line);
        // Any line the parts path takes must also be a heading when read whole, with the same
        // rule, ordinal, NumberOnly and Part.
        ASSERT_TRUE(whole.has_value()) << line.toStdString();
        EXPECT_EQ(int(parts->Rule), int(whole->Rule)) << line.toStdString();
        EXPECT_EQ(parts->Ordinal, whole->Ordinal) << line.toStdString();
        EXPECT_EQ(parts->NumberOnly, whole->NumberOnly) << line.toStdString();
        EXPECT_EQ(parts->Part, whole->Part) << line.toStdString();
    }
    // Requiring at least ten taken lines keeps the agreement check from passing on no lines at
    // all.
    EXPECT_GE(taken, 10);
}

TEST(ChapterRuleKeyTest, EveryRuleKeyReadsBack)
{
    // Each rule index from 0 below ChapterRuleCount must survive the round trip through its key.
    for (int r = 0; r < ChapterRuleCount; ++r)
        EXPECT_EQ(ChapterRuleFromKey(ChapterRuleKey(TChapterRule(r))), TChapterRule(r));
    // An unknown key gives an empty optional rather than some rule.
    EXPECT_FALSE(ChapterRuleFromKey(u"nonsense").has_value());
}

} // namespace
