/*
 * Tests TAdBanner. It fetches a list of entries over HTTP, keeps it in Ad.his in the Sup folder,
 * and rotates the entries. Text entries show on one of two labels and picture entries in a framed
 * panel, all held a fixed distance from the tool bar's right end. The fixture builds those four
 * controls on a 700-pixel-wide top widget and runs a TLocalHttpServer that can serve, stall or
 * flood a path. It also fixes the clock, so due dates depend only on stored ages, and collects the
 * URLs handed to the banner's two link callbacks. Tests call TimerADShowTimer for the first show
 * and TimerADTimer for each rotation step, then wait for downloads and queued picture reports.
 */
#include "online/AdBanner.h"
#include "LocalHttpServer.h"
#include "common/Gbk.h"
#include "online/AdPicture.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

const QString ListPath = QStringLiteral("/AD/AD004.txt");
// Every stored time and due date is measured from this fixed moment.
const QDateTime Now(QDate(2024, 5, 17), QTime(9, 0));

class TFixedClock : public TAdClock
{
public:
    // Returning the fixed moment makes a stored list's age exactly the days StoreList subtracts.
    QDateTime Now() const override { return ::Now; }
};

// An in-memory BMP of one colour, served by the server or written into Sup.
QByteArray Picture(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "bmp");
    return bytes;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The tool bar panel with the banner's controls where the main window puts them.
class AdBannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // PanelAD starts at 170x48, the largest size the panel tests expect. The panel and both
        // labels start hidden, so a test can see what the banner shows. Sup is only a path inside
        // FRoot and is not created, so the first-start test can watch the banner create it.
        FTop.resize(700, 68);
        PanelAD = new QWidget(&FTop);
        PanelAD->setObjectName(QStringLiteral("PanelAD"));
        PanelAD->setGeometry(538, 20, 170, 48);
        PanelAD->hide();
        ImageAD = new QLabel(PanelAD);
        ImageAD->setObjectName(QStringLiteral("ImageAD"));
        RzURLLabelAD = new QLabel(QStringLiteral("ADURL"), &FTop);
        RzURLLabelAD->setObjectName(QStringLiteral("RzURLLabelAD"));
        RzURLLabelAD->hide();
        LabelAD = new QLabel(QStringLiteral("LabelAD"), &FTop);
        LabelAD->setObjectName(QStringLiteral("LabelAD"));
        LabelAD->hide();
        FTop.show();
        Sup = FRoot.filePath(QStringLiteral("Sup"));
    }

    TAdBanner& MakeBanner(const TDownloadLimits& limits = {})
    {
        // Assigning a new banner destroys the one from an earlier loop pass. The opener records
        // each URL and reports success; the other callback only records what is offered.
        FBanner = std::make_unique<TAdBanner>(
            TAdControls { PanelAD, ImageAD, RzURLLabelAD, LabelAD }, Server.Url(ListPath), Sup,
            std::make_shared<TFixedClock>(),
            [this](const QString& url) {
                Opened.append(url);
                return true;
            },
            [this](const QString& url) { Offered.append(url); }, nullptr);
        // Limits are set before any timer step, so the first fetch already uses them.
        FBanner->SetDownloadLimits(limits);
        return *FBanner;
    }

    // A stored list as a previous run left it, stored daysAgo days before now.
    void StoreList(const QByteArray& versionAndDays, int daysAgo, const QByteArray& records)
    {
        QDir().mkpath(Sup);
        const QString time = FormatStoredTime(Now.addDays(-daysAgo), QLocale());
        WriteFile(SupFile("Ad.his"), versionAndDays + "|" + ToGbk(time) + "\r\n" + records);
    }

    QString SupFile(const char* name) const { return Sup + QLatin1Char('/') + QLatin1String(name); }

    bool WaitForDownloads()
    {
        // qWaitFor handles events while it polls and gives up with false after five seconds.
        return QTest::qWaitFor([this] { return FBanner->RunningDownloads() == 0; }, 5000);
    }

    // Pictures are decoded off the window's thread and shown by a queued report.
    void ShowDecodedPictures()
    {
        ASSERT_TRUE(WaitForDownloads());
        // Once downloads are done, processEvents delivers the queued report that shows the decoded
        // picture.
        QCoreApplication::processEvents();
    }

    QWidget FTop;
    QWidget* PanelAD = nullptr;
    QLabel* ImageAD = nullptr;
    QLabel* RzURLLabelAD = nullptr;
    QLabel* LabelAD = nullptr;
    QTemporaryDir FRoot;
    QString Sup;
    TLocalHttpServer Server;
    QStringList Opened;
    QStringList Offered;
    std::unique_ptr<TAdBanner> FBanner;
};

} // namespace

TEST_F(AdBannerTest, FirstStartCreatesSupFetchesTheListAndShowsTextAndPicture)
{
    // Each record starts with "*", then a kind line, then its fields, and "$" ends the list. Kind
    // 2 is "file|url", hint and link; kind 1 is text, hint and link.
    Server.Serve(ListPath,
        "v7|5\r\n"
        "*\r\n2\r\nlogo.bmp|"
            + Server.Url(QStringLiteral("/logo.bmp")).toLatin1()
            + "\r\nlogo hint\r\nhttp://a.test/logo\r\n"
              "*\r\n1\r\nRead more\r\nmore hint\r\nhttp://a.test/more\r\n$\r\n");
    Server.Serve(QStringLiteral("/logo.bmp"), Picture(100, 30, Qt::red));
    TAdBanner& banner = MakeBanner();

    // The first step only starts the fetch: Sup exists at once, but nothing shows until the list
    // arrives.
    banner.TimerADShowTimer();
    EXPECT_TRUE(QFileInfo(Sup).isDir());
    EXPECT_TRUE(PanelAD->isHidden());
    EXPECT_TRUE(RzURLLabelAD->isHidden());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !PanelAD->isHidden(); }, 5000));
    const QByteArray stored = ReadFile(SupFile("Ad.his"));
    EXPECT_TRUE(stored.startsWith("v7|5|" + ToGbk(FormatStoredTime(Now, QLocale())) + "\r\n"));
    EXPECT_FALSE(stored.contains("$"));
    EXPECT_TRUE(stored.endsWith("http://a.test/more\r\n"));
    EXPECT_FALSE(RzURLLabelAD->isHidden());
    EXPECT_EQ(RzURLLabelAD->text(), QStringLiteral("Read more"));
    EXPECT_EQ(RzURLLabelAD->toolTip(), QStringLiteral("more hint"));
    EXPECT_EQ(RzURLLabelAD->x() + RzURLLabelAD->width(), 700 - 8);
    // A 100x30 picture plus a one-pixel frame gives 102x32, with its right edge 8 pixels in. y =
    // 28 keeps its middle where the 170x48 panel's middle was: 20 + 24 = 28 + 16.
    EXPECT_EQ(PanelAD->geometry(), QRect(700 - 102 - 8, 28, 102, 32));
    EXPECT_EQ(ImageAD->toolTip(), QStringLiteral("logo hint"));
    EXPECT_TRUE(QFile::exists(SupFile("logo.bmp")));
    EXPECT_EQ(PanelAD->grab().toImage().pixelColor(50, 15), QColor(Qt::red));

    QTest::mouseClick(ImageAD, Qt::LeftButton);
    QTest::mouseClick(RzURLLabelAD, Qt::LeftButton);
    EXPECT_EQ(Opened, (QStringList { QStringLiteral("http://a.test/logo"), QStringLiteral("http://a.test/more") }));
}

TEST_F(AdBannerTest, SameVersionIsNotStoredAgain)
{
    // Kind 3 shows on LabelAD, and its link goes to the offer callback, not the opener.
    StoreList("v1|3", 5, "*\r\n3\r\nOld text\r\n\r\nhttp://a.test/home\r\n");
    const QByteArray before = ReadFile(SupFile("Ad.his"));
    Server.Serve(ListPath, "v1|3\r\n*\r\n3\r\nNew text\r\n\r\nhttp://a.test/new\r\n$\r\n");
    TAdBanner& banner = MakeBanner();

    banner.TimerADShowTimer();
    ASSERT_TRUE(WaitForDownloads());
    QTest::qWait(50); // a report would be queued by now

    // The list is fetched once, but the same version leaves the stored file and its old text
    // untouched.
    EXPECT_EQ(Server.Requests(ListPath), 1);
    EXPECT_EQ(ReadFile(SupFile("Ad.his")), before);
    EXPECT_EQ(LabelAD->text(), QStringLiteral("Old text"));
    QTest::mouseClick(LabelAD, Qt::LeftButton);
    EXPECT_EQ(Offered, QStringList { QStringLiteral("http://a.test/home") });
}

TEST_F(AdBannerTest, ListIsFetchedOnlyWhenDue)
{
    const struct {
        int DaysAgo;
        bool Fetched;
    } cases[] = { { 2, false }, { 3, true } };
    // The server counts requests over the whole test, so only the difference from before the step
    // is checked. Stored two days ago the list is not due; three days ago it is fetched once.
    for (const auto& c : cases) {
        StoreList("v1|3", c.DaysAgo, "*\r\n1\r\nText\r\n");
        TAdBanner& banner = MakeBanner();
        Server.Serve(ListPath, "v1|3\r\n$\r\n");
        const int before = Server.Requests(ListPath);
        banner.TimerADShowTimer();
        ASSERT_TRUE(WaitForDownloads());
        EXPECT_EQ(Server.Requests(ListPath) - before, c.Fetched ? 1 : 0) << c.DaysAgo;
    }
}

TEST_F(AdBannerTest, StoringANewListDeletesEveryFileOfSup)
{
    StoreList("v1|3", 5, "*\r\n1\r\nOld\r\n");
    WriteFile(SupFile("old.bmp"), Picture(10, 10, Qt::blue));
    WriteFile(SupFile("other.txt"), "not ours");
    QDir(Sup).mkdir(QStringLiteral("keep"));
    WriteFile(SupFile("keep/inside.txt"), "stays");
    Server.Serve(ListPath, "v2|3\r\n*\r\n1\r\nNew\r\n\r\n\r\n$\r\n");
    TAdBanner& banner = MakeBanner();

    banner.TimerADShowTimer();
    // The old list shows first, until the new version arrives and replaces it.
    EXPECT_EQ(RzURLLabelAD->text(), QStringLiteral("Old"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return RzURLLabelAD->text() == QStringLiteral("New"); }, 5000));

    // Every plain file of Sup except Ad.his is deleted, while the subfolder and its contents stay.
    EXPECT_EQ(QDir(Sup).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("Ad.his"), QStringLiteral("keep") }));
    EXPECT_TRUE(QFile::exists(SupFile("keep/inside.txt")));
}

TEST_F(AdBannerTest, PanelSizeFollowsThePicture)
{
    const struct {
        QSize Picture;
        QRect Panel;
    } cases[] = { { { 100, 30 }, { 700 - 102 - 8, 28, 102, 32 } }, { { 200, 60 }, { 700 - 170 - 8, 20, 170, 48 } } };
    for (const auto& c : cases) {
        // Nothing answers on port 1, so the picture must come from the file already in Sup. A
        // 200x60 picture is held to the 170x48 panel.
        StoreList("v1|3", 0, "*\r\n2\r\np.bmp|http://127.0.0.1:1/p.bmp\r\n");
        WriteFile(SupFile("p.bmp"), Picture(c.Picture.width(), c.Picture.height(), Qt::green));
        TAdBanner& banner = MakeBanner();
        banner.TimerADShowTimer();
        ShowDecodedPictures();
        EXPECT_FALSE(PanelAD->isHidden());
        EXPECT_EQ(PanelAD->geometry(), c.Panel);
        // The picture fills the panel inside a one-pixel frame, which is why pixel 0,0 is not
        // green.
        EXPECT_EQ(ImageAD->geometry(), QRect(1, 1, c.Panel.width() - 2, c.Panel.height() - 2));
        const QImage shown = PanelAD->grab().toImage();
        EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::green));
        EXPECT_EQ(shown.pixelColor(c.Panel.width() - 2, c.Panel.height() - 2), QColor(Qt::green));
        EXPECT_NE(shown.pixelColor(0, 0), QColor(Qt::green)); // the frame
    }
}

TEST_F(AdBannerTest, SingleEntryRotatesOntoItselfWithoutReloading)
{
    StoreList("v1|3", 0, "*\r\n2\r\np.bmp|http://127.0.0.1:1/p.bmp\r\nhint\r\nhttp://a.test/p\r\n");
    WriteFile(SupFile("p.bmp"), Picture(100, 30, Qt::green));
    TAdBanner& banner = MakeBanner();
    banner.TimerADShowTimer();
    ShowDecodedPictures();
    ASSERT_EQ(PanelAD->width(), 102);
    // A reload would pick up the changed file and resize the panel.
    WriteFile(SupFile("p.bmp"), Picture(50, 20, Qt::blue));
    for (int step = 0; step < 3; ++step) {
        banner.TimerADTimer();
        ShowDecodedPictures();
        EXPECT_EQ(banner.AdIndex(), 0);
        EXPECT_EQ(PanelAD->width(), 102);
    }
}

TEST_F(AdBannerTest, RotationShowsEachEntryInTurnAndWraps)
{
    // Index 1 is the kind-7 record. The index moves onto it while the link label keeps showing
    // First; index 2 shows Third on the plain label, and the next step wraps to 0.
    StoreList("v1|3", 0, "*\r\n1\r\nFirst\r\n*\r\n7\r\nNever\r\n*\r\n3\r\nThird\r\n");
    TAdBanner& banner = MakeBanner();
    banner.TimerADShowTimer();
    EXPECT_EQ(RzURLLabelAD->text(), QStringLiteral("First"));
    const struct {
        int Index;
        bool LinkLabel;
        const char* Text;
    } steps[] = { { 1, true, "First" }, { 2, false, "Third" }, { 0, true, "First" } };
    for (const auto& s : steps) {
        banner.TimerADTimer();
        EXPECT_EQ(banner.AdIndex(), s.Index);
        QLabel* shown = s.LinkLabel ? RzURLLabelAD : LabelAD;
        QLabel* hidden = s.LinkLabel ? LabelAD : RzURLLabelAD;
        EXPECT_FALSE(shown->isHidden()) << s.Index;
        EXPECT_TRUE(hidden->isHidden()) << s.Index;
        EXPECT_EQ(shown->text(), QLatin1String(s.Text));
        EXPECT_EQ(shown->x() + shown->width(), 700 - 8);
    }
}

TEST_F(AdBannerTest, PictureRecordWithoutBarNeverShows)
{
    // A space where the "|" belongs leaves no file name. The entry never shows, its URL is never
    // requested, and Ad.his stays the only file.
    StoreList("v1|3", 0, "*\r\n2\r\np.bmp " + Server.Url(QStringLiteral("/p.bmp")).toLatin1() + "\r\n");
    Server.Serve(QStringLiteral("/p.bmp"), Picture(10, 10, Qt::red));
    TAdBanner& banner = MakeBanner();
    banner.TimerADShowTimer();
    for (int step = 0; step < 3; ++step)
        banner.TimerADTimer();
    ASSERT_TRUE(WaitForDownloads());
    EXPECT_TRUE(PanelAD->isHidden());
    EXPECT_EQ(Server.Requests(QStringLiteral("/p.bmp")), 0);
    EXPECT_EQ(QDir(Sup).entryList(QDir::Files), QStringList { QStringLiteral("Ad.his") });
}

TEST_F(AdBannerTest, PicFileOutsideSupIsNeverWritten)
{
    // Parent steps with either slash, an absolute path and a subfolder are all refused. ShowAd(0)
    // returns false, no request is made and nothing is written beside Sup.
    for (const char* name : { "../x.bmp", "..\\x.bmp", "/tmp/x.bmp", "sub/x.bmp" }) {
        StoreList("v1|3", 0,
            "*\r\n2\r\n" + QByteArray(name) + "|" + Server.Url(QStringLiteral("/x.bmp")).toLatin1() + "\r\n");
        Server.Serve(QStringLiteral("/x.bmp"), Picture(10, 10, Qt::red));
        TAdBanner& banner = MakeBanner();
        banner.TimerADShowTimer();
        EXPECT_FALSE(banner.ShowAd(0)) << name;
        ASSERT_TRUE(WaitForDownloads());
        EXPECT_EQ(Server.Requests(QStringLiteral("/x.bmp")), 0) << name;
        EXPECT_FALSE(QFile::exists(FRoot.filePath(QStringLiteral("x.bmp")))) << name;
        EXPECT_TRUE(PanelAD->isHidden());
    }
}

TEST_F(AdBannerTest, LinkThatIsNotWebOpensNothing)
{
    const struct {
        QByteArray Link;
        bool Opens;
    } cases[]
        = { { "file:///bin/sh", false }, { "", false }, { "javascript:x()", false }, { "https://a.test/", true } };
    for (const auto& c : cases) {
        // The same link rides on a kind-1, a kind-3 and a kind-2 record. The test clicks the plain
        // label, then the picture, then shows entry 0 again and clicks the link label. Only the
        // https link is passed on: opened twice and offered once.
        StoreList("v1|3", 0,
            "*\r\n1\r\nLink\r\n\r\n" + c.Link + "\r\n*\r\n3\r\nPlain\r\n\r\n" + c.Link + "\r\n*\r\n2\r\np.bmp|"
                + "http://127.0.0.1:1/p.bmp\r\n\r\n" + c.Link + "\r\n");
        WriteFile(SupFile("p.bmp"), Picture(10, 10, Qt::green));
        Opened.clear();
        Offered.clear();
        TAdBanner& banner = MakeBanner();
        banner.TimerADShowTimer();
        ShowDecodedPictures();
        banner.TimerADTimer(); // on to the plain label
        QTest::mouseClick(LabelAD, Qt::LeftButton);
        QTest::mouseClick(ImageAD, Qt::LeftButton);
        banner.ShowAd(0);
        QTest::mouseClick(RzURLLabelAD, Qt::LeftButton);
        const QStringList expected
            = c.Opens ? QStringList { QString::fromLatin1(c.Link), QString::fromLatin1(c.Link) } : QStringList();
        EXPECT_EQ(Opened, expected) << c.Link.constData();
        EXPECT_EQ(Offered, c.Opens ? QStringList { QString::fromLatin1(c.Link) } : QStringList()) << c.Link.constData();
    }
}

TEST_F(AdBannerTest, FailedDownloadLeavesNoFile)
{
    // A 300 ms time-out must end both a stall and a 10 MiB flood within 3 seconds, with no file
    // written. A failed list leaves Sup without files, and a failed picture leaves only Ad.his.
    TDownloadLimits limits;
    limits.TimeoutMs = 300;
    const QString pic = QStringLiteral("/p.bmp");
    const struct {
        const char* What;
        bool List; // the list fails, else the picture
        bool Stall; // else a flood of 10 MiB
    } cases[] = { { "list stalls", true, true }, { "list floods", true, false }, { "picture stalls", false, true },
        { "picture floods", false, false } };
    for (const auto& c : cases) {
        // Each pass starts with no Sup folder. In the picture cases the list is five days old, so
        // the list is fetched too.
        QDir(Sup).removeRecursively();
        if (c.List) {
            c.Stall ? Server.Stall(ListPath) : Server.Flood(ListPath, 10 << 20);
        } else {
            StoreList("v1|3", 5, "*\r\n2\r\np.bmp|" + Server.Url(pic).toLatin1() + "\r\n");
            Server.Serve(ListPath, "v1|3\r\n$\r\n");
            c.Stall ? Server.Stall(pic) : Server.Flood(pic, 10 << 20);
        }
        TAdBanner& banner = MakeBanner(limits);
        QElapsedTimer clock;
        clock.start();
        banner.TimerADShowTimer();
        if (c.Stall) // the step returned while the server still keeps silent: nothing waited on it
            EXPECT_GE(banner.RunningDownloads(), 1) << c.What;
        ASSERT_TRUE(WaitForDownloads()) << c.What;
        EXPECT_LT(clock.elapsed(), 3000) << c.What;
        const QStringList expected = c.List ? QStringList() : QStringList { QStringLiteral("Ad.his") };
        EXPECT_EQ(QDir(Sup).entryList(QDir::Files | QDir::Hidden), expected) << c.What;
        EXPECT_TRUE(PanelAD->isHidden()) << c.What;
    }
}

TEST_F(AdBannerTest, PictureDownloadIsNotStartedTwiceForOneEntry)
{
    const QString pic = QStringLiteral("/p.bmp");
    StoreList("v1|3", 0, "*\r\n2\r\np.bmp|" + Server.Url(pic).toLatin1() + "\r\n");
    Server.Stall(pic);
    TAdBanner& banner = MakeBanner();
    banner.TimerADShowTimer();
    // One entry keeps one download: further rotation steps while the picture stalls make no second
    // request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Requests(pic) == 1; }, 5000));
    banner.TimerADTimer();
    banner.TimerADTimer();
    QTest::qWait(100);
    EXPECT_EQ(Server.Requests(pic), 1);
    EXPECT_EQ(banner.RunningDownloads(), 1);
}

TEST_F(AdBannerTest, ClosingDuringAStalledDownloadEndsAtOnce)
{
    const QString pic = QStringLiteral("/p.bmp");
    StoreList("v1|3", 5, "*\r\n2\r\np.bmp|" + Server.Url(pic).toLatin1() + "\r\n");
    Server.Stall(ListPath);
    Server.Stall(pic);
    TAdBanner& banner = MakeBanner(); // the full time-out of 15 s
    banner.TimerADShowTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Server.Requests(pic) == 1 && Server.Requests(ListPath) == 1; }, 5000));
    ASSERT_EQ(banner.RunningDownloads(), 2);

    QElapsedTimer clock;
    clock.start();
    // Destroying the banner with both downloads stalled returns within a second and leaves no
    // partial picture in Sup.
    FBanner.reset();
    EXPECT_LT(clock.elapsed(), 1000);
    QTest::qWait(50);
    EXPECT_FALSE(QFile::exists(SupFile("p.bmp")));
}

TEST_F(AdBannerTest, ControlsKeepTheirDistanceFromTheRightEnd)
{
    StoreList("v1|3", 0, "*\r\n1\r\nText\r\n");
    TAdBanner& banner = MakeBanner();
    banner.TimerADShowTimer();
    // After a resize, both controls move to keep their 8-pixel distance from the new right edge.
    FTop.resize(900, 68);
    EXPECT_EQ(RzURLLabelAD->x() + RzURLLabelAD->width(), 900 - 8);
    EXPECT_EQ(PanelAD->x() + PanelAD->width(), 900 - 8);
}

// A picture of 4096 x 4096 pixels used to stall the window for most of a
// second, and a JPEG of a thousand scans for minutes: pictures are decoded
// off the window's thread, and the scan bomb never at all.
TEST_F(AdBannerTest, PicturesAreDecodedOffTheWindowThread)
{
    // A green square of the largest allowed side, saved as a JPEG in Sup so it shows without a
    // download.
    QImage large(MaxAdPictureSide, MaxAdPictureSide, QImage::Format_RGB32);
    large.fill(Qt::green);
    ASSERT_TRUE(QDir().mkpath(Sup));
    ASSERT_TRUE(large.save(SupFile("large.jpg"), "jpeg"));
    StoreList("v1|3", 0, "*\r\n2\r\nlarge.jpg|http://127.0.0.1:1/large.jpg\r\n");
    TAdBanner& banner = MakeBanner();

    banner.TimerADShowTimer();
    // Back before the picture could be shown: only a queued report shows it.
    EXPECT_TRUE(PanelAD->isHidden());
    EXPECT_EQ(banner.RunningDownloads(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !PanelAD->isHidden(); }, 10000));
    // The panel is held to 170x48, and the pixmap it receives is only the 168x46 inside the frame.
    EXPECT_EQ(PanelAD->size(), QSize(170, 48));
    // Only the part on show reached the window.
    EXPECT_EQ(ImageAD->pixmap().size(), QSize(168, 46));
    const QColor shown = PanelAD->grab().toImage().pixelColor(80, 20);
    EXPECT_TRUE(shown.green() > 200 && shown.red() < 60) << shown.name().toStdString();
}

TEST_F(AdBannerTest, ScanBombIsNeverShown)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(image));
    // FF DA starts a JPEG scan and FF D9 ends the image. The last scan is repeated a thousand
    // times before the end marker, and the banner must never show the result.
    const qsizetype lastScan = jpeg.lastIndexOf("\xFF\xDA");
    const qsizetype end = jpeg.lastIndexOf("\xFF\xD9");
    const QByteArray bomb = jpeg.left(end) + jpeg.mid(lastScan, end - lastScan).repeated(1000) + jpeg.mid(end);
    StoreList("v1|3", 0, "*\r\n2\r\nbomb.jpg|http://127.0.0.1:1/bomb.jpg\r\n");
    WriteFile(SupFile("bomb.jpg"), bomb);
    TAdBanner& banner = MakeBanner();

    banner.TimerADShowTimer();
    ASSERT_TRUE(WaitForDownloads());
    QTest::qWait(50); // a report would be queued by now
    EXPECT_TRUE(PanelAD->isHidden());
}
