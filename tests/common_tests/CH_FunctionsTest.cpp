#include "common/CH_Functions.h"

#include "common/Gbk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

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

class ScriptMapping : public testing::TestWithParam<TMapping> {};

const TMapping Mappings[] = {
    {"TraditionalToSimplified", TChineseScript::Simplified, u"說話開門見山"_qs, u"说话开门见山"_qs},
    {"SimplifiedToTraditional", TChineseScript::Traditional, u"说话开门见山"_qs, u"說話開門見山"_qs},
    // The character map alone gives 發 for 发; the phrase knows hair is 髮.
    {"PhraseToTraditional", TChineseScript::Traditional, u"他的头发很长"_qs, u"他的頭髮很長"_qs},
    // The character map alone gives 干 for 乾; the phrase keeps the emperor's name.
    {"PhraseToSimplified", TChineseScript::Simplified, u"乾隆皇帝"_qs, u"乾隆皇帝"_qs},
    {"SimplifiedStaysSimplified", TChineseScript::Simplified, u"头发很长"_qs, u"头发很长"_qs},
    {"TraditionalStaysTraditional", TChineseScript::Traditional, u"頭髮很長"_qs, u"頭髮很長"_qs},
    {"LatinAndDigitsUnchanged", TChineseScript::Simplified, u"Chapter 12: (a+b)"_qs, u"Chapter 12: (a+b)"_qs},
    {"MixedLine", TChineseScript::Simplified, u"　　第1章 開始，Go!"_qs, u"　　第1章 开始，Go!"_qs},
    {"EmptyLine", TChineseScript::Simplified, QString(), QString()},
    {"EmptyLineToTraditional", TChineseScript::Traditional, QString(), QString()},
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
        {"inside", TChineseScript::Simplified, ToGbk(u"開") + broken + ToGbk(u"門"), ToGbk(u"开") + broken + ToGbk(u"门")},
        {"lead byte at the end", TChineseScript::Simplified, ToGbk(u"說話") + "\xB5", ToGbk(u"说话") + "\xB5"},
        {"phrase after it", TChineseScript::Traditional, broken + ToGbk(u"头发"), broken + ToGbk(u"頭髮")},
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
