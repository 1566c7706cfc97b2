#include "app/library/BookDocument.h"
#include "SmallLayout.h"

#include "common/Gbk.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Gives a fixed marker instead of empty bytes when the file cannot be opened, so a missing file
// never compares equal to expected content, not even to an empty expectation.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes the parent folders first, because the mark file lives in a Data subfolder that the
// temporary folder lacks; a failed open is a fatal failure that returns from this helper only.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class BookDocument : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every path below is built inside the temporary folder, so nothing can run without it.
        ASSERT_TRUE(FDir.isValid());
        FLayout = SmallLayout();
    }

    QString MarkFile() const { return FDir.filePath(QStringLiteral("Data/Mark.dat")); }

    // A GBK book of lineCount numbered lines: one display line each, 40 to a page.
    QString WriteBook(const QString& name, int lineCount, const QString& word) const
    {
        // Line i reads the word, a space and i, ended by CR LF; 400 lines make 10 pages and 100
        // lines make 3 pages (40, 40 and 20).
        QByteArray bytes;
        for (int i = 0; i < lineCount; ++i)
            bytes += ToGbk(QStringLiteral("%1 %2").arg(word).arg(i)) + "\r\n";
        const QString path = FDir.filePath(name);
        WriteFile(path, bytes);
        return path;
    }

    // goToReadingPoint goes straight to Adopt; when false the book opens on page 1, but its stored
    // marks are still loaded, as the first test checks.
    TBookDocument::TAdoptResult Open(TBookDocument& doc, const QString& path, bool goToReadingPoint = true)
    {
        return doc.Adopt(LoadBook(path, FLayout), goToReadingPoint);
    }

    QTemporaryDir FDir;
    // Filled in SetUp, so the LoadBook calls in a test body and inside Open paginate the same file
    // alike.
    TPageLayout FLayout;
};

} // namespace

TEST_F(BookDocument, OpensAtTheStoredReadingPointWithItsMarks)
{
    const QString path = WriteBook(QStringLiteral("a.txt"), 400, QStringLiteral("甲"));
    // The key comes from a separate LoadBook of the same file, so the record written below is
    // found when the document opens it.
    const QString key = LoadBook(path, FLayout).Key;
    WriteFile(MarkFile(), (key + QStringLiteral("=0/40|0/200^0/240\r\n")).toLatin1());

    TBookDocument doc(MarkFile());
    QSignalSpy changed(&doc, &TBookDocument::BookChanged);
    ASSERT_EQ(Open(doc, path), TBookDocument::TAdoptResult::Opened);
    // Exactly one BookChanged per successful Adopt.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(doc.FileKey(), key);
    EXPECT_EQ(doc.PageCount(), 10);
    EXPECT_EQ(doc.CurPage(), 7);
    EXPECT_EQ(doc.MarkedPages(), (std::vector<int> { 1, 5 }));

    // A second document on the same file, told not to go to the reading point.
    TBookDocument ignoring(MarkFile());
    ASSERT_EQ(Open(ignoring, path, false), TBookDocument::TAdoptResult::Opened);
    EXPECT_EQ(ignoring.CurPage(), 1);
    EXPECT_EQ(ignoring.MarkedPages(), (std::vector<int> { 1, 5 }));
}

TEST_F(BookDocument, SwitchingWritesTheOutgoingBooksRecordFromItsOwnPages)
{
    const QString a = WriteBook(QStringLiteral("a.txt"), 400, QStringLiteral("甲"));
    const QString b = WriteBook(QStringLiteral("b.txt"), 400, QStringLiteral("乙"));
    const QString keyA = LoadBook(a, FLayout).Key;
    const QString keyB = LoadBook(b, FLayout).Key;
    WriteFile(MarkFile(), (keyB + QStringLiteral("=0/80^0/320\r\n")).toLatin1());

    TBookDocument doc(MarkFile());
    ASSERT_EQ(Open(doc, a), TBookDocument::TAdoptResult::Opened);
    doc.SetMark(2, true);
    doc.SetCurPage(9);
    // Book B's stored reading point is the page book A is left on.
    ASSERT_EQ(Open(doc, b), TBookDocument::TAdoptResult::Opened);
    EXPECT_EQ(doc.CurPage(), 9);
    EXPECT_EQ(doc.MarkedPages(), std::vector<int> { 2 });
    const QByteArray stored = ReadAll(MarkFile());
    // A's record holds those positions because it was built from A's own pages before B replaced
    // them; both books have 40 lines to a page.
    EXPECT_TRUE(stored.contains((keyA + QStringLiteral("=0/80^0/320\r\n")).toLatin1())) << stored.constData();
    EXPECT_TRUE(stored.contains((keyB + QStringLiteral("=0/80^0/320\r\n")).toLatin1())) << stored.constData();

    // Leaving B unchanged writes nothing for it, and B's reading point survives.
    ASSERT_EQ(Open(doc, a), TBookDocument::TAdoptResult::Opened);
    EXPECT_TRUE(ReadAll(MarkFile()).contains((keyB + QStringLiteral("=0/80^0/320\r\n")).toLatin1()));
}

TEST_F(BookDocument, FailedOrRepeatedOpenLeavesTheOpenBookAlone)
{
    const QString a = WriteBook(QStringLiteral("a.txt"), 100, QStringLiteral("甲"));
    TBookDocument doc(MarkFile());
    ASSERT_EQ(Open(doc, a), TBookDocument::TAdoptResult::Opened);
    doc.SetCurPage(3);
    // The spy starts after the first open, so it counts only the failed and repeated opens.
    QSignalSpy changed(&doc, &TBookDocument::BookChanged);

    // A path that does not exist fails without closing the open book.
    EXPECT_EQ(Open(doc, FDir.filePath(QStringLiteral("missing.txt"))), TBookDocument::TAdoptResult::Failed);
    const QString copy = FDir.filePath(QStringLiteral("copy.txt"));
    ASSERT_TRUE(QFile::copy(a, copy));
    // The copy has another path but the same bytes and is reported AlreadyOpen, while Path stays
    // the original, so Adopt tells books apart by more than their path.
    EXPECT_EQ(Open(doc, copy), TBookDocument::TAdoptResult::AlreadyOpen);

    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(doc.Path(), a);
    EXPECT_EQ(doc.CurPage(), 3);
    // Nothing was written on the way: the record is written when the book is left.
    EXPECT_FALSE(QFile::exists(MarkFile()));
}

TEST_F(BookDocument, RecordThatCouldNotBeReadAtOpenIsNeverOverwritten)
{
    const QString a = WriteBook(QStringLiteral("a.txt"), 400, QStringLiteral("甲"));
    const QString key = LoadBook(a, FLayout).Key;
    // Unreadable while the book opens ...
    ASSERT_TRUE(QDir().mkpath(MarkFile()));
    TBookDocument doc(MarkFile());
    ASSERT_EQ(Open(doc, a), TBookDocument::TAdoptResult::Opened);
    // With no readable record the book opens on page 1.
    EXPECT_EQ(doc.CurPage(), 1);
    doc.SetCurPage(2);

    // ... readable and writable again when it is left.
    ASSERT_TRUE(QDir(MarkFile()).removeRecursively());
    const QByteArray stored = (key + QStringLiteral("=0/40|0/200^0/240\r\n")).toLatin1();
    WriteFile(MarkFile(), stored);
    // Written stays false although the file is readable now: the document remembers that its
    // record could not be read at open, and writing from its own state could replace marks it
    // never loaded.
    const TMarkWrite written = doc.WriteRecord();
    EXPECT_FALSE(written.Written);
    EXPECT_EQ(ReadAll(MarkFile()), stored);
}

TEST_F(BookDocument, MarksAndCurrentPageSignalOnlyRealChanges)
{
    const QString a = WriteBook(QStringLiteral("a.txt"), 100, QStringLiteral("甲"));
    TBookDocument doc(MarkFile());
    ASSERT_EQ(Open(doc, a), TBookDocument::TAdoptResult::Opened);
    QSignalSpy marks(&doc, &TBookDocument::MarkChanged);
    QSignalSpy pages(&doc, &TBookDocument::CurPageChanged);

    // Repeated values and out-of-range pages emit nothing: of the six calls below, only the first
    // SetMark and the first SetCurPage signal.
    doc.SetMark(1, true);
    doc.SetMark(1, true);
    doc.SetMark(7, true); // no such page
    doc.SetCurPage(3);
    doc.SetCurPage(3);
    // 100 lines make three pages, so page 4 is refused and CurPage stays 3.
    doc.SetCurPage(4); // past the last page
    EXPECT_EQ(marks.count(), 1);
    EXPECT_EQ(pages.count(), 1);
    EXPECT_EQ(doc.CurPage(), 3);

    // Clearing a set mark emits MarkChanged once more, bringing the count to 2.
    doc.ClearMarks();
    EXPECT_TRUE(doc.MarkedPages().empty());
    EXPECT_EQ(marks.count(), 2);
}
