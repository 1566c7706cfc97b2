#include "common/CH_Functions.h"

#include "common/Gbk.h"

#include <QTemporaryDir>

#include <opencc/SimpleConverter.hpp>

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace
{

struct TMapping {
    const char* Name;
    TChineseScript To;
    QString From;
    QString Expected;
};

void PrintTo(const TMapping& m, std::ostream* os)
{
    *os << m.Name;
}

class ScriptMapping : public testing::TestWithParam<TMapping>
{
};

const TMapping Mappings[] = {
    { "TraditionalToSimplified", TChineseScript::Simplified, u"說話開門見山"_qs, u"说话开门见山"_qs },
    { "SimplifiedToTraditional", TChineseScript::Traditional, u"说话开门见山"_qs, u"說話開門見山"_qs },
    // The character map alone gives 發 for 发; the phrase knows hair is 髮.
    { "PhraseToTraditional", TChineseScript::Traditional, u"他的头发很长"_qs, u"他的頭髮很長"_qs },
    // The character map alone gives 干 for 乾; the phrase keeps the emperor's name.
    { "PhraseToSimplified", TChineseScript::Simplified, u"乾隆皇帝"_qs, u"乾隆皇帝"_qs },
    { "SimplifiedStaysSimplified", TChineseScript::Simplified, u"头发很长"_qs, u"头发很长"_qs },
    { "TraditionalStaysTraditional", TChineseScript::Traditional, u"頭髮很長"_qs, u"頭髮很長"_qs },
    { "LatinAndDigitsUnchanged", TChineseScript::Simplified, u"Chapter 12: (a+b)"_qs, u"Chapter 12: (a+b)"_qs },
    { "MixedLine", TChineseScript::Simplified, u"　　第1章 開始，Go!"_qs, u"　　第1章 开始，Go!"_qs },
    { "EmptyLine", TChineseScript::Simplified, QString(), QString() },
    { "EmptyLineToTraditional", TChineseScript::Traditional, QString(), QString() },
};

TEST_P(ScriptMapping, MapsWorkingFormText)
{
    const TMapping& m = GetParam();
    const QByteArray mapped = SharedScriptConverter().Convert(ToGbk(m.From), m.To);
    EXPECT_EQ(FromGbk(mapped), m.Expected);
}

INSTANTIATE_TEST_SUITE_P(CH_Functions, ScriptMapping, testing::ValuesIn(Mappings),
    [](const testing::TestParamInfo<TMapping>& info) { return std::string(info.param.Name); });

} // namespace

TEST(CH_Functions, PhraseMappingDiffersFromTheCharacterMapping)
{
    // Guards the phrase cases above: they only prove something while the
    // characters on their own map otherwise.
    EXPECT_EQ(FromGbk(ToTraditional(ToGbk(u"发"))), u"發"_qs);
    EXPECT_EQ(FromGbk(ToSimplified(ToGbk(u"乾"))), u"干"_qs);
}

TEST(CH_Functions, FreeRoutinesUseTheSharedConverter)
{
    ASSERT_TRUE(ChineseConversionAvailable()) << ChineseConversionError().toStdString();
    EXPECT_TRUE(ChineseConversionError().isEmpty());
    EXPECT_EQ(FromGbk(ToSimplified(ToGbk(u"體"))), u"体"_qs);
    EXPECT_EQ(FromGbk(ToTraditional(ToGbk(u"体"))), u"體"_qs);
}

// 鰆 maps to 䲠, a character outside GBK: it keeps its own form, and the
// characters around it are still mapped. Never a "?".
TEST(CH_Functions, MappingTheWorkingFormCannotHoldKeepsTheOriginalCharacter)
{
    const QString mappedFish = FromGbk(ToGbk(u"䲠"));
    const bool formHoldsIt = mappedFish == u"䲠"_qs;
    const QByteArray line = ToGbk(u"鰆魚說");
    const QByteArray mapped = ToSimplified(line);
    const QByteArray expected = (formHoldsIt ? ToGbk(u"䲠") : ToGbk(u"鰆")) + ToGbk(u"鱼说");
    EXPECT_EQ(mapped, expected) << FromGbk(mapped).toStdString();
    EXPECT_FALSE(mapped.contains('?'));
}

TEST(CH_Functions, BytesThatDoNotDecodeStayAndTheRestIsMapped)
{
    const QByteArray broken("\x81\x30", 2); // a lead byte with a trail no character has
    const struct {
        const char* Name;
        TChineseScript To;
        QByteArray Line;
        QByteArray Expected;
    } cases[] = {
        { "inside", TChineseScript::Simplified, ToGbk(u"開") + broken + ToGbk(u"門"),
            ToGbk(u"开") + broken + ToGbk(u"门") },
        { "lead byte at the end", TChineseScript::Simplified, ToGbk(u"說話") + "\xB5", ToGbk(u"说话") + "\xB5" },
        { "phrase after it", TChineseScript::Traditional, broken + ToGbk(u"头发"), broken + ToGbk(u"頭髮") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SharedScriptConverter().Convert(c.Line, c.To).toHex(), c.Expected.toHex()) << c.Name;
}

// Mended: the system mapping the reader was first written against gave an
// empty text when it could not map, which blanked every line of the page.
TEST(CH_Functions, MissingConverterDataLeavesTextUnchangedInsteadOfBlankingIt)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const TScriptConverter converter(empty.path());
    EXPECT_FALSE(converter.IsAvailable(TChineseScript::Simplified));
    EXPECT_FALSE(converter.IsAvailable(TChineseScript::Traditional));
    EXPECT_FALSE(converter.LoadError(TChineseScript::Simplified).isEmpty());
    const QByteArray line = ToGbk(u"說話開門見山");
    EXPECT_EQ(converter.Convert(line, TChineseScript::Simplified), line);
    EXPECT_EQ(converter.Convert(line, TChineseScript::Traditional), line);
}

TEST(CH_Functions, FirstUseFromSeveralThreadsAtOnceGivesOneWorkingConverter)
{
    const TScriptConverter converter;
    const QByteArray line = ToGbk(u"說話開門見山");
    const QByteArray expected = ToGbk(u"说话开门见山");
    std::vector<QByteArray> results(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = converter.Convert(line, TChineseScript::Simplified); });
    for (std::thread& t : threads)
        t.join();
    for (const QByteArray& result : results)
        EXPECT_EQ(result, expected);
}

// The mapping is read off OpenCC's dictionaries and applied to the working
// form directly; it must give what OpenCC itself gives, phrases included.
// Lines are pieces of a text dense in phrases, cut and joined at random so
// phrases meet and overlap.
TEST(CH_Functions, MapsAsOpenCCItselfDoes)
{
    const QString source = QStringLiteral(
        "說話開門見山頭髮很長乾隆皇帝後來裡面麵條理髮乾燥著作瞭解天地玄黃宇宙洪荒日月盈昃辰宿列張寒來暑往"
        "秋收冬藏閏餘成歲律呂調陽雲騰致雨露結為霜金生麗水玉出崑岡吃麵丑時醜陋鐘錶鬆弛衝突準確發現關係繫鞋帶"
        "头发后来里面面条理发干燥了解只有一只干部系统关系发现钟表时钟松树复杂历史皇后余光中于是谷物山谷表面"
        "手表准确冲洗冲突制度制造征服征收云彩人云亦云卷宗卷发台湾台灯乾淨幹部髮型檯燈臺灣一斗米鬥爭，。！");
    std::mt19937 random(2026);
    for (TChineseScript to : { TChineseScript::Simplified, TChineseScript::Traditional }) {
        const opencc::SimpleConverter reference(to == TChineseScript::Simplified ? "t2s.json" : "s2t.json");
        int compared = 0;
        for (int lineNo = 0; lineNo < 3000; ++lineNo) {
            QString line;
            while (line.size() < 40) {
                const qsizetype start = qsizetype(random() % uint32_t(source.size()));
                line += source.mid(start, qsizetype(1 + random() % 4));
            }
            const QByteArray utf8 = line.toUtf8();
            const std::string expected = reference.Convert(utf8.constData(), size_t(utf8.size()));
            const QString expectedText = QString::fromUtf8(expected.data(), qsizetype(expected.size()));
            const QByteArray mapped = SharedScriptConverter().Convert(ToGbk(line), to);
            ASSERT_EQ(FromGbk(mapped), expectedText) << line.toStdString();
            ++compared;
        }
        EXPECT_EQ(compared, 3000);
    }
}
