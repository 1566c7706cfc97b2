// Qt's own dialogs speak Chinese whatever the locale (the tests run under LC_ALL=C.UTF-8).

#include "app/UiLanguage.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

// Loads Qt's Chinese translations into a translator and checks that standard buttons and the Qt
// file dialog use them.
TEST(UiLanguage, StandardButtonsAndTheFileDialogAreChineseUnderAnEnglishLocale)
{
    QTranslator translator;
    ASSERT_TRUE(InstallChineseQtTranslations(translator)) << "is qt6-translations-l10n installed?";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

    // The label is only found in Qt's own file dialog, not in a native one.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    QFileDialog dialog;
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("查找范围："));

    // Global state is put back so later tests in the same process run untranslated with native
    // dialogs allowed.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
}
