#include "app/library/ChapterChoiceStore.h"
#include "app/library/ChapterListCommand.h"
#include "app/model/TextReader.h"
#include "common/Gbk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using TMode = TChapterBookChoice::TMode;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes the parent folders and reports success only when every byte was written, so callers can
// assert on it.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QString Paragraph
    = QStringLiteral("　　山门外的石阶上落满了松针，少年背着剑一步一步往上走，走到半山腰时回头望了一眼。");

// Five chapters and a line the reader's own rule should find: "卷末".
QString BookText()
{
    QString text;
    for (int n = 1; n <= 5; ++n)
        text += QStringLiteral("第%1章 风雨%1\n").arg(n) + Paragraph + u'\n' + Paragraph + u'\n' + Paragraph + u'\n'
            + QStringLiteral("卷末 %1\n").arg(n);
    return text;
}

class ChapterChoiceStore : public ::testing::Test
{
protected:
    QTemporaryDir FDir;
    const QString FFile = FDir.filePath(QStringLiteral("Data/Chapters.dat"));
    const QString FKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    const QString FOther = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");
    // The book encoded as GBK, as a source text for the scan and match calls.
    const TSourceText FText { ToGbk(BookText()) };
};

} // namespace

TEST_F(ChapterChoiceStore, EveryKindOfChoiceComesBackPerBook)
{
    EXPECT_EQ(ReadChapterChoice(FFile, FKey), TChapterBookChoice()); // no file yet
    // One choice per mode. The rules choice names two rules. The pattern holds a tab, '%', ',' and
    // a backslash, plus hidden rows. Then come no list and the found list with row 0 hidden. Each
    // must come back through the line format unchanged.
    const TChapterBookChoice choices[] = {
        { TMode::Rules, { TChapterRule::Zhang, TChapterRule::Juan }, {}, {} },
        { TMode::Pattern, {}, QStringLiteral("^卷末\t[0-9]+ %,\\s$"), { 4, 9 } },
        { TMode::None, {}, {}, {} },
        { TMode::Auto, {}, {}, { 0 } },
    };
    for (const TChapterBookChoice& choice : choices) {
        ASSERT_TRUE(StoreChapterChoice(FFile, FKey, choice));
        // Another book's line is written after each store, so the read must pick the right line
        // among several.
        ASSERT_TRUE(StoreChapterChoice(FFile, FOther, { TMode::None, {}, {}, {} }));
        EXPECT_EQ(ReadChapterChoice(FFile, FKey), choice);
        // The key matches regardless of case.
        EXPECT_EQ(ReadChapterChoice(FFile, FKey.toLower()), choice);
        EXPECT_EQ(ReadChapterChoice(FFile, FOther).Mode, TMode::None);
    }
    // Back to the list as found: the book's line goes.
    ASSERT_TRUE(StoreChapterChoice(FFile, FKey, {}));
    // Only the other book's line is left: key, mode and two empty fields, ended by CR LF.
    EXPECT_EQ(ReadAll(FFile), FOther.toUtf8() + "\tnone\t\t\r\n");
    // A store with an empty key is refused.
    EXPECT_FALSE(StoreChapterChoice(FFile, QString(), { TMode::None, {}, {}, {} }));
}

TEST_F(ChapterChoiceStore, DamagedLinesReadAsTheDefaultAndAreKept)
{
    // Three lines that cannot be used: an unknown mode, a zhang line with 0 in its third field,
    // and a line without tabs.
    ASSERT_TRUE(
        WriteAll(FFile, FKey.toUtf8() + "\tno-such-rule\t\t\r\n" + FOther.toUtf8() + "\tzhang\t0\t\r\ngarbage\r\n"));
    EXPECT_EQ(ReadChapterChoice(FFile, FKey), TChapterBookChoice());
    EXPECT_EQ(ReadChapterChoice(FFile, FOther), TChapterBookChoice()); // line 0 does not exist
    // Storing FKey replaces its line where it stood and writes the other two back byte for byte.
    ASSERT_TRUE(StoreChapterChoice(FFile, FKey, { TMode::None, {}, {}, {} }));
    EXPECT_EQ(ReadAll(FFile), FKey.toUtf8() + "\tnone\t\t\r\n" + FOther.toUtf8() + "\tzhang\t0\t\r\ngarbage\r\n");
}

TEST_F(ChapterChoiceStore, FailedWriteIsReportedAndTheFileKept)
{
    ASSERT_TRUE(StoreChapterChoice(FFile, FKey, { TMode::None, {}, {}, {} }));
    const QByteArray before = ReadAll(FFile);
    // SetWriteFaultForTesting makes the sync step fail; it is reset at once so later stores write
    // normally.
    SetWriteFaultForTesting(TWriteFault::Sync);
    const TSaveResult result = StoreChapterChoice(FFile, FOther, { TMode::None, {}, {}, {} });
    SetWriteFaultForTesting(TWriteFault::None);
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Error.isEmpty());
    // The failed store leaves the earlier content byte for byte.
    EXPECT_EQ(ReadAll(FFile), before);
}

TEST_F(ChapterChoiceStore, PatternCountsItsLinesAndPreviewsTheFirst)
{
    const TPatternMatches matches = MatchPattern(FText, QStringLiteral("^卷末"), 2);
    EXPECT_TRUE(matches.Valid);
    EXPECT_EQ(matches.Count, 5);
    ASSERT_EQ(matches.Preview.size(), 2u);
    EXPECT_EQ(matches.Preview[0].Line, 4);
    // HeadingTitle gives the text of that source line.
    EXPECT_EQ(HeadingTitle(FText, matches.Preview[0].Line), QStringLiteral("卷末 1"));

    // An unbalanced group makes the pattern invalid, with an error and a count of 0.
    const TPatternMatches broken = MatchPattern(FText, QStringLiteral("第(章"), 2);
    EXPECT_FALSE(broken.Valid);
    EXPECT_FALSE(broken.Error.isEmpty());
    EXPECT_EQ(broken.Count, 0);

    // A cancel flag already set before the call ends the match with Cancelled and a count of 0.
    std::atomic<bool> cancel { true };
    const TPatternMatches cancelled = MatchPattern(FText, QStringLiteral("^卷末"), 2, &cancel);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(cancelled.Count, 0);
}

TEST_F(ChapterChoiceStore, ChoiceDecidesTheListAndHidesRows)
{
    const TChapterScan scan = DetectChapters(FText);
    ASSERT_EQ(scan.Headings.size(), 5u);
    auto lines = [&](const TChapterBookChoice& choice) {
        std::vector<int32_t> found;
        for (const TChapterHeading& h : ChaptersOfChoice(FText, scan, choice))
            found.push_back(h.Line);
        return found;
    };
    // The default choice shows the scan as found. Hidden rows are source lines, so 5 and 15 drop
    // chapters 2 and 4. A pattern replaces the scan with its own matches. A rule with no headings
    // in this book, and None, both give an empty list.
    EXPECT_EQ(lines({}), (std::vector<int32_t> { 0, 5, 10, 15, 20 }));
    EXPECT_EQ(lines({ TMode::Auto, {}, {}, { 5, 15 } }), (std::vector<int32_t> { 0, 10, 20 }));
    EXPECT_EQ(lines({ TMode::Pattern, {}, QStringLiteral("^卷末 [24]"), {} }), (std::vector<int32_t> { 9, 19 }));
    EXPECT_EQ(lines({ TMode::Rules, { TChapterRule::Hui }, {}, {} }), std::vector<int32_t>());
    EXPECT_EQ(lines({ TMode::None, {}, {}, {} }), std::vector<int32_t>());
}

TEST_F(ChapterChoiceStore, ChaptersOfAHiddenVolumeStandOnTheirOwn)
{
    TChapterScan scan;
    // A hand-made scan of three volumes at level 0, each followed on the next line by one chapter
    // at level 1.
    scan.Headings = { { 0, TChapterRule::Juan, 0 }, { 1, TChapterRule::Zhang, 1 }, { 9, TChapterRule::Juan, 0 },
        { 10, TChapterRule::Zhang, 1 }, { 20, TChapterRule::Juan, 0 }, { 21, TChapterRule::Zhang, 1 } };
    std::vector<std::pair<int32_t, int>> shown;
    for (const TChapterHeading& h : ChaptersOfChoice(FText, scan, { TMode::Auto, {}, {}, { 9 } }))
        shown.emplace_back(h.Line, h.Level);
    EXPECT_EQ(shown, (std::vector<std::pair<int32_t, int>> { { 0, 0 }, { 1, 1 }, { 10, 0 }, { 20, 0 }, { 21, 1 } }));
}

TEST_F(ChapterChoiceStore, ListCommandShowsTheKeptChoice)
{
    const QString book = FDir.filePath(QStringLiteral("book.txt"));
    ASSERT_TRUE(WriteAll(book, BookText().toUtf8()));
    // ListChapters takes the book and the folder under which Data/Chapters.dat lies; each row is
    // the source line counted from 1, a tab and the title.
    TListChaptersResult listed = ListChapters(book, FDir.path());
    EXPECT_EQ(listed.ExitCode, 0);
    EXPECT_TRUE(listed.Out.startsWith(QStringLiteral("1\t第1章 风雨1\n6\t第2章 风雨2\n").toUtf8()));

    ASSERT_TRUE(StoreChapterChoice(FFile, FileDigest(book), { TMode::Auto, {}, {}, { 0, 10, 15, 20 } }));
    listed = ListChapters(book, FDir.path());
    EXPECT_EQ(listed.Out, QStringLiteral("6\t第2章 风雨2\n").toUtf8());

    // A missing book gives exit code 2 and an error text.
    const TListChaptersResult missing = ListChapters(FDir.filePath(QStringLiteral("none.txt")), FDir.path());
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_FALSE(missing.Error.isEmpty());
}

// The program itself, with no display and no window: the list on stdout in
// UTF-8, exit 0; a book it cannot read: the reason on stderr, exit 2.
TEST(ListChaptersProgram, PrintsTheListWithoutAWindow)
{
    QTemporaryDir dir;
    // A file name outside ASCII, passed as a program argument.
    const QString book = dir.filePath(QStringLiteral("书.txt"));
    // The byte-order mark FF FE and then the text's UTF-16 code units as held in memory, so the
    // program has to recognise a second encoding.
    ASSERT_TRUE(WriteAll(book,
        QByteArray("\xFF\xFE", 2)
            + QByteArray(reinterpret_cast<const char*>(BookText().utf16()), BookText().size() * 2)));
    QProcess program;
    // With no display variables and a platform name that does not exist, a Qt window could not be
    // opened, so a passing run shows the list option needs none.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
    program.setProcessEnvironment(environment);
    const QString exe = QStringLiteral(QUILL_PROGRAM_DIR "/quillmere");
    program.start(exe, { QString::fromLatin1(ListChaptersOption), book });
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QList<QByteArray> rows = program.readAllStandardOutput().split('\n');
    ASSERT_EQ(rows.size(), 6); // five and the last line end
    EXPECT_EQ(rows[0], QStringLiteral("1\t第1章 风雨1").toUtf8());
    EXPECT_EQ(rows[4], QStringLiteral("21\t第5章 风雨5").toUtf8());

    program.start(exe, { QString::fromLatin1(ListChaptersOption), dir.filePath(QStringLiteral("none.txt")) });
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    // The reason on stderr names the missing file.
    EXPECT_TRUE(program.readAllStandardError().contains("none.txt"));
}
