#include "app/library/BookDocument.h"

#include "app/library/AnchorStore.h"
#include "app/library/NewEdition.h"
#include "app/model/Pagination.h"
#include "common/FolvaneFun.h"

#include <QFileInfo>

#include <new>

namespace
{

TLoadedBook ReadAndLayOut(
    const QString& path, const TPageLayout& layout, TEncodingChoice choice, const std::atomic<bool>* cancel)
{
    TLoadedBook book;
    book.Path = path;
    book.Choice = choice;
    // One read gives both the key and the text; the pages are laid out while
    // the digest is still being taken.
    book.Text = ReadTextFileDigestPending(path, choice, cancel);
    if (!book.Failed()) {
        try {
            if (!BuildPages(
                    book.Pages, book.Text, layout.Body, layout.Second, layout.LineSpacing, book.TotalChars, cancel)) {
                book.Text.Encoding = EncodingError;
                book.Text.Failure = TReadFailure::Cancelled;
                book.Text.Error = CalledOffText();
            }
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

} // namespace

TLoadedBook LoadBook(const QString& path, const TPageLayout& layout, const QString& choiceFile, TEncodingChoice choice,
    const std::atomic<bool>* cancel)
{
    TLoadedBook book = ReadAndLayOut(path, layout, choice, cancel);
    if (choice != TEncodingChoice::Auto || choiceFile.isEmpty() || book.Key.isEmpty())
        return book;
    // The key comes from the read itself, so a book with a choice of its own is read twice.
    const TEncodingChoice chosen = ReadEncodingChoice(choiceFile, book.Key);
    if (chosen == TEncodingChoice::Auto)
        return book;
    return ReadAndLayOut(path, layout, chosen, cancel);
}

TBookDocument::TBookDocument(QString markFile, QObject* parent)
    : QObject(parent)
    , FMarkFile(std::move(markFile))
{
}

QString TBookDocument::EncodingChoiceFile() const
{
    return QFileInfo(FMarkFile).absolutePath() + u'/' + QLatin1String(EncodingChoiceFileName);
}

QString TBookDocument::PlaceFile() const
{
    return QFileInfo(FMarkFile).absolutePath() + u'/' + QLatin1String(BookPlaceFileName);
}

QString TBookDocument::AnchorFile() const
{
    return QFileInfo(FMarkFile).absolutePath() + u'/' + QLatin1String(AnchorFileName);
}

TBookDocument::TAdoptResult TBookDocument::Adopt(TLoadedBook&& book, bool goToReadingPoint)
{
    if (!book.Key.isEmpty() && book.Key == FFileKey)
        return TAdoptResult::AlreadyOpen;
    if (book.Failed())
        return TAdoptResult::Failed;
    SwapIn(std::move(book), goToReadingPoint, -1);
    return TAdoptResult::Opened;
}

TSaveResult TBookDocument::ChooseEncoding(TEncodingChoice choice, const TPageLayout& layout)
{
    if (!IsOpen())
        return {};
    const TSaveResult stored = StoreEncodingChoice(EncodingChoiceFile(), FFileKey, choice);
    TLoadedBook book = LoadBook(FPath, layout, {}, choice);
    // A file changed or gone since it was opened: the book on screen stays.
    if (book.Failed() || book.Key != FFileKey)
        return stored;
    const int oldPage = std::max(FCurPage, 1);
    const int32_t line = FPages.empty() ? 0 : FPages.Start(size_t(oldPage - 1)).LineIndex;
    int startPage = FindPageOfPos(book.Pages, QStringLiteral("0/%1").arg(line));
    if (startPage < 0)
        startPage = std::min<int>(oldPage, int(book.Pages.size())) - 1;
    SwapIn(std::move(book), false, std::max(startPage, 0));
    return stored;
}

void TBookDocument::SwapIn(TLoadedBook&& book, bool goToReadingPoint, int startPage)
{
    // The outgoing book's record, from the outgoing book itself.
    const TMarkWrite written = WriteRecord();
    if (!written.Written && !written.Skipped)
        emit RecordWriteFailed(FMarkFile, written.Error);

    TMarkRead record = ReadBookmarkRecord(FMarkFile, book.Key);
    QString storedRecord = record.Value;
    const qint64 length = QFileInfo(book.Path).size();
    const std::optional<TBookPlace> stored = ReadBookPlace(PlaceFile(), book.Key);
    std::optional<TBookPlace> place = stored;
    // A book never seen under this key may be a new edition of one read
    // before: its marks and place carry over to the new key.
    bool approximated = false;
    if (record.Ok && record.Value.isEmpty() && !place) {
        const TCarriedPlace carried = CarryFromEarlierEdition(
            { FMarkFile, PlaceFile(), AnchorFile() }, book.Path, length, book.Key, book.Pages);
        if (carried.Found) {
            record.Value = carried.Record;
            if (!carried.Record.isEmpty() && StoreBookmarks(FMarkFile, book.Key, carried.Record).Written)
                storedRecord = carried.Record;
            place = TBookPlace { book.Key, length, carried.LineInPage, book.Path };
            approximated = carried.Approximated;
        }
    }
    emit BookAboutToChange();
    FPath = book.Path;
    FEncoding = book.Text.Encoding;
    FEncodingChoice = book.Choice;
    FPages = std::move(book.Pages);
    FSource = FPages.Source();
    FTotalChars = book.TotalChars;
    FFileKey = book.Key;
    FMarkRecord = storedRecord;
    FMarkRecordRead = record.Ok;
    FFileLength = length;
    FStoredPlace = stored;
    FAnchoredRecord.reset();
    FLineInPage = goToReadingPoint && place ? std::clamp(place->Line, 0, LinesPerPage - 1) : 0;

    QString marks = record.Value;
    const qsizetype caret = record.Value.indexOf(u'^');
    if (caret >= 0)
        marks = record.Value.left(caret);
    if (startPage < 0)
        startPage
            = caret >= 0 && goToReadingPoint ? std::max(0, FindPageOfPos(FPages, record.Value.mid(caret + 1))) : 0;
    while (!marks.isEmpty()) {
        QString token;
        NextMarkToken(marks, token);
        const int index = FindPageOfPos(FPages, token);
        if (index >= 0)
            FPages.SetBookmarked(size_t(index), true);
    }
    FCurPage = FPages.empty() ? 0 : std::min(startPage, PageCount() - 1) + 1;
    emit BookChanged();
    if (approximated)
        emit PlaceApproximated();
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
        if (FPages.Bookmarked(size_t(i)))
            marked.push_back(i);
    return marked;
}

void TBookDocument::SetMark(int pageIndex, bool marked)
{
    if (pageIndex < 0 || pageIndex >= PageCount() || FPages.Bookmarked(size_t(pageIndex)) == marked)
        return;
    FPages.SetBookmarked(size_t(pageIndex), marked);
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
        return { false, true, {} };
    const TBookPlace place { FFileKey, FFileLength, FCurPage > 0 ? FLineInPage : 0, FPath };
    if (FStoredPlace != place) {
        const TSaveResult saved = StoreBookPlace(PlaceFile(), place);
        if (saved)
            FStoredPlace = place;
        else
            emit RecordWriteFailed(PlaceFile(), saved.Error);
    }
    const QString value = BuildMarkValue(FPages, FCurPage);
    // The text around every position, for a new edition to find them by.
    const std::pair<QString, int> anchored { value, FLineInPage };
    if (FAnchoredRecord != anchored) {
        const TSaveResult saved = UpdateBookAnchors(AnchorFile(), FFileKey, FPages, FCurPage, FLineInPage);
        if (saved)
            FAnchoredRecord = anchored;
        else
            emit RecordWriteFailed(AnchorFile(), saved.Error);
    }
    if (!FMarkRecordRead)
        return { false, true, QStringLiteral("the record could not be read when the book was opened") };
    if (value == FMarkRecord)
        return { false, true, {} };
    const TMarkWrite written = StoreBookmarks(FMarkFile, FFileKey, value);
    if (written.Written)
        FMarkRecord = value;
    return written;
}
