/*
 * Checks that TPlatformShell::OpenURL passes web and mail addresses to the desktop and refuses
 * file URLs, program paths, ftp addresses and an empty string. SetUp points every listed scheme at
 * the catcher, so any address the shell forwards ends up in Opened rather than in a real program.
 * TearDown removes those handlers again.
 */
#include "app/PlatformShell.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace
{

// Stands in for the browser and the mail program: records what would have been opened.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Opened;

public slots:
    // QDesktopServices calls the handler by slot name, so Open has to be a slot taking a QUrl;
    // Q_OBJECT and the .moc include make that name known.
    void Open(const QUrl& url) { Opened << url; }
};

class PlatformShellUrlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* scheme : Schemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &Catcher, "Open");
    }
    void TearDown() override
    {
        // Removing the handlers before Catcher is destroyed keeps the desktop from calling a dead
        // object.
        for (const char* scheme : Schemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    // file and ftp are caught too, so if the shell forwarded them the empty check in the second
    // test would fail.
    static constexpr const char* Schemes[] = { "http", "https", "mailto", "file", "ftp" };
    TUrlCatcher Catcher;
    TPlatformShell Shell;
};

TEST_F(PlatformShellUrlTest, WebAndMailAddressesReachTheDesktop)
{
    EXPECT_TRUE(Shell.OpenURL(QStringLiteral("http://www.quillmere.com")));
    EXPECT_TRUE(Shell.OpenURL(QStringLiteral("mailto:author@quillmere.com")));
    EXPECT_EQ(Catcher.Opened,
        QList<QUrl>(
            { QUrl(QStringLiteral("http://www.quillmere.com")), QUrl(QStringLiteral("mailto:author@quillmere.com")) }));
}

TEST_F(PlatformShellUrlTest, OpenURLNeverRunsProgramPathsOrFileUrls)
{
    for (const QString& address : { QStringLiteral("file:///bin/sh"), QStringLiteral("/usr/bin/xterm"),
             QStringLiteral("C:\\Windows\\System32\\cmd.exe"), QStringLiteral("ftp://x.org/"), QString() })
        EXPECT_FALSE(Shell.OpenURL(address)) << address.toStdString();
    // Each refused address must also never reach the desktop, not only return false.
    EXPECT_TRUE(Catcher.Opened.isEmpty());
}

} // namespace

#include "PlatformShellUrlTest.moc"
