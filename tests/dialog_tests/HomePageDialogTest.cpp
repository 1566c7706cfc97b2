/*
 * These tests cover the dialog that offers to make an address the start page. ShowHomePageDialog
 * reads the current start page from a store. When that page already equals the proposed address,
 * it only sends a thanks notice through the prompter. Otherwise it shows a modal dialog, whose OK
 * writes through the store and whose Cancel or close box writes nothing. Because the call blocks,
 * TModalDriver acts on the dialog from inside its modal loop. The fixture keeps the store in an
 * INI file in a temporary folder, so a test can compare the raw file bytes from before and after.
 * Fakes record shell calls and prompter notices and errors.
 */
#include "dialogs/UnitHomepage.h"

#include "app/library/StartPageStore.h"
#include "tests/gui_tests/FakePrompter.h"
#include "tests/gui_tests/FakeShell.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// The address the dialog proposes when no advertised address is passed, as the proposed caption in
// the no-start-page test shows.
const QString Offered = QStringLiteral("http://www.quillmere.com");

// A store that refuses every write, as a locked-down registry does.
class TRefusingStore : public TStartPageStore
{
public:
    // The read gives a page different from Offered, so the dialog is always shown and OK always
    // tries a write.
    QString ReadStartPage() override { return QStringLiteral("http://old.example.org/"); }
    bool WriteStartPage(const QString&) override
    {
        ++Writes;
        // Every write fails, yet Writes still counts it, so a test can prove that exactly one
        // write was attempted.
        return false;
    }
    int Writes = 0;
};

// Runs action on the modal dialog once it is up; notes whether one came up at
// all. The timer dies with the driver, so no poll outlives its test.
class TModalDriver
{
public:
    // The helper polls every 10 ms because it cannot know when the blocking call opens its dialog.
    // Stopping the timer before the action runs means the action runs at most once per driver.
    explicit TModalDriver(std::function<void(QDialog&)> action)
        : FAction(std::move(action))
    {
        FTimer.setInterval(10);
        // The lambda captures this. That is safe only because the timer is a member, so the
        // connection dies with the driver.
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            FTimer.stop();
            Shown = true;
            FAction(*dialog);
        });
        FTimer.start();
    }
    // Shown lets a test check whether any modal dialog came up, including the cases where none
    // should.
    bool Shown = false;

private:
    std::function<void(QDialog&)> FAction;
    QTimer FTimer;
};

// A failed ASSERT in this void helper returns only from the helper, so the caller goes on.
void ClickButton(QDialog& dialog, const char* name)
{
    auto* button = dialog.findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// A missing label gives a readable placeholder instead of a null dereference, so the failed
// comparison names the label.
QString Caption(QDialog& dialog, const char* name)
{
    auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

class HomePageDialogTest : public testing::Test
{
protected:
    QByteArray StoredBytes()
    {
        QFile file(StorePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    QTemporaryDir Dir;
    // Members initialise in declaration order: Dir, then StorePath, then Store. Each needs the one
    // before it.
    QString StorePath = Dir.filePath(QStringLiteral("start.ini"));
    TSettingsStartPageStore Store { StorePath };
    std::vector<TShellCall> ShellCalls;
    // Shell and Prompter write into ShellCalls and Log, which are declared above them and so
    // outlive their use.
    TFakeShell Shell { &ShellCalls };
    TPrompterLog Log;
    TFakePrompter Prompter { &Log };
};

TEST_F(HomePageDialogTest, StartPageAlreadyTheAddressOnlyThanksAndWritesNothing)
{
    ASSERT_TRUE(Store.WriteStartPage(Offered));
    const QByteArray before = StoredBytes();
    // The driver rejects any dialog that appears, so a wrongly shown dialog fails the test instead
    // of hanging it.
    TModalDriver driver([](QDialog& dialog) { dialog.reject(); });
    ShowHomePageDialog(nullptr, Store, Shell, Prompter);
    EXPECT_FALSE(driver.Shown);
    EXPECT_EQ(Log.Notices, QStringList({ QStringLiteral("您已经赞助过软件作者，谢谢！") }));
    // Equal bytes show the thanks path does not even rewrite the same value.
    EXPECT_EQ(StoredBytes(), before);
}

TEST_F(HomePageDialogTest, NoStartPageShowsAnEmptyCurrentPageAndOkCreatesIt)
{
    QString current, proposed, title;
    TModalDriver driver([&](QDialog& dialog) {
        title = dialog.windowTitle();
        current = Caption(dialog, "RzURLLabel1");
        proposed = Caption(dialog, "RzURLLabel2");
        ClickButton(dialog, "RzButton1");
    });
    ShowHomePageDialog(nullptr, Store, Shell, Prompter);
    ASSERT_TRUE(driver.Shown);
    EXPECT_EQ(title, QStringLiteral("赞助软件作者"));
    EXPECT_EQ(current, QStringLiteral("当前主页: "));
    EXPECT_EQ(proposed, QStringLiteral("修改为: ") + Offered);
    // A fresh store reads the file itself, proving OK reached the disk.
    EXPECT_EQ(TSettingsStartPageStore(StorePath).ReadStartPage(), Offered);
    EXPECT_TRUE(Log.Notices.isEmpty());
}

TEST_F(HomePageDialogTest, TheAddressOfAnAdvertisementIsOffered)
{
    ASSERT_TRUE(Store.WriteStartPage(Offered));
    const QString advertised = QStringLiteral("https://ad.example.org/书");
    QString proposed;
    TModalDriver driver([&](QDialog& dialog) {
        proposed = Caption(dialog, "RzURLLabel2");
        ClickButton(dialog, "RzButton1");
    });
    // The advertised address differs from the stored Offered, so the dialog is shown and the
    // thanks path is not taken.
    ShowHomePageDialog(nullptr, Store, Shell, Prompter, advertised);
    ASSERT_TRUE(driver.Shown);
    EXPECT_EQ(proposed, QStringLiteral("修改为: ") + advertised);
    EXPECT_EQ(Store.ReadStartPage(), advertised);
}

TEST_F(HomePageDialogTest, CancelAndTheCloseBoxWriteNothing)
{
    ASSERT_TRUE(Store.WriteStartPage(QStringLiteral("http://old.example.org/")));
    const QByteArray before = StoredBytes();
    // The two ways out are the Cancel button and the window's close box.
    const std::function<void(QDialog&)> leaves[] = {
        [](QDialog& dialog) { ClickButton(dialog, "RzButton2"); },
        [](QDialog& dialog) { dialog.close(); },
    };
    for (const auto& leave : leaves) {
        // Each way out gets its own driver, since a driver acts on one dialog only.
        TModalDriver driver(leave);
        ShowHomePageDialog(nullptr, Store, Shell, Prompter);
        ASSERT_TRUE(driver.Shown);
        EXPECT_EQ(StoredBytes(), before);
    }
}

TEST_F(HomePageDialogTest, ARefusedWriteGivesNoMessage)
{
    TRefusingStore refusing;
    bool closed = false;
    TModalDriver driver([&](QDialog& dialog) {
        ClickButton(dialog, "RzButton1");
        // This is checked inside the action, right after the click: the dialog has hidden with an
        // accepted result even though the write failed.
        closed = !dialog.isVisible() && dialog.result() == QDialog::Accepted;
    });
    ShowHomePageDialog(nullptr, refusing, Shell, Prompter);
    ASSERT_TRUE(driver.Shown);
    EXPECT_TRUE(closed);
    EXPECT_EQ(refusing.Writes, 1);
    EXPECT_TRUE(Log.Notices.isEmpty());
    EXPECT_TRUE(Log.Errors.isEmpty());
}

TEST_F(HomePageDialogTest, EscDoesNotCloseTheDialog)
{
    // The dialog is built and shown directly rather than run modally, so Escape goes to a plain
    // shown dialog. Escape is tried on the dialog itself and on its Cancel button.
    TFormHomePage dialog(QString(), Offered, Store, Shell);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(dialog.findChild<QPushButton*>(QStringLiteral("RzButton2")), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(StoredBytes(), QByteArray("<none>"));
}

TEST_F(HomePageDialogTest, AnAddressThatIsNoWebAddressIsNeverOffered)
{
    // None of these three addresses brings up the dialog. The store file is never created and no
    // notice is given.
    for (const QString& address :
        { QStringLiteral("file:///bin/sh"), QStringLiteral("C:\\Windows\\notepad.exe"), QString() }) {
        TModalDriver driver([](QDialog& dialog) { ClickButton(dialog, "RzButton1"); });
        ShowHomePageDialog(nullptr, Store, Shell, Prompter, address);
        EXPECT_FALSE(driver.Shown) << address.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(StorePath));
    EXPECT_TRUE(Log.Notices.isEmpty());
}

TEST_F(HomePageDialogTest, LinkLabelsOpenWebAddressesAndNothingElse)
{
    // The current page is a local program path. Clicking its label must make no shell call, while
    // the proposed web address opens through OpenURL.
    TFormHomePage dialog(QStringLiteral("/usr/bin/xterm"), Offered, Store, Shell);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QLabel*>(QStringLiteral("RzURLLabel1")), Qt::LeftButton);
    EXPECT_TRUE(ShellCalls.empty());
    QTest::mouseClick(dialog.findChild<QLabel*>(QStringLiteral("RzURLLabel2")), Qt::LeftButton);
    EXPECT_EQ(ShellCalls, std::vector<TShellCall>({ { QStringLiteral("OpenURL"), Offered } }));
}

} // namespace
