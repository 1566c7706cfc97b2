/*
 * Tests the library's file helpers: sizes formatted as locale-grouped kilobytes, visible .txt
 * files collected from a folder or a drop in natural order, sizes and properties read without
 * blocking on pipes, and the open-with program saved and resolved. The FolderFiles fixture builds
 * every tree inside its own temporary directory through Write and Folder, and Paths reduces listed
 * files to their paths for comparison. LocaleScope sets the default locale for the tests that
 * format sizes, since the grouping separator comes from it. NaturalOrders holds name lists already
 * in the expected order, and the comparator tests check every pair of them in both directions
 * under three locales.
 */
#include "app/library/FolderFiles.h"
#include "app/library/FileProperties.h"
#include "app/library/OpenWithStore.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace
{

// Listed paths come back with native separators, so expected paths are built with
// toNativeSeparators and Sep.
const QString Sep = QDir::separator();

// Sets the default locale for one test and puts the previous one back.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(FPrevious); }

private:
    // Members are constructed before the constructor body runs, so this captures the default
    // locale in force before setDefault replaces it.
    QLocale FPrevious;
};

class FolderFiles : public testing::Test
{
protected:
    // Parent folders are created first; the file holds bytes copies of 'x', so its size equals
    // bytes, and it is closed when file leaves scope on return.
    QString Write(const QString& name, qint64 bytes = 1)
    {
        const QString path = FDir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write(QByteArray(bytes, 'x'));
        return path;
    }
    QString Folder(const QString& name)
    {
        const QString path = FDir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    // Comparing plain path lists makes gtest print readable names when an order is wrong.
    static QStringList Paths(const std::vector<TListedFile>& files)
    {
        QStringList paths;
        for (const TListedFile& file : files)
            paths << file.Path;
        return paths;
    }

    // QTemporaryDir removes the directory and everything in it when the fixture is destroyed.
    QTemporaryDir FDir;
};

} // namespace

// Sizes are divided by 1024 and rounded half away from zero, so 1535 gives 1.499 and 1KB while
// 1536 gives 1.5 and 2KB; any size from 1 up still shows at least 1KB, and unknown or negative
// sizes give an empty text.
TEST(FormatFileSize, KilobytesRoundedHalfAwayFromZeroWithSeparators)
{
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        qint64 Size;
        const char* Text;
    } cases[] = { { 0, "0KB" }, { 1, "1KB" }, { 1024, "1KB" }, { 1025, "1KB" }, { 1535, "1KB" }, { 1536, "2KB" },
        { 2047, "2KB" }, { 1048576, "1,024KB" }, { 1048575, "1,024KB" }, { 5368709120LL, "5,242,880KB" },
        { UnknownFileSize, "" }, { -5, "" } };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.Size), QString::fromLatin1(c.Text)) << c.Size;
}

TEST(FormatFileSize, ThousandsSeparatorIsTheLocales)
{
    const LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // German groups thousands with '.', so the same 1048576 bytes read 1.024KB.
    EXPECT_EQ(FormatFileSize(1048576), QStringLiteral("1.024KB"));
}

TEST_F(FolderFiles, FolderListsOnlyVisibleTextFiles)
{
    const QString folder = Folder(QStringLiteral("shelf"));
    // The empty b.txt is still listed, so a size of zero does not exclude a file.
    Write(QStringLiteral("shelf/b.txt"), 0);
    Write(QStringLiteral("shelf/A.TXT"), 1536);
    // The test files around it are each refused for one reason: a leading dot, the wrong
    // extension, .txt not at the end, a folder named like a book, and a file in a subfolder, since
    // listing does not recurse.
    Write(QStringLiteral("shelf/.hidden.txt"));
    Write(QStringLiteral("shelf/notes.doc"));
    Write(QStringLiteral("shelf/old.txt.bak"));
    Folder(QStringLiteral("shelf/sub.txt"));
    Write(QStringLiteral("shelf/sub.txt/inner.txt"));
#ifndef _WIN32
    // A pipe would block the reader that opens it.
    ASSERT_EQ(mkfifo(QFile::encodeName(FDir.filePath(QStringLiteral("shelf/pipe.txt"))).constData(), 0600), 0);
#endif

    const std::vector<TListedFile> files = CollectFolderFiles(folder);
    const QString prefix = QDir::toNativeSeparators(folder) + Sep;
    // The uppercase .TXT extension is accepted.
    const QStringList expected { prefix + QStringLiteral("A.TXT"), prefix + QStringLiteral("b.txt") };
    EXPECT_EQ(Paths(files), expected);
    for (const TListedFile& file : files)
        EXPECT_EQ(file.Size, file.Path.endsWith(QStringLiteral("A.TXT")) ? 1536 : 0);

    // A trailing separator does not double.
    EXPECT_EQ(Paths(CollectFolderFiles(folder + Sep)), expected);
}

namespace
{

// Builds numbered names in value order, for example "第", "卷.txt", 3 gives 第1卷.txt, 第2卷.txt,
// 第3卷.txt.
QStringList Volumes(const QString& before, const QString& after, int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << before + QString::number(i) + after;
    return names;
}

// Chapters one to twelve in Chinese numerals, in value order, which is not their order by code
// point.
const QStringList ChineseChapters { QStringLiteral("第一章.txt"), QStringLiteral("第二章.txt"),
    QStringLiteral("第三章.txt"), QStringLiteral("第四章.txt"), QStringLiteral("第五章.txt"),
    QStringLiteral("第六章.txt"), QStringLiteral("第七章.txt"), QStringLiteral("第八章.txt"),
    QStringLiteral("第九章.txt"), QStringLiteral("第十章.txt"), QStringLiteral("第十一章.txt"),
    QStringLiteral("第十二章.txt") };

// Each list is in the order a file manager shows it.
const QList<QStringList> NaturalOrders {
    Volumes(QStringLiteral("第"), QStringLiteral("卷.txt"), 12),
    ChineseChapters,
    { QStringLiteral("1.txt"), QStringLiteral("2.txt"), QStringLiteral("10.txt"), QStringLiteral("book2.txt"),
        QStringLiteral("book10.txt"), QStringLiteral("book10a.txt"), QStringLiteral("book10a2.txt"),
        QStringLiteral("book10a10.txt") },
    // Digits of any width and Chinese numerals share one scale.
    { QStringLiteral("第9章.txt"), QStringLiteral("第十章.txt"), QStringLiteral("第11章.txt"),
        QStringLiteral("第１２章.txt"), QStringLiteral("第二十章.txt"), QStringLiteral("第21章.txt"),
        QStringLiteral("第一百零五章.txt"), QStringLiteral("第120章.txt"), QStringLiteral("第一千章.txt"),
        QStringLiteral("第一万章.txt"), QStringLiteral("第三万二千章.txt"), QStringLiteral("第十万章.txt") },
    // Numerals without units read digit by digit, like years.
    { QStringLiteral("2023年.txt"), QStringLiteral("二〇二四年.txt"), QStringLiteral("2025年.txt") },
    // Leading zeros do not change a value; a longer name after its prefix.
    { QStringLiteral("卷007.txt"), QStringLiteral("卷8.txt"), QStringLiteral("卷8 番外.txt"),
        QStringLiteral("卷９.txt"), QStringLiteral("卷10.txt") },
    // A number comes before any other text.
    { QStringLiteral("3 楔子.txt"), QStringLiteral("第1卷.txt"), QStringLiteral("终章.txt") },
};

} // namespace

TEST(NaturalCompare, NamesListInTheOrderAFileManagerShows)
{
    // The C locale is included, so the order of numbers must not come from the locale's collation.
    for (const QLocale& locale :
        { QLocale::c(), QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::English, QLocale::UnitedStates) }) {
        const QCollator collator(locale);
        for (const QStringList& names : NaturalOrders)
            for (qsizetype i = 0; i < names.size(); ++i) {
                // A name compares equal to itself.
                EXPECT_EQ(NaturalCompare(names[i], names[i], collator), 0) << qPrintable(names[i]);
                for (qsizetype j = i + 1; j < names.size(); ++j) {
                    // Checking every pair with i before j in both directions requires the
                    // comparator to be antisymmetric and consistent with the whole list order.
                    EXPECT_LT(NaturalCompare(names[i], names[j], collator), 0)
                        << qPrintable(names[i] + u' ' + names[j] + u' ' + locale.name());
                    EXPECT_GT(NaturalCompare(names[j], names[i], collator), 0)
                        << qPrintable(names[j] + u' ' + names[i] + u' ' + locale.name());
                }
            }
    }
}

// Names of the same value spelled in different digits or numerals must still compare unequal and
// antisymmetric, so sorting them gives one fixed order.
TEST(NaturalCompare, SameValueSpelledDifferentlyStillHasAnOrder)
{
    const QCollator collator(QLocale::c());
    const QStringList names { QStringLiteral("第1卷.txt"), QStringLiteral("第01卷.txt"), QStringLiteral("第一卷.txt"),
        QStringLiteral("第１卷.txt") };
    for (const QString& a : names)
        for (const QString& b : names) {
            if (a == b)
                continue;
            const int ab = NaturalCompare(a, b, collator);
            EXPECT_NE(ab, 0) << qPrintable(a + u' ' + b);
            EXPECT_EQ(ab, -NaturalCompare(b, a, collator)) << qPrintable(a + u' ' + b);
        }
}

TEST(NaturalCompare, TextBesideTheNumbersFollowsTheLocalesCollation)
{
    // 白 (bai) before 张 (zhang) in pinyin, though 张 has the lower code point.
    const QString bai = QStringLiteral("第2卷 白.txt");
    const QString zhang = QStringLiteral("第2卷 张.txt");
    EXPECT_LT(NaturalCompare(bai, zhang, QCollator(QLocale(QLocale::Chinese, QLocale::China))), 0);
    // With the C locale the text falls back to code point order, which puts 张 first.
    EXPECT_GT(NaturalCompare(bai, zhang, QCollator(QLocale::c())), 0);
}

TEST_F(FolderFiles, FolderOpensInNaturalOrderNotRawDirectoryOrder)
{
    for (const QStringList& names : { Volumes(QStringLiteral("第"), QStringLiteral("卷.txt"), 12), ChineseChapters }) {
        QTemporaryDir dir;
        // Created out of order, so neither creation order nor name order by code point matches.
        for (const int i : { 6, 12, 7, 8, 1, 10, 3, 11, 2, 9, 5, 4 }) {
            QFile file(QDir(dir.path()).filePath(names[i - 1]));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QStringList expected;
        for (const QString& name : names)
            expected << QDir::toNativeSeparators(dir.path()) + Sep + name;
        // Both lists come back in value order, with the folder path in native form.
        EXPECT_EQ(Paths(CollectFolderFiles(dir.path())), expected);
    }
}

TEST_F(FolderFiles, EmptyMissingOrNoTextFolderListsNothing)
{
    Write(QStringLiteral("docs/a.doc"));
    // An empty path, a missing folder, an empty folder and a folder holding only a .doc file all
    // give an empty list.
    EXPECT_TRUE(CollectFolderFiles(QString()).empty());
    EXPECT_TRUE(CollectFolderFiles(FDir.filePath(QStringLiteral("gone"))).empty());
    EXPECT_TRUE(CollectFolderFiles(Folder(QStringLiteral("empty"))).empty());
    EXPECT_TRUE(CollectFolderFiles(FDir.filePath(QStringLiteral("docs"))).empty());
}

TEST_F(FolderFiles, DropListsFilesFirstThenEachFoldersFiles)
{
    const QString upper = Write(QStringLiteral("ONE.TXT"), 3000);
    const QString hidden = Write(QStringLiteral(".two.txt"));
    const QString doc = Write(QStringLiteral("three.doc"));
    const QString shelf = Folder(QStringLiteral("shelf"));
    const QString shelved = Write(QStringLiteral("shelf/in.txt"));
    const QString empty = Folder(QStringLiteral("empty"));
    Write(QStringLiteral("empty/readme.md"));

    // The drop mixes a folder, a non-text file, plain files, a missing path, a folder without
    // books and a hidden file.
    const TDropFiles drop
        = CollectDroppedFiles({ shelf, doc, upper, FDir.filePath(QStringLiteral("gone.txt")), empty, hidden });
    // Dropped files come first in drop order, and a hidden file is kept when dropped by name;
    // files found in folders follow with native separators, while dropped paths keep the form they
    // were given.
    EXPECT_EQ(Paths(drop.Files), (QStringList { upper, hidden, QDir::toNativeSeparators(shelved) }));
    EXPECT_EQ(drop.Files[0].Size, 3000);
    // Only folders that contributed at least one file are reported; the empty folder, which holds
    // only readme.md, is left out.
    EXPECT_EQ(drop.FoldersWithFiles, QStringList { shelf });

    const TDropFiles nothing = CollectDroppedFiles({ doc, empty });
    EXPECT_TRUE(nothing.Files.empty());
    EXPECT_TRUE(nothing.FoldersWithFiles.isEmpty());
}

TEST_F(FolderFiles, DroppedFilesKeepTheDropOrderWhileFoldersAreSorted)
{
    const QString second = Write(QStringLiteral("第2卷.txt"));
    const QString first = Write(QStringLiteral("第1卷.txt"));
    const QString tenth = Write(QStringLiteral("b/第10卷.txt"));
    const QString ninth = Write(QStringLiteral("b/第9卷.txt"));
    const QString other = Write(QStringLiteral("a/x.txt"));
    const TDropFiles drop = CollectDroppedFiles(
        { FDir.filePath(QStringLiteral("b")), second, FDir.filePath(QStringLiteral("a")), first });
    // Dropped files keep drop order, second before first, and folders contribute in drop order, b
    // before a, while within b 第9卷 sorts naturally before 第10卷.
    EXPECT_EQ(Paths(drop.Files),
        (QStringList { second, first, QDir::toNativeSeparators(ninth), QDir::toNativeSeparators(tenth),
            QDir::toNativeSeparators(other) }));
}

TEST_F(FolderFiles, DroppedPathsLongerThanTheOldBufferAreTaken)
{
    // Six components of fifty letters each push the full path past 300 characters.
    QString name = QStringLiteral("deep");
    for (int i = 0; i < 6; ++i)
        name += u'/' + QString(50, QChar(u'a' + i));
    const QString path = Write(name + QStringLiteral("/book.txt"), 10);
    ASSERT_GT(path.size(), 300);
    // The folder deep holds only a subfolder and listing does not recurse, so book.txt appears
    // once, from its own entry.
    const TDropFiles drop = CollectDroppedFiles({ path, FDir.filePath(QStringLiteral("deep")) });
    EXPECT_EQ(Paths(drop.Files), QStringList { path });
}

TEST_F(FolderFiles, SizeThatCannotBeReadIsUnknown)
{
    EXPECT_EQ(ReadFileSize(Write(QStringLiteral("a.txt"), 77)), 77);
    // A missing path and a directory both report UnknownFileSize rather than a size.
    EXPECT_EQ(ReadFileSize(FDir.filePath(QStringLiteral("gone.txt"))), UnknownFileSize);
    EXPECT_EQ(ReadFileSize(Folder(QStringLiteral("dir.txt"))), UnknownFileSize);
#ifndef _WIN32
    const QString pipe = FDir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(ReadFileSize(pipe), UnknownFileSize) << "must not block on a pipe";
#endif
}

TEST_F(FolderFiles, PropertiesShowNameFolderSizesAndMode)
{
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString path = Write(QStringLiteral("shelf/book.txt"), 1048576);
    // These permission bits are the ones ModeText shows as rw-r--r--.
    QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const TFileProperties properties = ReadFileProperties(path);
    ASSERT_TRUE(properties.Exists);
    EXPECT_EQ(properties.Name, QStringLiteral("book.txt"));
    // Folder is the native parent path ending in a separator.
    EXPECT_EQ(properties.Folder, QDir::toNativeSeparators(FDir.filePath(QStringLiteral("shelf"))) + Sep);
    EXPECT_EQ(properties.Size, 1048576);
    // 1048576 bytes show as 1,024KB, followed by the exact byte count grouped the same way.
    EXPECT_EQ(properties.SizeText, QStringLiteral("1,024KB (1,048,576 字节)"));
    EXPECT_TRUE(properties.Type.endsWith(QStringLiteral("(.txt)"))) << qPrintable(properties.Type);
    EXPECT_EQ(properties.Modified, QFileInfo(path).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
#ifndef _WIN32
    // The mode letters appear at the end of the permissions text.
    EXPECT_TRUE(properties.Permissions.endsWith(QStringLiteral("(rw-r--r--)"))) << qPrintable(properties.Permissions);
#endif
    // A missing file gives properties with Exists false.
    EXPECT_FALSE(ReadFileProperties(FDir.filePath(QStringLiteral("gone.txt"))).Exists);
}

TEST(ModeText, LettersForEachBit)
{
    // The letters run owner, group, other, each as r, w, x with '-' for a clear bit, so Owner rwx,
    // Group --x and Other -w- give rwx--x-w-.
    EXPECT_EQ(ModeText({}), QStringLiteral("---------"));
    EXPECT_EQ(ModeText(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                  | QFileDevice::WriteOther),
        QStringLiteral("rwx--x-w-"));
}

TEST_F(FolderFiles, ChosenProgramIsKeptForTheNextRun)
{
    const QString store = FDir.filePath(QLatin1String(OpenWithFileName));
    // A store that does not exist yet loads as an empty string.
    EXPECT_EQ(LoadOpenWithProgram(store), QString());
    ASSERT_TRUE(SaveOpenWithProgram(store, QStringLiteral("/opt/阅读器/bin/view")).Ok);
    EXPECT_EQ(LoadOpenWithProgram(store), QStringLiteral("/opt/阅读器/bin/view"));
    // A program path containing a line break is refused, and Ok reports the refusal.
    EXPECT_FALSE(SaveOpenWithProgram(store, QStringLiteral("/a\nb")).Ok);
    EXPECT_EQ(LoadOpenWithProgram(store), QStringLiteral("/opt/阅读器/bin/view")) << "a refused save keeps the old one";
}

#ifndef _WIN32
TEST_F(FolderFiles, OnlyExecutablesAreAcceptedAsPrograms)
{
    const QString script = Write(QStringLiteral("bin/run"));
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString plain = Write(QStringLiteral("bin/plain"));
    // ResolveProgram returns an executable path unchanged and trims surrounding spaces from it.
    EXPECT_EQ(ResolveProgram(script), script);
    EXPECT_EQ(ResolveProgram(QStringLiteral("  ") + script + QStringLiteral(" ")), script);
    // A bare command name is looked up the way QStandardPaths::findExecutable looks it up.
    EXPECT_EQ(ResolveProgram(QStringLiteral("sh")), QStandardPaths::findExecutable(QStringLiteral("sh")));
    EXPECT_FALSE(ResolveProgram(QStringLiteral("sh")).isEmpty());
    for (const QString& refused : { plain, FDir.filePath(QStringLiteral("bin")), FDir.filePath(QStringLiteral("gone")),
             QString(), QStringLiteral("no-such-command-anywhere") })
        EXPECT_EQ(ResolveProgram(refused), QString()) << qPrintable(refused);
}
#endif
