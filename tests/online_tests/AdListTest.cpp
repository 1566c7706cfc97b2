/*
 * Exercises the ad-list functions from online/AdList.h and ClearFolderFiles through their results
 * only. Served bytes go through PrepareServedList, which checks the list's shape, compares its
 * version with the stored one and rewrites the header with a stored time. ParseAdHeader,
 * ParseAdList and IsAdListDue then read that stored copy back. A fixed English locale and a fixed
 * Now keep every formatted time, and so every expected byte string, the same from run to run. The
 * remaining tests check the guards on picture names, link addresses and panel geometry, and that
 * clearing a folder removes only its files.
 */
#include "online/AdList.h"
#include "common/Gbk.h"
#include "online/ClearFolderFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Expected stored bytes are built with FormatStoredTime from these two values, so the tests can
// compare them exactly with what the code stores.
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QDateTime Now(QDate(2024, 5, 17), QTime(14, 30));

// Lets the case tables write expected lines inline; an empty initializer gives an empty list.
QList<QByteArray> Lines(std::initializer_list<const char*> lines)
{
    QList<QByteArray> list;
    for (const char* line : lines)
        list.append(line);
    return list;
}

} // namespace

// CR LF, a lone CR and a lone LF each end a line, and a trailing end adds no empty line. "\n\r"
// counts as two ends, so "a\n\rb" gives "a", "" and "b". Empty input gives no lines, while a lone
// "\r" gives one empty line.
TEST(AdList, SplitAdLinesEndsLinesAtCrLfOrCrLf)
{
    const struct {
        const char* Bytes;
        QList<QByteArray> Expected;
    } cases[] = {
        { "a\r\nb\rc\nd", Lines({ "a", "b", "c", "d" }) },
        { "a\r\n", Lines({ "a" }) },
        { "a\r\n\r\n", Lines({ "a", "" }) },
        { "a\n\rb", Lines({ "a", "", "b" }) },
        { "", {} },
        { "\r", Lines({ "" }) },
        { " * ", Lines({ " * " }) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitAdLines(c.Bytes), c.Expected) << c.Bytes;
}

// The header and any text before the first "*" line are skipped, and each "*" starts a record
// whose next line is its kind. Kind 1 and kind 3 take text, hint and address, while kind 2 takes a
// "name|address" picture line, a hint and a link and ignores extra lines. The picture address
// keeps everything after the first bar, including a later "|2". A kind that is not a number gives
// 0 and reads no fields, and an unknown kind 9 drops its first line but keeps the hint. An empty
// record stays all zeros, and a cut record keeps only its kind.
TEST(AdList, ParseAdListReadsRecordsByTheirKind)
{
    const QByteArray stored = "v1|3|5/17/2024 2:30 PM\r\n"
                              "ignored before the first star\r\n"
                              "*\r\n1\r\nLink text\r\nlink hint\r\nhttp://a.test/1\r\n"
                              "*\r\n2\r\npic.gif|http://a.test/p.gif?x=1|2\r\npic hint\r\nhttp://a.test/2\r\nextra\r\n"
                              "*\r\n3\r\nPlain\r\n\r\nhttp://a.test/3\r\n"
                              "*\r\n2\r\nno bar here\r\nh\r\nl\r\n"
                              "*\r\n2\r\n../up.gif|http://a.test/u.gif\r\nh\r\nl\r\n"
                              "*\r\nseven\r\ntext of no kind\r\n"
                              "*\r\n9\r\nnot for kind 9\r\nh9\r\n"
                              "*\r\n"
                              "*\r\n1\r\n";
    // A kind 2 line with no bar leaves both picture fields empty but still reads its hint and
    // link.
    const QList<TADRec> expected = {
        { 1, "Link text", "", "", "link hint", "http://a.test/1" },
        { 2, "", "pic.gif", "http://a.test/p.gif?x=1|2", "pic hint", "http://a.test/2" },
        { 3, "Plain", "", "", "", "http://a.test/3" },
        { 2, "", "", "", "h", "l" },
        { 2, "", "", "", "h", "l" }, // a name outside "Sup" is dropped with its address
        { 0, "", "", "", "", "" },
        { 9, "", "", "", "h9", "" },
        { 0, "", "", "", "", "" },
        { 1, "", "", "", "", "" },
    };
    EXPECT_EQ(ParseAdList(stored), expected);
}

// The text line decodes from GBK. A " * " line with spaces does not start a record, because only
// an exact "*" line does, so exactly one record results. Input with no star line, or empty input,
// yields no records.
TEST(AdList, ParseAdListDecodesGbkAndComparesLinesExactly)
{
    const QByteArray stored = "v|1|\n * \n*\n3\n" + ToGbk(u"免费阅读") + "\nhint\n";
    const QList<TADRec> list = ParseAdList(stored);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].Text, QStringLiteral("免费阅读"));
    EXPECT_TRUE(ParseAdList("header only").isEmpty());
    EXPECT_TRUE(ParseAdList("").isEmpty());
}

// The current stored version is "v1". A list is stored only with a barred header, at least one
// record and a closing "$" line. The stored copy has the header rewritten as version|days|time in
// GBK, CR LF line ends and no "$" line, and any empty time field in the served header is replaced.
// A missing "$", a "$" right after the header, a header with no bar and empty input each give
// NotAList with no bytes. A served "v1" gives SameVersion.
TEST(AdList, PrepareServedListStoresHeaderWithTheTimeAndDropsTheEndMark)
{
    const QString time = FormatStoredTime(Now, English);
    const struct {
        const char* Served;
        TServedList::TStatus Status;
        QByteArray Stored;
    } cases[] = {
        { "v2|3\r\n*\r\n1\r\nA\r\n$\r\n", TServedList::Store, "v2|3|" + ToGbk(time) + "\r\n*\r\n1\r\nA\r\n" },
        { "v2|3|\n*\n1\nA\n$", TServedList::Store, "v2|3|" + ToGbk(time) + "\r\n*\r\n1\r\nA\r\n" },
        { "v2|3|\r\n$\r\n\r\n", TServedList::NotAList, {} },
        { "v2|3|\r\n*\r\n1\r\n", TServedList::NotAList, {} },
        { "v2 3\r\n$\r\n", TServedList::NotAList, {} },
        { "", TServedList::NotAList, {} },
        { "v1|3|\r\n*\r\n1\r\nA\r\n$\r\n", TServedList::SameVersion, {} },
    };
    for (const auto& c : cases) {
        const TServedList list = PrepareServedList(c.Served, QStringLiteral("v1"), Now, English);
        EXPECT_EQ(list.Status, c.Status) << c.Served;
        EXPECT_EQ(list.Stored, c.Stored) << c.Served;
    }
}

// The bar inside the two-byte character must not split the version, so the version keeps both
// characters. Days reads as 0, and the time and the record both read back from the stored bytes.
// An empty current version never matches, so the list is stored.
TEST(AdList, VersionEndingInGbkTrailByteOfBarIsNotCut)
{
    // "亅" is 0x81 0x7C in GBK: its second byte looks like "|".
    const QByteArray served = ToGbk(u"版亅|0") + "\r\n*\r\n3\r\n" + ToGbk(u"文字") + "\r\n$\r\n";
    const TServedList list = PrepareServedList(served, QString(), Now, English);
    ASSERT_EQ(list.Status, TServedList::Store);
    EXPECT_EQ(list.Version, QStringLiteral("版亅"));
    const TAdHeader header = ParseAdHeader(list.Stored, English);
    EXPECT_EQ(header.Version, QStringLiteral("版亅"));
    EXPECT_EQ(header.Days, 0);
    EXPECT_EQ(header.StoredAt, Now);
    EXPECT_EQ(ParseAdList(list.Stored).value(0).Text, QStringLiteral("文字"));
}

// The stray byte is left out of the version, which reads back as "v2", and StoredAt still equals
// Now.
TEST(AdList, ServedHeaderEndingInALoneLeadByteKeepsItsStoredTime)
{
    // The lead byte used to pair with the "|" added after it, so the time was
    // never read back and the list was fetched again at every start.
    const QByteArray served = "v2|3\x8D\r\n*\r\n1\r\nA\r\n$\r\n";
    const TServedList list = PrepareServedList(served, QStringLiteral("v1"), Now, English);
    ASSERT_EQ(list.Status, TServedList::Store);
    const TAdHeader header = ParseAdHeader(list.Stored, English);
    EXPECT_EQ(header.Version, QStringLiteral("v2"));
    EXPECT_EQ(header.StoredAt, Now);
    EXPECT_EQ(ParseAdList(list.Stored).value(0).Text, QStringLiteral("A"));
}

// In every locale the formatted time must survive the GBK round trip and parse back to exactly
// Now. The format must also hold "yyyy", so the year is written in full.
TEST(AdList, StoredTimeReadsBackInTheUsersFormat)
{
    const QLocale locales[] = { English, QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::German),
        QLocale(QLocale::English, QLocale::UnitedKingdom) };
    for (const QLocale& locale : locales) {
        // The header is stored in GBK, so the text must survive that too.
        const QString text = FromGbk(ToGbk(FormatStoredTime(Now, locale)));
        EXPECT_EQ(ParseStoredTime(text, locale), Now) << text.toStdString();
        EXPECT_TRUE(StoredTimeFormat(locale).contains(QLatin1String("yyyy"))) << text.toStdString();
    }
}

// A list is due once the whole days between the stored time and Now, counted either way, reach
// Days. For Days 3, 3*86400-60 seconds is only 2 whole days and not due, while exactly 3 days, in
// the past or the future, is due. Days of 0 or below are due at once, a non-number Days counts as
// 3, and a header with no version is always due.
TEST(AdList, DueRuleCountsWholeDaysEitherWay)
{
    const struct {
        const char* Header;
        qint64 StoredSecondsAgo;
        bool Due;
    } cases[] = {
        { "v1|3|", 2 * 86400, false }, { "v1|3|", 3 * 86400 - 60, false }, { "v1|3|", 3 * 86400, true },
        { "v1|3|", 10 * 86400, true }, { "v1|3|", -2 * 86400, false }, { "v1|3|", -3 * 86400, true },
        { "v1|0|", 0, true }, { "v1|-1|", 0, true }, { "v1|x|", 2 * 86400, false }, // not a number: 3 days
        { "v1|x|", 3 * 86400, true }, { "|3|", 0, true }, // no version
    };
    for (const auto& c : cases) {
        // The header's third field is the time of Now shifted back by the case's offset, so a
        // negative offset puts it in the future.
        const QByteArray stored = c.Header + ToGbk(FormatStoredTime(Now.addSecs(-c.StoredSecondsAgo), English));
        EXPECT_EQ(IsAdListDue(ParseAdHeader(stored, English), Now), c.Due) << stored.constData();
    }
    // With no bar, no time field, an unreadable time or a time field holding only a line end, the
    // header gives no stored time, and such a list is always due.
    const char* withoutTime[] = { "", "v1", "v1|3", "v1|3|yesterday", "v1|3|\r\n" };
    for (const char* stored : withoutTime)
        EXPECT_TRUE(IsAdListDue(ParseAdHeader(stored, English), Now)) << stored;
}

// An accepted name is not empty, not "." or "..", and has no slash, backslash, drive colon or
// newline. It must also not be "Ad.his" in any letter case. Leading dots, spaces and upper-case
// extensions are allowed.
TEST(AdList, PicFileMustBeAPlainNameInsideSup)
{
    const struct {
        const char* Name;
        bool Plain;
    } cases[] = {
        { "pic.bmp", true },
        { "a b.JPG", true },
        { "..x.gif", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "../x.bmp", false },
        { "..\\x.bmp", false },
        { "sub/x.bmp", false },
        { "/etc/passwd", false },
        { "C:x.bmp", false },
        { "C:\\x.bmp", false },
        { "Ad.his", false },
        { "AD.HIS", false },
        { "x\nbmp", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainPicFile(QString::fromLatin1(c.Name)), c.Plain) << c.Name;
}

TEST(AdList, OnlyHttpAndHttpsAreWebLinks)
{
    const struct {
        const char* Address;
        bool Web;
    } cases[] = {
        { "http://a.test/x", true },
        { "HTTPS://a.test", true },
        { " http://a.test/ ", true },
        { "file:///bin/sh", false },
        { "javascript:alert(1)", false },
        { "mailto:a@b.test", false },
        { "", false },
        { "   ", false },
        { "http://", false },
        { "ftp://a.test/x", false },
        { "a.test/x", false },
        { "/bin/sh", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWebLink(QString::fromLatin1(c.Address)), c.Web) << c.Address;
}

// In a band 700 wide, the panel is the picture plus 2 on each axis, capped at 170 x 48. It sits 8
// from the right edge, centred on y 44. For example, 100x30 gives 102x32 at y 44-16=28, and 200x60
// is capped to 170x48 at y 20. Each axis is capped on its own, so 169x10 gives 170x12 at y 38 and
// 1x47 gives 3x48.
TEST(AdList, PanelFramesThePictureAndKeepsToTheBand)
{
    const struct {
        QSize Picture;
        QRect Panel;
    } cases[] = {
        { { 100, 30 }, { 700 - 102 - 8, 28, 102, 32 } },
        { { 200, 60 }, { 700 - 170 - 8, 20, 170, 48 } },
        { { 168, 46 }, { 700 - 170 - 8, 20, 170, 48 } },
        { { 169, 10 }, { 700 - 170 - 8, 38, 170, 12 } },
        { { 1, 47 }, { 700 - 3 - 8, 20, 3, 48 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdPanelRect(c.Picture, 700), c.Panel) << c.Picture.width() << "x" << c.Picture.height();
}

// The Sup folder gets plain, hidden and read-only files, a link to a file outside it, a dangling
// link and a subfolder holding a file. Afterwards only "sub" may remain. The subfolder's file and
// the outside link target must still exist.
TEST(ClearFolderFiles, DeletesEveryFileButLeavesSubFoldersAndLinkTargets)
{
    QTemporaryDir root;
    QDir dir(root.path());
    dir.mkpath(QStringLiteral("Sup/sub"));
    const auto touch = [](const QString& path) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("x");
    };
    const QString sup = root.filePath(QStringLiteral("Sup"));
    for (const char* name : { "Ad.his", "old.bmp", ".hidden", "readonly.txt" })
        touch(sup + QLatin1Char('/') + QLatin1String(name));
    // With only owner read permission, the file cannot be written, yet it must still be removed.
    QFile::setPermissions(sup + QStringLiteral("/readonly.txt"), QFileDevice::ReadOwner);
    touch(sup + QStringLiteral("/sub/kept.bmp"));
    touch(root.filePath(QStringLiteral("outside.txt")));
    QFile::link(root.filePath(QStringLiteral("outside.txt")), sup + QStringLiteral("/link.txt"));
    // gone.txt is never created, so this link has no target, and it must be deleted all the same.
    QFile::link(root.filePath(QStringLiteral("gone.txt")), sup + QStringLiteral("/dangling.txt"));

    ClearFolderFiles(sup);

    EXPECT_EQ(QDir(sup).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("sub") });
    EXPECT_TRUE(QFile::exists(sup + QStringLiteral("/sub/kept.bmp")));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("outside.txt"))));
}
