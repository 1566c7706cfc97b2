/*
 * Tests TScriptFold, which folds Traditional Chinese to Simplified and maps back, through the
 * shared instance and through one built from a path with no data.
 */
#include "common/ScriptFold.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

struct TFoldCase {
    const char* Name;
    QString Text;
    QString Simplified;
};

void PrintTo(const TFoldCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ScriptFold : public testing::TestWithParam<TFoldCase>
{
};

// Folding is many-to-one: Simplified text and non-Han characters pass through unchanged, and two
// Traditional forms may meet in one Simplified character.
const TFoldCase FoldCases[] = {
    { "Traditional", u"說話開門見山"_qs, u"说话开门见山"_qs },
    { "Simplified", u"说话开门见山"_qs, u"说话开门见山"_qs },
    // Two Traditional characters for one Simplified: a fold is not a conversion.
    { "ManyToOne", u"頭髮發展"_qs, u"头发发展"_qs },
    { "VariantsBig5Lacks", u"着裏爲為裡"_qs, u"着里为为里"_qs },
    { "NotHan", u"ABC 123，。“”"_qs, u"ABC 123，。“”"_qs },
};

} // namespace

TEST_P(ScriptFold, BothScriptsFoldToSimplified)
{
    const TFoldCase& c = GetParam();
    EXPECT_EQ(SharedScriptFold().Simplified(c.Text), c.Simplified);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptFold, testing::ValuesIn(FoldCases),
    [](const testing::TestParamInfo<TFoldCase>& info) { return std::string(info.param.Name); });

TEST(ScriptFoldOf, TraditionalOfAFoldedTextFoldsBackToIt)
{
    const TScriptFold& fold = SharedScriptFold();
    ASSERT_TRUE(fold.IsLoaded());
    // Traditional gives one form per character, and folding that result returns the original
    // Simplified text.
    EXPECT_EQ(fold.Traditional(u"说话开门见山"_qs), u"說話開門見山"_qs);
    const QString text = u"后来他们在这里发现了一个问题"_qs;
    EXPECT_EQ(fold.Simplified(fold.Traditional(text)), text);
}

TEST(ScriptFoldOf, MissingDataFoldsNothing)
{
    QTemporaryDir empty;
    // With no data loaded, both directions return the text unchanged.
    const TScriptFold fold(empty.path() + QStringLiteral("/none"));
    EXPECT_FALSE(fold.IsLoaded());
    EXPECT_EQ(fold.Simplified(u"說話"_qs), u"說話"_qs);
    EXPECT_EQ(fold.Traditional(u"说话"_qs), u"说话"_qs);
}
