#include "app/library/BookDocument.h"

#include "app/model/Pagination.h"
#include "common/FolvaneFun.h"

#include <new>

TLoadedBook LoadBook(const QString& path, const TPageLayout& layout)
{
    TLoadedBook book;
    book.Path = path;
    // One read gives both the key and the text; the pages are laid out while
    // the digest is still being taken.
    book.Text = ReadTextFileDigestPending(path);
    if (!book.Failed()) {
        try {
            BuildPages(book.Pages, book.Text, layout.Body, layout.Second, layout.LineSpacing, book.TotalChars);
        } catch (const std::bad_alloc&) {
            // A book too big to lay out is a book that cannot be opened.
            book.Pages = TPages();
            book.Text.Encoding = EncodingError;
            book.Text.Error = QStringLiteral("内存不足");
        }
    }
    book.Key = FinishDigest(book.Text);
    return book;
}

TBookDocument::TBookDocument(QString markFile, QObject* parent)
    : QObject(parent)
    , FMarkFile(std::move(markFile))
{
}

TBookDocument::TAdoptResult TBookDocument::Adopt(TLoadedBook&& book, bool goToReadingPoint)
{
    if (!book.Key.isEmpty() && book.Key == FFileKey)
        return TAdoptResult::AlreadyOpen;
    if (book.Failed())
        return TAdoptResult::Failed;

    // The outgoing book's record, from the outgoing book itself.
    const TMarkWrite written = WriteRecord();
    if (!written.Written && !written.Skipped)
        emit RecordWriteFailed(FMarkFile, written.Error);

    const TMarkRead record = ReadBookmarkRecord(FMarkFile, book.Key);
    emit BookAboutToChange();
    FPath = book.Path;
    FEncoding = book.Text.Encoding;
    FSource = KeepSourceText(book.Text);
    FPages = std::move(book.Pages);
    FTotalChars = book.TotalChars;
    FFileKey = book.Key;
    FMarkRecord = record.Value;
    FMarkRecordRead = record.Ok;

    QString marks = FMarkRecord;
    int startPage = 0;
    const qsizetype caret = FMarkRecord.indexOf(u'^');
    if (caret >= 0) {
        marks = FMarkRecord.left(caret);
        if (goToReadingPoint)
            startPage = std::max(0, FindPageOfPos(FPages, FMarkRecord.mid(caret + 1)));
    }
    while (!marks.isEmpty()) {
        QString token;
        NextMarkToken(marks, token);
        const int index = FindPageOfPos(FPages, token);
        if (index >= 0)
            FPages[index].Bookmarked = true;
    }
    FCurPage = FPages.empty() ? 0 : startPage + 1;
    emit BookChanged();
    return TAdoptResult::Opened;
}

void TBookDocument::SetCurPage(int page)
{
    if (page < 0 || page > PageCount() || page == FCurPage)
        return;
    FCurPage = page;
    emit CurPageChanged(page);
}

std::vector<int> TBookDocument::MarkedPages() const
{
    std::vector<int> marked;
    for (int i = 0; i < PageCount(); ++i)
        if (FPages[i].Bookmarked)
            marked.push_back(i);
    return marked;
}

void TBookDocument::SetMark(int pageIndex, bool marked)
{
    if (pageIndex < 0 || pageIndex >= PageCount() || FPages[pageIndex].Bookmarked == marked)
        return;
    FPages[pageIndex].Bookmarked = marked;
    emit MarkChanged(pageIndex);
}

void TBookDocument::ClearMarks()
{
    for (int i = 0; i < PageCount(); ++i)
        SetMark(i, false);
}

TMarkWrite TBookDocument::WriteRecord()
{
    if (FFileKey.isEmpty())
        return {false, true, {}};
    if (!FMarkRecordRead)
        return {false, true, QStringLiteral("the record could not be read when the book was opened")};
    const QString value = BuildMarkValue(FPages, FCurPage);
    if (value == FMarkRecord)
        return {false, true, {}};
    const TMarkWrite written = StoreBookmarks(FMarkFile, FFileKey, value);
    if (written.Written)
        FMarkRecord = value;
    return written;
}
