/*
 * Shows TFrmAbout against a fake shell that records every call. The test checks the title, size,
 * banner and link labels, and that a left click on each link reaches the shell as an OpenURL call,
 * the mail address prefixed with mailto:.
 */
#include "dialogs/UnitAbout.h"

#include "common/ProductInfo.h"
#include "tests/gui_tests/FakeShell.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

TEST(AboutDialog, ShowsTheBannerAndOpensBothLinksThroughTheShell)
{
    std::vector<TShellCall> calls;
    TFakeShell shell(&calls);
    TFrmAbout dialog(shell);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("关于"));
    EXPECT_EQ(dialog.size(), QSize(360, 226));
    const QLabel* banner = dialog.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->pixmap().size(), QSize(360, 66));

    auto* home = dialog.findChild<QLabel*>(QStringLiteral("RzURLLabel1"));
    auto* mail = dialog.findChild<QLabel*>(QStringLiteral("RzURLLabel2"));
    ASSERT_TRUE(home && mail);
    EXPECT_EQ(home->text(), ProductHomePage);
    EXPECT_EQ(mail->text(), ProductEmail);
    QTest::mouseClick(home, Qt::LeftButton);
    QTest::mouseClick(mail, Qt::LeftButton);
    // A right click is no click on a link.
    QTest::mouseClick(home, Qt::RightButton);
    // Only the two left clicks are recorded; the right click adds nothing.
    EXPECT_EQ(calls,
        std::vector<TShellCall>({ { QStringLiteral("OpenURL"), ProductHomePage },
            { QStringLiteral("OpenURL"), QStringLiteral("mailto:") + ProductEmail } }));

    // Enter presses the default button.
    QTest::keyClick(&dialog, Qt::Key_Return);
    // Return closes the dialog through its default button, so it is hidden and accepted.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
