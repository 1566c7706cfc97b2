/*
 * These tests cover the sync tab on its own. Fill loads its controls from the Sync section of an
 * INI file and the password from a keyring object. Apply writes the section back, leaves other
 * sections in place, and stores the password only in the keyring. The URL box shows a plain-text
 * warning for http addresses. The connection test runs asynchronously, reports through
 * TestFinished, and writes its outcome to a result label.
 */
#include "dialogs/SyncTab.h"

#include "common/IniFile.h"

#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

class SyncTabTest : public testing::Test
{
protected:
    // EXPECT rather than ASSERT lets a test report every missing control.
    template <typename T> T* Find(TSyncTab& tab, const char* name)
    {
        T* child = tab.findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTemporaryDir FDir;
    // The INI path sits inside the temporary folder, which the password scan below walks.
    QString FIni = FDir.filePath(QStringLiteral("Options.ini"));
};

} // namespace

TEST_F(SyncTabTest, SettingsGoToTheSyncSectionAndThePasswordOnlyToTheKeyring)
{
    {
        QFile file(FIni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // An existing VIEWER section with CRLF line ends, which must survive Apply unchanged.
        file.write("[VIEWER]\r\nHisFileCount=12\r\n");
    }
    TMemoryKeyring keyring;
    TSyncTab tab(FIni, &keyring);
    tab.Fill();
    EXPECT_TRUE(Find<QRadioButton>(tab, "RadioSyncOff")->isChecked());
    // With sync off, the URL box is disabled.
    EXPECT_FALSE(Find<QLineEdit>(tab, "EditSyncUrl")->isEnabled());

    Find<QRadioButton>(tab, "RadioSyncWebDav")->click();
    Find<QLineEdit>(tab, "EditSyncUrl")->setText(QStringLiteral("https://dav.example.com/quillmere/"));
    Find<QLineEdit>(tab, "EditSyncUser")->setText(QStringLiteral("reader"));
    Find<QLineEdit>(tab, "EditSyncPassword")->setText(QStringLiteral("s3cret-口令"));
    ASSERT_TRUE(tab.Apply());

    TIniFile ini;
    ini.load(FIni);
    EXPECT_EQ(ini.readInteger(QStringLiteral("VIEWER"), QStringLiteral("HisFileCount"), 0), 12);
    EXPECT_EQ(ini.readString(QStringLiteral("Sync"), QStringLiteral("Enabled"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("Sync"), QStringLiteral("Url"), {}),
        QStringLiteral("https://dav.example.com/quillmere/"));
    EXPECT_EQ(ini.readString(QStringLiteral("Sync"), QStringLiteral("User"), {}), QStringLiteral("reader"));
    // Every file under the temporary folder, subfolders included, is searched for the password's
    // ASCII part. This proves the password reached the keyring and no file.
    QDirIterator files(FDir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(QStringLiteral("s3cret").toUtf8())) << file.fileName().toStdString();
    }

    // A new tab finds it all again, the password from the keyring.
    TSyncTab again(FIni, &keyring);
    again.Fill();
    EXPECT_TRUE(Find<QRadioButton>(again, "RadioSyncWebDav")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(again, "EditSyncPassword")->text(), QStringLiteral("s3cret-口令"));
    // An empty keyring label means the keyring worked.
    EXPECT_TRUE(Find<QLabel>(again, "LabelSyncKeyring")->text().isEmpty());
}

TEST_F(SyncTabTest, WithoutAKeyringTheTabSaysThePasswordLastsThisSession)
{
    TMemoryKeyring missing(true);
    TSyncTab tab(FIni, &missing);
    tab.Fill();
    Find<QRadioButton>(tab, "RadioSyncWebDav")->click();
    Find<QLineEdit>(tab, "EditSyncUrl")->setText(QStringLiteral("https://dav.example.com/q/"));
    Find<QLineEdit>(tab, "EditSyncUser")->setText(QStringLiteral("reader"));
    Find<QLineEdit>(tab, "EditSyncPassword")->setText(QStringLiteral("pw"));
    // Apply still succeeds without a keyring, and the label then says the password lasts only
    // until exit.
    ASSERT_TRUE(tab.Apply());
    EXPECT_EQ(Find<QLabel>(tab, "LabelSyncKeyring")->text(), QStringLiteral("没有可用的密钥环：密码只保留到本次退出"));
}

TEST_F(SyncTabTest, PlainHttpIsWarnedAboutAndRefusedOutsideTheHomeNetwork)
{
    TMemoryKeyring keyring;
    TSyncTab tab(FIni, &keyring);
    // No Fill here: the warning follows the URL text as it is typed, whatever was loaded.
    Find<QRadioButton>(tab, "RadioSyncWebDav")->click();
    QLineEdit* url = Find<QLineEdit>(tab, "EditSyncUrl");
    QLabel* warning = Find<QLabel>(tab, "LabelSyncWarning");
    url->setText(QStringLiteral("https://dav.example.com/"));
    EXPECT_TRUE(warning->text().isEmpty());
    url->setText(QStringLiteral("http://192.168.1.5/dav/"));
    // http to a private home-network address gets only a cautionary note.
    EXPECT_TRUE(warning->text().startsWith(QStringLiteral("注意")));
    url->setText(QStringLiteral("http://dav.example.com/"));
    // http to any other host is warned about with a pointer to https, shown as plain text so the
    // address is never read as markup.
    EXPECT_TRUE(warning->text().contains(QStringLiteral("https://")));
    EXPECT_EQ(warning->textFormat(), Qt::PlainText);
}

TEST_F(SyncTabTest, TheConnectionTestSaysInPlainWordsHowItWent)
{
    TMemoryKeyring keyring;
    TSyncTab tab(FIni, &keyring);
    Find<QRadioButton>(tab, "RadioSyncFolder")->click();
    QLabel* result = Find<QLabel>(tab, "LabelSyncResult");
    // The test runs asynchronously, so the spy is the only sign it has finished.
    QSignalSpy finished(&tab, &TSyncTab::TestFinished);
    const struct {
        QString Folder;
        QString Words;
    } cases[] = {
        { FDir.path(), QStringLiteral("连接成功") },
        { FDir.filePath(QStringLiteral("not/yet")), QStringLiteral("连接成功；文件夹还不存在，第一次同步时会建立") },
    };
    for (const auto& c : cases) {
        Find<QLineEdit>(tab, "EditSyncFolder")->setText(c.Folder);
        Find<QPushButton>(tab, "BtnSyncTest")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 5000));
        // The spy is cleared so that the next wait sees only its own signal.
        finished.clear();
        EXPECT_EQ(result->text(), c.Words);
    }
    // An address nobody answers at.
    Find<QRadioButton>(tab, "RadioSyncWebDav")->click();
    Find<QLineEdit>(tab, "EditSyncUrl")->setText(QStringLiteral("http://127.0.0.1:1/dav/"));
    Find<QPushButton>(tab, "BtnSyncTest")->click();
    // A network attempt can take longer than a folder check, hence the longer wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 15000));
    EXPECT_EQ(result->text(), QStringLiteral("无法连接同步服务器"));
}
