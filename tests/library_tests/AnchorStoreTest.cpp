/*
 * Tests the per-book anchor file: records built from a loaded book's pages and marks, stored
 * beside another book's, read back by key with case ignored, and dropped when the record is empty.
 * Through TBookDocument it checks that a failed write raises RecordWriteFailed yet still reports
 * the record written, that unchanged state is not rewritten, and that a mark record carries over
 * to a book that only grew.
 */
#include "app/library/AnchorStore.h"
#include "SmallLayout.h"
#include "app/library/BookDocument.h"
#include "common/Gbk.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, as Data/ does not exist in a fresh temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An ASSERT in a void helper returns from the helper only; the calling test carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class AnchorStore : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FLayout = SmallLayout();
    }

    QString MarkFile() const { return FDir.filePath(QStringLiteral("Data/Mark.dat")); }
    QString AnchorFile() const { return FDir.filePath(QStringLiteral("Data/Anchors.dat")); }

    // A GBK book of numbered paragraphs, each with characters a state file
    // must carry: separators of our own formats and a character beyond the BMP.
    QString WriteBook(const QString& name, int lineCount) const
    {
        QByteArray bytes;
        for (int i = 0; i < lineCount; ++i)
            bytes += ToGbk(QStringLiteral("　　第%1段=甲|乙^丙/丁,戊𠀀己庚辛").arg(i)) + "\r\n";
        const QString path = FDir.filePath(name);
        WriteFile(path, bytes);
        return path;
    }

    TBookDocument::TAdoptResult Open(TBookDocument& doc, const QString& path)
    {
        // Loads the book and hands it to the document; the result says whether it opened.
        return doc.Adopt(LoadBook(path, FLayout), true);
    }

    QTemporaryDir FDir;
    TPageLayout FLayout;
};

} // namespace

TEST_F(AnchorStore, AnchorsComeBackAsStoredAndAnEmptyRecordDropsThem)
{
    TLoadedBook book = LoadBook(WriteBook(QStringLiteral("a.txt"), 400), FLayout);
    ASSERT_GT(book.Pages.size(), 8u);
    TPages& pages = book.Pages;
    pages.SetBookmarked(0, true); // nothing before the position
    pages.SetBookmarked(5, true);
    // The record string is pinned exactly, so any change to its format shows here.
    const TBookAnchors anchors = MakeBookAnchors(book.Key, pages, 8, 17);
    EXPECT_EQ(anchors.Record, QStringLiteral("0/0|0/200^0/280"));
    ASSERT_EQ(anchors.Marks.size(), 2u);
    EXPECT_TRUE(anchors.Marks[0].Before.isEmpty());
    EXPECT_FALSE(anchors.Marks[1].Back.empty());
    ASSERT_TRUE(anchors.MiddleLine.has_value());

    TBookAnchors other;
    // A second book is stored first, so the file holds two entries and each must come back
    // unchanged.
    other.Key = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    other.Record = QStringLiteral("^0/40");
    other.ReadingPoint = TTextAnchor { 7, QStringLiteral("前"), QStringLiteral("后"), {} };
    ASSERT_TRUE(StoreBookAnchors(AnchorFile(), other));
    ASSERT_TRUE(StoreBookAnchors(AnchorFile(), anchors));
    // Looked up by the lower-case key, so matching keys ignores case.
    EXPECT_EQ(ReadBookAnchors(AnchorFile(), book.Key.toLower()), anchors);
    EXPECT_EQ(ReadBookAnchors(AnchorFile(), other.Key), other);

    TBookAnchors emptied = anchors;
    // An empty Record removes this book's entry while the other book's entry stays.
    emptied.Record.clear();
    ASSERT_TRUE(StoreBookAnchors(AnchorFile(), emptied));
    EXPECT_FALSE(ReadBookAnchors(AnchorFile(), book.Key).has_value());
    EXPECT_EQ(ReadBookAnchors(AnchorFile(), other.Key), other);
}

TEST_F(AnchorStore, FailedWriteIsReportedAndTheRecordStillWritten)
{
    const QString path = WriteBook(QStringLiteral("a.txt"), 400);
    TBookDocument doc(MarkFile());
    ASSERT_EQ(Open(doc, path), TBookDocument::TAdoptResult::Opened);
    doc.SetMark(2, true);
    // With a folder at the anchors path the anchor write must fail, yet WriteRecord still reports
    // the record written and signals the failure once with that path.
    ASSERT_TRUE(QDir().mkpath(AnchorFile())); // a folder cannot be replaced by a file
    QSignalSpy failed(&doc, &TBookDocument::RecordWriteFailed);
    EXPECT_TRUE(doc.WriteRecord().Written);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), AnchorFile());

    // Written once the file can be written; not again while nothing changes.
    ASSERT_TRUE(QDir(AnchorFile()).removeRecursively());
    // A new mark gives something to write; it succeeds without another failure signal.
    doc.SetMark(3, true);
    EXPECT_TRUE(doc.WriteRecord().Written);
    EXPECT_EQ(failed.count(), 1);
    ASSERT_TRUE(ReadBookAnchors(AnchorFile(), doc.FileKey()).has_value());
    ASSERT_TRUE(QFile::remove(AnchorFile()));
    // Nothing has changed since the last write, so the deleted file is not recreated.
    doc.WriteRecord();
    EXPECT_FALSE(QFile::exists(AnchorFile()));
}

TEST_F(AnchorStore, EditionRecordedWithoutAnchorsCarriesOverWhenItOnlyGrew)
{
    const QString path = WriteBook(QStringLiteral("a.txt"), 400);
    TBookDocument old(MarkFile());
    ASSERT_EQ(Open(old, path), TBookDocument::TAdoptResult::Opened);
    old.SetMark(2, true);
    old.SetCurPage(6);
    ASSERT_TRUE(old.WriteRecord().Written);
    const QString record = old.MarkRecord();
    // With the anchors gone, only the mark record is left to carry the marks and page over.
    ASSERT_TRUE(QFile::remove(AnchorFile()));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Only appended, so the old bytes stay a prefix of the new file while its key changes.
    file.write(ToGbk(QStringLiteral("新的一章\r\n")).repeated(100));
    file.close();
    TBookDocument doc(MarkFile());
    ASSERT_EQ(Open(doc, path), TBookDocument::TAdoptResult::Opened);
    EXPECT_NE(doc.FileKey(), old.FileKey());
    EXPECT_EQ(doc.MarkRecord(), record);
    EXPECT_EQ(doc.MarkedPages(), std::vector<int> { 2 });
    EXPECT_EQ(doc.CurPage(), 6);
}
