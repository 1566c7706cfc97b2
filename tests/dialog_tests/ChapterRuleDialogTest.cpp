// The reader's own chapter rule, typed over a real book: the count and the
// first lines it matches follow the typing, and only a rule that finds
// headings can be kept.

#include "dialogs/UnitChapterRule.h"

#include "Corpus.h"
#include "common/Gbk.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

TSourceTextPtr RealBook()
{
    return std::make_shared<const TSourceText>(ToGbk(QString::fromUtf8(CorpusText(QStringLiteral("元史通俗演义")))));
}

class ChapterRuleDialog : public ::testing::Test
{
protected:
    // SetUp asserts the corpus loaded as a long book, because the counts below only hold for the
    // full text: for example, 60 chapter headings. An ASSERT here stops the test before any dialog
    // is built.
    void SetUp() override { ASSERT_GT(FText->LineCount(), 1000); }
    // Types pattern as a user would and waits until its matches are shown.
    void Type(TFrmChapterRule& dialog, const QString& pattern)
    {
        // Type always starts from the pattern left by the previous case, so selecting all and
        // pressing Delete empties the box through a real key event before the new pattern goes in.
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("EditPattern"));
        // The spy exists before the edit, so the MatchesShown signal that follows the edit cannot
        // be missed.
        QSignalSpy shown(&dialog, &TFrmChapterRule::MatchesShown);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        edit->insert(pattern);
        // A whole-book match pass can be slow, so this waits up to ten seconds for the first
        // result.
        ASSERT_TRUE(shown.wait(10000));
        // The deletion and the insertion are one pause in the typing: one match.
        EXPECT_FALSE(shown.wait(400));
    }
    // The text of the count label, which the cases compare only by prefix.
    QString Count(TFrmChapterRule& dialog) { return dialog.findChild<QLabel*>(QStringLiteral("LabelCount"))->text(); }
    // A rule can be kept only while OK is enabled.
    bool CanKeep(TFrmChapterRule& dialog)
    {
        return dialog.findChild<QPushButton*>(QStringLiteral("BtnOK"))->isEnabled();
    }

    TSourceTextPtr FText = RealBook();
};

} // namespace

TEST_F(ChapterRuleDialog, CountAndPreviewFollowTheTyping)
{
    // An empty starting pattern leaves OK disabled until some rule finds headings.
    TFrmChapterRule dialog(FText, QString());
    auto* preview = dialog.findChild<QListWidget*>(QStringLiteral("ListPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(CanKeep(dialog));

    // All cases run in order on the same dialog, so each Type replaces the previous pattern. An
    // empty FirstRow marks a case whose preview must be empty.
    const struct {
        const char* Name;
        QString Pattern;
        QString Count;
        QString FirstRow;
        bool CanKeep;
    } cases[] = {
        { "Chapters", QStringLiteral("^第.{1,5}回"), QStringLiteral("匹配 60 行"),
            QStringLiteral("14　第一回　感白光孀姝成孕　劫红颜异儿得妻"), true },
        { "NotValid", QStringLiteral("第(回"), QStringLiteral("规则有误："), {}, false },
        { "NothingFound", QStringLiteral("^第九十九回"), QStringLiteral("匹配 0 行"), {}, false },
        { "LastChapter", QStringLiteral("^第六十回"), QStringLiteral("匹配 1 行"), QStringLiteral("第六十回"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Type(dialog, c.Pattern);
        // The count is checked with startsWith, so the NotValid case passes whatever error text
        // follows the colon.
        EXPECT_TRUE(Count(dialog).startsWith(c.Count)) << Count(dialog).toStdString();
        EXPECT_EQ(CanKeep(dialog), c.CanKeep);
        if (c.FirstRow.isEmpty()) {
            EXPECT_EQ(preview->count(), 0);
            continue;
        }
        // ASSERT here stops the test before item(0) is read from an empty list.
        ASSERT_GT(preview->count(), 0);
        // The check uses contains, so "LastChapter" can check the heading alone without its
        // line-number prefix. The "Chapters" row carries its line number, 14.
        EXPECT_TRUE(preview->item(0)->text().contains(c.FirstRow)) << preview->item(0)->text().toStdString();
    }
}

TEST_F(ChapterRuleDialog, OkGivesThePatternAndCancelNothing)
{
    const QString kept = QStringLiteral("^第.{1,5}回");
    // The same flow runs twice on a fresh dialog, once closed with OK and once with Cancel.
    for (const bool ok : { true, false }) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // PickChapterPattern blocks in the dialog's modal loop, so the typing is queued with a
        // zero timer. The timer fires inside that loop, where the dialog is the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TFrmChapterRule*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            Type(*dialog, kept);
            QTest::mouseClick(
                dialog->findChild<QPushButton*>(ok ? QStringLiteral("BtnOK") : QStringLiteral("BtnCancel")),
                Qt::LeftButton);
        });
        // The helper starts from "^卷", which Type replaces. The helper gives the typed pattern on
        // OK and nullopt on Cancel.
        const std::optional<QString> chosen = PickChapterPattern(nullptr, FText, QStringLiteral("^卷"));
        EXPECT_EQ(chosen, ok ? std::optional<QString>(kept) : std::nullopt);
    }
}
