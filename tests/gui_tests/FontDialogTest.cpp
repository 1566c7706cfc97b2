// The body font dialog hands back what it was given until the user changes it.

#include "dialogs/UnitFont.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The dialog is built from a bold 14-point font and a colour, and SelectedFont and SelectedColor
// must echo both before the user touches anything.
TEST(FontDialog, StartsFromTheBodyFontAndItsColour)
{
    QFont body(QStringLiteral("AR PL UMing CN"), 14);
    body.setBold(true);
    TFrmFont dialog(body, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("字体"));
    EXPECT_EQ(dialog.SelectedFont().pointSize(), 14);
    EXPECT_TRUE(dialog.SelectedFont().bold());
    EXPECT_EQ(dialog.SelectedColor(), QColor(0x12, 0x34, 0x56));

    auto* chooser = dialog.findChild<QFontDialog*>(QStringLiteral("FontDialogTxt"));
    ASSERT_NE(chooser, nullptr);
    QFont other = body;
    other.setPointSize(20);
    other.setItalic(true);
    // Setting the chooser's font is enough for SelectedFont to follow it, with no OK press. Bold
    // is still expected because the new font was copied from the bold body font.
    chooser->setCurrentFont(other);
    EXPECT_EQ(dialog.SelectedFont().pointSize(), 20);
    EXPECT_TRUE(dialog.SelectedFont().bold());
    // The face has no italic of its own: the box asks for one.
    dialog.findChild<QCheckBox*>(QStringLiteral("CheckItalic"))->click();
    EXPECT_TRUE(dialog.SelectedFont().italic());
    // The check box flips its style on SelectedFont directly, so clicking it on a bold font turns
    // bold off.
    dialog.findChild<QCheckBox*>(QStringLiteral("CheckBold"))->click();
    EXPECT_FALSE(dialog.SelectedFont().bold());
    // When the variable names a path, the shown dialog is saved there as a picture. The test's
    // outcome does not depend on it.
    if (qEnvironmentVariableIsSet("QUILL_SAVE_FONT_DIALOG")) {
        dialog.show();
        dialog.grab().save(qEnvironmentVariable("QUILL_SAVE_FONT_DIALOG"));
    }
}

TEST(FontDialog, OkWithoutAChangeKeepsAFaceTheChooserDoesNotList)
{
    // Guards the dialog that saved "Sans Serif" when OK was pressed on 宋体, a substitute name
    // here; the second face is installed nowhere, the third is listed.
    for (const QString& face :
        { QStringLiteral("宋体"), QStringLiteral("No Such Face Anywhere"), QStringLiteral("AR PL UMing CN") }) {
        // Size and underline are set on each face to show that OK carries over every attribute,
        // not only the family.
        QFont body(face, 15);
        body.setUnderline(true);
        TFrmFont dialog(body, Qt::black);
        auto* chooser = dialog.findChild<QFontDialog*>(QStringLiteral("FontDialogTxt"));
        ASSERT_NE(chooser, nullptr);
        // The chooser highlights the face that really draws the text, not its first entry.
        EXPECT_EQ(chooser->currentFont().family().toStdString(), QFontInfo(body).family().toStdString())
            << qPrintable(face);
        dialog.show();
        dialog.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // After OK the family must be the name that was passed in, not the face the chooser
        // resolved it to, even for a face that is installed nowhere.
        EXPECT_EQ(dialog.SelectedFont().family().toStdString(), face.toStdString());
        EXPECT_EQ(dialog.SelectedFont().pointSize(), 15) << qPrintable(face);
        EXPECT_TRUE(dialog.SelectedFont().underline()) << qPrintable(face);
    }
}

TEST(FontDialog, ChoosingAnotherFaceStillChangesIt)
{
    TFrmFont dialog(QFont(QStringLiteral("宋体"), 12), Qt::black);
    auto* chooser = dialog.findChild<QFontDialog*>(QStringLiteral("FontDialogTxt"));
    ASSERT_NE(chooser, nullptr);
    chooser->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 12));
    // If the face is not installed, the chooser settles on another family, so the test is skipped
    // rather than failed.
    if (chooser->currentFont().family() != QStringLiteral("DejaVu Serif"))
        GTEST_SKIP() << "DejaVu Serif is not installed";
    EXPECT_EQ(dialog.SelectedFont().family(), QStringLiteral("DejaVu Serif"));
}

TEST(FontDialog, EnterOrEscapeInTheFaceOrStyleListClosesTheDialogNotTheChooser)
{
    // Each case names which of the chooser's list views gets the key, the key itself, and the
    // result the outer dialog must end with.
    const struct {
        int List; // creation order inside the chooser: face, style, size
        Qt::Key Key;
        QDialog::DialogCode Result;
    } cases[] = { { 0, Qt::Key_Return, QDialog::Accepted }, { 1, Qt::Key_Enter, QDialog::Accepted },
        { 0, Qt::Key_Escape, QDialog::Rejected }, { 1, Qt::Key_Escape, QDialog::Rejected } };
    for (const auto& c : cases) {
        TFrmFont dialog(QFont(QStringLiteral("宋体"), 12), Qt::black);
        auto* chooser = dialog.findChild<QFontDialog*>(QStringLiteral("FontDialogTxt"));
        ASSERT_NE(chooser, nullptr);
        // Only direct children are counted. Exactly three lists are expected, and the List index
        // depends on their order.
        const QList<QListView*> lists = chooser->findChildren<QListView*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(lists.size(), 3);
        // -1 matches neither Accepted nor Rejected, so the result check below proves that the key
        // press set it.
        dialog.setResult(-1);
        dialog.show();
        QTest::keyClick(lists[c.List], c.Key);
        EXPECT_EQ(dialog.result(), c.Result) << c.List << ' ' << c.Key;
        EXPECT_FALSE(dialog.isVisible()) << c.List << ' ' << c.Key;
        // isVisibleTo(&dialog) looks at the chooser relative to the dialog, so it stays true after
        // the dialog itself hides.
        EXPECT_TRUE(chooser->isVisibleTo(&dialog)) << "the chooser hid itself: " << c.List << ' ' << c.Key;
        // Neither key changes the family that was passed in.
        EXPECT_EQ(dialog.SelectedFont().family().toStdString(), "宋体") << c.List << ' ' << c.Key;
    }
}
