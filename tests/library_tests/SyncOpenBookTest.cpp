#include "app/library/SyncOpenBook.h"
#include "app/library/BookDocument.h"

#include "common/Gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// The open book of one machine whose records another machine's sync rewrites.
class SyncOpenBook : public testing::Test
{
protected:
    void SetUp() override
    {
        // A narrow, short page, so the 400 short lines make many pages.
        FLayout.Body.Width = 640;
        FLayout.Body.Height = 16;
        FLayout.Second = FLayout.Body;
        QByteArray bytes;
        for (int i = 0; i < 400; ++i)
            bytes += ToGbk(QStringLiteral("第 %1 行").arg(i)) + "\r\n";
        QFile file(FBook);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Read before on page 3 with one mark.
        ASSERT_EQ(FDoc.Adopt(LoadBook(FBook, FLayout), true), TBookDocument::TAdoptResult::Opened);
        FDoc.SetMark(0, true);
        FDoc.SetCurPage(3);
        // Writes the mark and page to the mark file; the reopening below must read page 3 back
        // from it.
        FDoc.WriteRecord();
        // Switching to another book and back makes the document load this book's record afresh
        // from the file, which the check on page 3 confirms.
        ASSERT_EQ(FDoc.Adopt(LoadBook(Other(), FLayout), true), TBookDocument::TAdoptResult::Opened);
        ASSERT_EQ(FDoc.Adopt(LoadBook(FBook, FLayout), true), TBookDocument::TAdoptResult::Opened);
        ASSERT_EQ(FDoc.CurPage(), 3);
    }

    QString Other()
    {
        const QString path = FDir.filePath(QStringLiteral("other.txt"));
        QFile file(path);
        // Writes the content only if the file opens, but returns the path either way.
        if (file.open(QIODevice::WriteOnly))
            file.write("other\r\n");
        return path;
    }

    // Another machine's sync: marks on pages 2 and 5, the reader at page 7, line 12.
    void SyncFromElsewhere()
    {
        // In the record text, '|' separates mark positions and the reading point follows '^'.
        StoreBookmarks(FDoc.MarkFile(), FDoc.FileKey(),
            PositionText(FDoc.Pages().Start(1)) + u'|' + PositionText(FDoc.Pages().Start(4)) + u'^'
                + PositionText(FDoc.Pages().Start(6)));
        StoreBookPlace(FDoc.PlaceFile(), { FDoc.FileKey(), QFileInfo(FBook).size(), 12, FBook });
    }

    QTemporaryDir FDir;
    QString FBook = FDir.filePath(QStringLiteral("book.txt"));
    TPageLayout FLayout;
    // Declared after FDir, because its mark path lies inside the temporary folder.
    TBookDocument FDoc { FDir.filePath(QStringLiteral("Data/Mark.dat")) };
};

} // namespace

TEST_F(SyncOpenBook, AReaderWhoHasNotMovedIsMovedAndTheMarksFollowTheRecord)
{
    SyncFromElsewhere();
    const std::optional<TSyncedPlace> place = ApplySyncedRecord(FDoc, true);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->Page, 7);
    EXPECT_EQ(place->LineInPage, 12);
    EXPECT_EQ(FDoc.CurPage(), 7);
    EXPECT_EQ(FDoc.MarkedPages(), (std::vector<int> { 1, 4 }));
}

TEST_F(SyncOpenBook, AReaderWhoMovedStaysAndLeavingKeepsTheOtherMachinesMarks)
{
    // Moving after opening makes ApplySyncedRecord return no place and leave the reader on page 9.
    FDoc.SetCurPage(9); // the reader moved after opening
    SyncFromElsewhere();
    EXPECT_FALSE(ApplySyncedRecord(FDoc, false));
    EXPECT_EQ(FDoc.CurPage(), 9);
    // Leaving writes the reader's own place, and the marks sync brought.
    FDoc.WriteRecord();
    // The marks come from the synced record, and the point is the start of the page the reader
    // stayed on rather than the synced point.
    EXPECT_EQ(ReadBookmarks(FDoc.MarkFile(), FDoc.FileKey()),
        PositionText(FDoc.Pages().Start(1)) + u'|' + PositionText(FDoc.Pages().Start(4)) + u'^'
            + PositionText(FDoc.Pages().Start(8)));
}
