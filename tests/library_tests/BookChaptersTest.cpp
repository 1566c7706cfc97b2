// The chapter list of an open book with the reader's corrections: what is
// stored comes back when the book opens, each change is stored at once, and a
// book left behind never delivers its list to the next.

#include "app/library/BookChapters.h"
#include "common/Gbk.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using TMode = TChapterBookChoice::TMode;

const QString Paragraph
    = QStringLiteral("　　山门外的石阶上落满了松针，少年背着剑一步一步往上走，走到半山腰时回头望了一眼。");

// Five chapters, each ended by a line "卷末 N" a reader's own rule can find;
// chapter n's heading is on source line 5 × (n - 1).
TSourceTextPtr Book(const QString& name)
{
    QString text;
    for (int n = 1; n <= 5; ++n)
        text += QStringLiteral("第%1章 %2\n").arg(n).arg(name) + Paragraph + u'\n' + Paragraph + u'\n' + Paragraph
            + u'\n' + QStringLiteral("卷末 %1\n").arg(n);
    return std::make_shared<const TSourceText>(ToGbk(text));
}

// Joined into plain text, so a failure prints readable text.
std::string Joined(const QStringList& titles)
{
    return titles.join(u'|').toStdString();
}

std::string Titles(const TBookChapters& chapters)
{
    QStringList titles;
    for (const TChapterHeading& heading : chapters.Headings())
        titles << chapters.Title(heading);
    return Joined(titles);
}

QStringList Captions(const TBookChapters& chapters)
{
    QStringList captions;
    for (const TChapterMenuItem& item : chapters.MenuItems())
        captions << item.Caption;
    return captions;
}

class BookChapters : public ::testing::Test
{
protected:
    // Starts the book and waits for its list.
    void Open(const TSourceTextPtr& text, const QString& key)
    {
        QSignalSpy changed(&FChapters, &TBookChapters::Changed);
        FChapters.Start(text, key, FFile);
        ASSERT_TRUE(QTest::qWaitFor([&] { return FChapters.Ready(); }, 10000));
    }
    int MenuItemOf(TMode mode) const
    {
        for (size_t i = 0; i < FChapters.MenuItems().size(); ++i)
            if (FChapters.MenuItems()[i].Mode == mode)
                return int(i);
        return -1;
    }

    QTemporaryDir FDir;
    const QString FFile = FDir.filePath(QStringLiteral("Data/Chapters.dat"));
    const QString FKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    TBookChapters FChapters;
};

const QStringList Found = { QStringLiteral("第1章 风"), QStringLiteral("第2章 风"), QStringLiteral("第3章 风"),
    QStringLiteral("第4章 风"), QStringLiteral("第5章 风") };
const QStringList Ends = { QStringLiteral("卷末 1"), QStringLiteral("卷末 2"), QStringLiteral("卷末 3"),
    QStringLiteral("卷末 4"), QStringLiteral("卷末 5") };

} // namespace

TEST_F(BookChapters, TheStoredCorrectionDecidesTheListWhenTheBookOpens)
{
    struct TCase {
        const char* Name;
        TChapterBookChoice Stored;
        QStringList Titles;
        QString Checked;
    };
    const TCase cases[] = {
        { "NoneStored", {}, Found, QStringLiteral("自动（第N章）") },
        { "Pattern", { TMode::Pattern, {}, QStringLiteral("^卷末"), {} }, Ends, QStringLiteral("自定义：^卷末（5）") },
        { "NoList", { TMode::None, {}, QStringLiteral("^卷末"), {} }, {}, QStringLiteral("无") },
        { "HiddenRows", { TMode::Auto, {}, {}, { 5, 15 } }, { Found[0], Found[2], Found[4] },
            QStringLiteral("自动（第N章）") },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(StoreChapterChoice(FFile, FKey, c.Stored));
        Open(Book(QStringLiteral("风")), FKey);
        EXPECT_EQ(Titles(FChapters), Joined(c.Titles));
        ASSERT_GE(FChapters.MenuIndex(), 0);
        EXPECT_EQ(Captions(FChapters)[FChapters.MenuIndex()], c.Checked);
        EXPECT_EQ(Captions(FChapters).back(), QStringLiteral("无"));
    }
}

TEST_F(BookChapters, EachCorrectionIsStoredAtOnceAndCanBeTakenBack)
{
    Open(Book(QStringLiteral("风")), FKey);
    QSignalSpy changed(&FChapters, &TBookChapters::Changed);

    ASSERT_TRUE(FChapters.Hide(5));
    EXPECT_EQ(Titles(FChapters), Joined({ Found[0], Found[2], Found[3], Found[4] }));
    EXPECT_EQ(ReadChapterChoice(FFile, FKey).Hidden, std::vector<int32_t> { 5 });

    FChapters.UsePattern(QStringLiteral("^卷末 [135]$"));
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(Titles(FChapters), Joined({ Ends[0], Ends[2], Ends[4] }));
    EXPECT_EQ(ReadChapterChoice(FFile, FKey).Mode, TMode::Pattern);

    // Back to the list found: the pattern stays on offer for later.
    ASSERT_TRUE(FChapters.ChooseMenuItem(0));
    EXPECT_EQ(Titles(FChapters), Joined({ Found[0], Found[2], Found[3], Found[4] }));
    EXPECT_EQ(Captions(FChapters)[MenuItemOf(TMode::Pattern)], QStringLiteral("自定义：^卷末 [135]$（3）"));

    ASSERT_TRUE(FChapters.ShowHidden());
    EXPECT_EQ(Titles(FChapters), Joined(Found));
    ASSERT_TRUE(FChapters.ChooseMenuItem(MenuItemOf(TMode::None)));
    EXPECT_TRUE(FChapters.Headings().empty());

    // All of it is there when the book is opened again.
    TBookChapters reopened;
    reopened.Start(Book(QStringLiteral("风")), FKey, FFile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reopened.Ready(); }, 10000));
    EXPECT_TRUE(reopened.Headings().empty());
    EXPECT_EQ(reopened.BookChoice(), FChapters.BookChoice());
}

TEST_F(BookChapters, AnInvalidPatternChangesNothing)
{
    Open(Book(QStringLiteral("风")), FKey);
    QSignalSpy changed(&FChapters, &TBookChapters::Changed);
    FChapters.UsePattern(QStringLiteral("第(章"));
    EXPECT_FALSE(changed.wait(500));
    EXPECT_EQ(Titles(FChapters), Joined(Found));
    EXPECT_FALSE(QFile::exists(FFile));
}

TEST_F(BookChapters, AFailedStoreIsReportedAndTheListStillFollows)
{
    Open(Book(QStringLiteral("风")), FKey);
    QSignalSpy failed(&FChapters, &TBookChapters::StoreFailed);
    SetWriteFaultForTesting(TWriteFault::Commit);
    const TSaveResult stored = FChapters.Hide(0);
    SetWriteFaultForTesting(TWriteFault::None);
    EXPECT_FALSE(stored);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(Titles(FChapters), Joined(Found.mid(1)));
}

TEST_F(BookChapters, ABookLeftBehindNeverDeliversItsList)
{
    ASSERT_TRUE(StoreChapterChoice(FFile, FKey, { TMode::Pattern, {}, QStringLiteral("^卷末"), {} }));
    const QString otherKey = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");
    FChapters.Start(Book(QStringLiteral("风")), FKey, FFile);
    Open(Book(QStringLiteral("雨")), otherKey);
    EXPECT_EQ(Titles(FChapters).substr(0, std::string("第1章 雨|").size()), "第1章 雨|");
    EXPECT_EQ(FChapters.BookChoice(), TChapterBookChoice());
    // Nothing of the first book arrives later.
    QTest::qWait(200);
    EXPECT_EQ(Titles(FChapters).substr(0, std::string("第1章 雨|").size()), "第1章 雨|");

    // A paused scan waits, and runs when resumed.
    FChapters.Pause();
    FChapters.Start(Book(QStringLiteral("风")), FKey, FFile);
    QTest::qWait(200);
    EXPECT_FALSE(FChapters.Ready());
    FChapters.Resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FChapters.Ready(); }, 10000));
    EXPECT_EQ(Titles(FChapters), Joined(Ends));
}

// Another machine's correction, written into the file by sync while the book
// is open, is shown without being written back.
TEST_F(BookChapters, ACorrectionMadeElsewhereIsShownAsItArrives)
{
    Open(Book(QStringLiteral("风")), FKey);
    QSignalSpy changed(&FChapters, &TBookChapters::Changed);
    const TChapterBookChoice elsewhere { TMode::Pattern, {}, QStringLiteral("^卷末 [12]$"), { 4 } };
    ASSERT_TRUE(StoreChapterChoice(FFile, FKey, elsewhere));
    const auto fileBytes = [&] {
        QFile file(FFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray stored = fileBytes();
    FChapters.Reload();
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(Titles(FChapters), Joined({ Ends[1] }));
    EXPECT_EQ(FChapters.BookChoice(), elsewhere);
    EXPECT_EQ(fileBytes(), stored);

    // Taken back elsewhere: the list found comes back.
    ASSERT_TRUE(StoreChapterChoice(FFile, FKey, {}));
    FChapters.Reload();
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(Titles(FChapters), Joined(Found));
}
