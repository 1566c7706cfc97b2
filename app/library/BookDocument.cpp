/*
 * Loads a book into pages, opens it as the current document, and keeps its reading point, marks
 * and place in step with the bookmark, place and anchor files beside FMarkFile. LoadBook and
 * LoadBookAgain are free functions that read and lay out without touching the document; Adopt and
 * SwapIn then take the result, writing the outgoing book's record first. A change of decoding runs
 * BeginEncodingChange, LoadBookAgain and FinishEncodingChange in that order, carrying positions
 * through file places. PendingRecordWrite, WriteRecordNow and RecordWritten split saving into
 * deciding, writing and taking the result. ResetDisplayState restarts the find matches and the
 * TBookChapters for each new text.
 */
#include "app/library/BookDocument.h"

#include "app/library/ChapterPlaces.h"
#include "app/library/NewEdition.h"
#include "app/model/PageConversion.h"
#include "app/model/Pagination.h"
#include "common/FolvaneFun.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>

#include <new>
#include <set>

namespace
{

// On failure, including a cancelled layout or lack of memory, the text's encoding is set to
// EncodingError with a message.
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
            // BuildPages returns false when cancel is raised, and that is recorded as a cancelled
            // load.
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
    // The digest is finished on every path, even after a failed layout.
    book.Key = FinishDigest(book.Text);
    return book;
}

// "offset/line" as the bookmark file holds it; a part that is not a number reads as 0.
std::optional<TLinePos> ParsePosition(const QString& text)
{
    // For example, "120/3" gives {120, 3}, "x/3" gives {0, 3}, and a text without a slash gives
    // nullopt.
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    return TLinePos { text.first(slash).toInt(), text.sliced(slash + 1).toInt() };
}

// The display line of page that holds pos: the last one beginning at or before it.
int LineOfPos(const TOnePage& page, TLinePos pos)
{
    // For example, with line starts p0 < p1 < p2 and pos between p1 and p2, this gives 1; a pos
    // before p1 gives 0.
    int line = 0;
    for (int i = 1; i < page.Lines.count(); ++i)
        if (page.LinePos[size_t(i)] <= pos)
            line = i;
    return line;
}

} // namespace

// Only an automatic read with a choice file and a non-empty key looks up the stored choice; an
// explicit choice is used as given. When the stored choice is also Auto, the first read is
// returned.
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

// Mapped is sized to Positions, all nullopt, before any return. This keeps FinishEncodingChange's
// size check satisfied and leaves unmapped positions reading as lost.
TLoadedBook LoadBookAgain(const QString& path, const TPageLayout& layout, TEncodingChoice choice, TDecodingCarry& carry,
    const std::atomic<bool>* cancel)
{
    TLoadedBook book = ReadAndLayOut(path, layout, choice, cancel);
    carry.Mapped.assign(carry.Positions.size(), std::nullopt);
    if (book.Failed() || !carry.OldText)
        return book;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return book;
    const qint64 size = file.size();
    // Maps the file when it can. An empty file or a failed map falls back to readAll, and both
    // cases are read through one byte view.
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray whole = mapped ? QByteArray() : file.readAll();
    const QByteArrayView bytes = mapped ? QByteArrayView(mapped, size) : QByteArrayView(whole);

    // Positions that had no file place are looked up in the old text. found lines up with unknown
    // in order, so k walks found while i skips positions that already had a place. For example,
    // with Places {p, -, -}, found[0] goes to Places[1] and found[1] to Places[2].
    std::vector<TLinePos> unknown;
    for (size_t i = 0; i < carry.Positions.size(); ++i)
        if (!carry.Places[i])
            unknown.push_back(carry.Positions[i]);
    const std::vector<std::optional<TFilePlace>> found
        = FilePlacesOf(bytes, carry.OldEncoding, *carry.OldText, unknown);
    for (size_t i = 0, k = 0; i < carry.Positions.size(); ++i)
        if (!carry.Places[i])
            carry.Places[i] = found[k++];

    // Only positions with a file place are mapped into the new decoding. placed records their
    // indices, so positions[k] lands in Mapped[placed[k]], and the rest stay nullopt.
    std::vector<TFilePlace> places;
    std::vector<size_t> placed;
    for (size_t i = 0; i < carry.Places.size(); ++i)
        if (carry.Places[i]) {
            places.push_back(*carry.Places[i]);
            placed.push_back(i);
        }
    const std::vector<std::optional<TLinePos>> positions
        = PositionsOf(bytes, book.Text.Encoding, *book.Pages.Source(), places);
    for (size_t k = 0; k < placed.size(); ++k)
        carry.Mapped[placed[k]] = positions[k];
    return book;
}

// Stored is what the bookmark file holds, while Record.Value is what the book opens with; the two
// differ after a carry that could not be written.
TBookRecord ReadBookRecord(
    const QString& markFile, const QString& placeFile, const QString& path, const QString& key, const TPages& pages)
{
    TBookRecord result;
    result.Record = ReadBookmarkRecord(markFile, key);
    result.Stored = result.Record.Value;
    result.Length = QFileInfo(path).size();
    result.StoredPlace = ReadBookPlace(placeFile, key);
    result.Place = result.StoredPlace;
    // A book never seen under this key may be a new edition of one read
    // before: its marks and place carry over to the new key.
    if (result.Record.Ok && result.Record.Value.isEmpty() && !result.Place) {
        const TCarriedPlace carried = CarryFromEarlierEdition(
            { markFile, placeFile, AnchorFileBeside(markFile) }, path, result.Length, key, pages);
        if (carried.Found) {
            result.Record.Value = carried.Record;
            if (!carried.Record.isEmpty() && StoreBookmarks(markFile, key, carried.Record).Written)
                result.Stored = carried.Record;
            result.Place = TBookPlace { key, result.Length, carried.LineInPage, path };
            result.Approximated = carried.Approximated;
        }
    }
    return result;
}

// Each part is written only when the write holds it. Anchors go through StoreChangedBookAnchors,
// which skips the write when the record and line in page are unchanged.
TRecordWritten WriteRecordNow(const TRecordWrite& write)
{
    TRecordWritten written;
    if (write.Place)
        written.Place = StoreBookPlace(write.PlaceFile, *write.Place);
    if (write.Anchors)
        written.Anchors = StoreChangedBookAnchors(AnchorFileBeside(write.MarkFile), *write.Anchors);
    if (write.Marks)
        written.Marks = StoreBookmarks(write.MarkFile, write.Key, *write.Marks);
    return written;
}

TBookDocument::TBookDocument(QString markFile, QObject* parent)
    : QObject(parent)
    , FMarkFile(std::move(markFile))
    , FChapters(new TBookChapters(this))
{
    connect(FChapters, &TBookChapters::Changed, this, &TBookDocument::ChaptersChanged);
}

QString TBookDocument::EncodingChoiceFile() const
{
    return QFileInfo(FMarkFile).absolutePath() + u'/' + QLatin1String(EncodingChoiceFileName);
}

QString TBookDocument::ChapterChoiceFile() const
{
    return QFileInfo(FMarkFile).absolutePath() + u'/' + QLatin1String(ChapterChoiceFileName);
}

QString TBookDocument::PlaceFile() const
{
    return QFileInfo(FMarkFile).absolutePath() + u'/' + QLatin1String(BookPlaceFileName);
}

QString TBookDocument::AnchorFile() const
{
    return AnchorFileBeside(FMarkFile);
}

// An empty key never counts as already open. Passing startPage -1 lets SwapIn choose the page from
// the record.
TBookDocument::TAdoptResult TBookDocument::Adopt(TLoadedBook&& book, bool goToReadingPoint)
{
    if (!book.Key.isEmpty() && book.Key == FFileKey)
        return TAdoptResult::AlreadyOpen;
    if (book.Failed())
        return TAdoptResult::Failed;
    SwapIn(std::move(book), goToReadingPoint, -1);
    return TAdoptResult::Opened;
}

// Returns the positions to carry in a fixed layout that FinishEncodingChange relies on: index 0 is
// the reading point, index 1 is the line at the middle of the view, and the marks follow, each
// with its file place when known. Returns nothing when no book is open or its file is no longer a
// file.
std::optional<TDecodingCarry> TBookDocument::BeginEncodingChange() const
{
    if (!IsOpen() || !QFileInfo(FPath).isFile())
        return std::nullopt;
    TDecodingCarry carry;
    carry.OldEncoding = FEncoding;
    carry.OldText = FSource;
    // current is the 0-based current page clamped into the pages; for example, FCurPage 0 with 5
    // pages gives 0.
    const int current = std::clamp(FCurPage, 1, std::max(1, PageCount())) - 1;
    const auto pageStart = [this](int page) { return FPages.empty() ? TLinePos {} : FPages.Start(size_t(page)); };

    // The reading point as it was read or carried (line -1: a place the
    // decoding shown does not have): the record gives it back exactly while
    // the reader stays on its page.
    if (FReadingPos || FReadingPlace) {
        carry.Positions.push_back(FReadingPos.value_or(TLinePos { 0, -1 }));
        carry.Places.push_back(FReadingPlace);
    } else {
        carry.Positions.push_back(pageStart(current));
        carry.Places.push_back(std::nullopt);
    }
    // The line at the middle of the view, where the reader comes back; the
    // one carried last time while the reader has not moved.
    const bool stayed = FCurPage == FViewPage && (FLineInPage == FViewLine || !FViewPos);
    if (FViewPlace && stayed) {
        carry.Positions.push_back(FViewPos.value_or(TLinePos { 0, -1 }));
        carry.Places.push_back(FViewPlace);
    } else if (!FPages.empty()) {
        const TOnePage& page = FPages[size_t(current)];
        const int line = std::clamp(FLineInPage, 0, std::max(0, page.Lines.count() - 1));
        carry.Positions.push_back(page.LinePos[size_t(line)]);
        carry.Places.push_back(std::nullopt);
    } else {
        carry.Positions.push_back({});
        carry.Places.push_back(std::nullopt);
    }
    // Marks: those carried exactly, also those the decoding shown does not
    // have (line -1), then the pages marked since.
    std::set<int> covered;
    for (size_t i = 0; i < FMarkPos.size(); ++i) {
        // A mark is kept when its page is still bookmarked, or when it has a place but no position
        // in the shown decoding. A mark whose page was unmarked is dropped.
        const int page = FMarkPos[i].LineIndex < 0 ? -1 : PageOfSourcePos(FPages, FMarkPos[i]);
        const bool unshown = FMarkPos[i].LineIndex < 0 && FMarkPlaces[i];
        if (!unshown && (page < 0 || !FPages.Bookmarked(size_t(page))))
            continue;
        carry.Positions.push_back(FMarkPos[i]);
        carry.Places.push_back(FMarkPlaces[i]);
        covered.insert(page);
    }
    // Pages marked since are carried by their start position; covered keeps a page from being
    // carried twice.
    for (int page : MarkedPages())
        if (!covered.contains(page)) {
            carry.Positions.push_back(pageStart(page));
            carry.Places.push_back(std::nullopt);
        }
    return carry;
}

std::optional<TSaveResult> TBookDocument::FinishEncodingChange(TLoadedBook&& book, const TDecodingCarry& carry)
{
    // Changes nothing if the read failed, the key differs, Mapped was not sized by LoadBookAgain,
    // or the carry lacks the reading and view slots.
    if (book.Failed() || book.Key != FFileKey || carry.Mapped.size() != carry.Positions.size()
        || carry.Positions.size() < 2)
        return std::nullopt;
    // The choice is stored before the swap, and its result is what this call returns.
    const TSaveResult stored = StoreEncodingChoice(EncodingChoiceFile(), FFileKey, book.Choice);
    emit BookAboutToChange();
    // The script mode is read from the old pages and applied again to the new ones.
    const int script = Script();
    ++FSerial;
    FEncoding = book.Text.Encoding;
    FEncodingChoice = book.Choice;
    FPages = std::move(book.Pages);
    FSource = FPages.Source();
    FTotalChars = book.TotalChars;
    SetConvertMode(FPages, script);

    FRecordHeld = false;
    // A position is kept as its file place; one the new decoding does not
    // have is marked by line -1 and holds the stored record as it is.
    const auto carried = [&](size_t i) {
        if (carry.Mapped[i])
            return *carry.Mapped[i];
        // A position that could not be mapped but had a place sets FRecordHeld, which was cleared
        // above. While it is set, PendingRecordWrite will not replace the stored marks with a
        // record that lacks that position.
        if (carry.Places[i])
            FRecordHeld = true;
        return TLinePos { 0, -1 };
    };
    const TLinePos reading = carried(0);
    FReadingPos = reading.LineIndex >= 0 ? std::optional(reading) : std::nullopt;
    FReadingPlace = carry.Places[0];
    FMarkPos.clear();
    FMarkPlaces.clear();
    // Marks start at index 2. Those the new decoding lacks stay in FMarkPos with line -1, so a
    // later change can still carry their place.
    for (size_t i = 2; i < carry.Positions.size(); ++i) {
        const TLinePos pos = carried(i);
        FMarkPos.push_back(pos);
        FMarkPlaces.push_back(carry.Places[i]);
        if (pos.LineIndex < 0)
            continue;
        const int page = PageOfSourcePos(FPages, pos);
        if (page >= 0)
            FPages.SetBookmarked(size_t(page), true);
    }

    const int oldPage = std::max(FCurPage, 1);
    // The current page is chosen in this order: the mapped view line together with its line in
    // page, else the reading point's page, else the old page clamped to the new page count.
    if (carry.Mapped[1] && !FPages.empty()) {
        const int page = std::max(0, PageOfSourcePos(FPages, *carry.Mapped[1]));
        FCurPage = page + 1;
        FLineInPage = LineOfPos(FPages[size_t(page)], *carry.Mapped[1]);
    } else if (FReadingPos && !FPages.empty()) {
        FCurPage = std::max(0, PageOfSourcePos(FPages, *FReadingPos)) + 1;
    } else {
        FCurPage = FPages.empty() ? 0 : std::min(oldPage, PageCount());
    }
    // These are kept so that the next BeginEncodingChange can tell whether the reader has stayed
    // put.
    FViewPos = carry.Mapped[1];
    FViewPlace = carry.Places[1];
    FViewPage = FCurPage;
    FViewLine = FLineInPage;
    ResetDisplayState();
    emit BookChanged();
    return stored;
}

TSaveResult TBookDocument::ChooseEncoding(TEncodingChoice choice, const TPageLayout& layout)
{
    std::optional<TDecodingCarry> carry = BeginEncodingChange();
    if (!carry)
        return {};
    TLoadedBook book = LoadBookAgain(FPath, layout, choice, *carry);
    return FinishEncodingChange(std::move(book), *carry).value_or(TSaveResult {});
}

// With startPage -1, the page is the reading point's page when goToReadingPoint is set, and page 0
// otherwise.
void TBookDocument::SwapIn(TLoadedBook&& book, bool goToReadingPoint, int startPage)
{
    // The outgoing book's record, from the outgoing book itself, unless the
    // read took care of it.
    if (!book.OutgoingWritten) {
        // A failed write is reported but does not stop the swap; a skipped write is not treated as
        // a failure.
        const TMarkWrite written = WriteRecord();
        if (!written.Written && !written.Skipped)
            emit RecordWriteFailed(FMarkFile, written.Error);
    }

    // A record read together with the book is used as it is; otherwise it is read here, which may
    // carry marks over from an earlier edition.
    const TBookRecord stored = book.Record ? std::move(*book.Record)
                                           : ReadBookRecord(FMarkFile, PlaceFile(), book.Path, book.Key, book.Pages);
    emit BookAboutToChange();
    ++FSerial;
    FPath = book.Path;
    FEncoding = book.Text.Encoding;
    FEncodingChoice = book.Choice;
    FPages = std::move(book.Pages);
    FSource = FPages.Source();
    FTotalChars = book.TotalChars;
    FFileKey = book.Key;
    FMarkRecord = stored.Stored;
    FMarkRecordRead = stored.Record.Ok;
    FRecordHeld = false;
    FFileLength = stored.Length;
    FStoredPlace = stored.StoredPlace;
    FAnchoredRecord.reset();
    // The line in page comes from the stored place, clamped to 0..LinesPerPage-1, and only when
    // going to the reading point.
    FLineInPage = goToReadingPoint && stored.Place ? std::clamp(stored.Place->Line, 0, LinesPerPage - 1) : 0;

    const QString& value = stored.Record.Value;
    // The record holds the marks, then '^' and the reading position. For example,
    // "120/0|560/2^900/1" gives the marks "120/0|560/2" and the reading point 900/1; without a
    // caret, the whole value is marks.
    const qsizetype caret = value.indexOf(u'^');
    QString marks = caret >= 0 ? value.left(caret) : value;
    FReadingPos = caret >= 0 ? ParsePosition(value.mid(caret + 1)) : std::nullopt;
    FReadingPlace.reset();
    FViewPlace.reset();
    FMarkPos.clear();
    FMarkPlaces.clear();
    if (startPage < 0)
        startPage = caret >= 0 && goToReadingPoint ? std::max(0, FindPageOfPos(FPages, value.mid(caret + 1))) : 0;
    // Each mark token bookmarks its page. A token that falls on no page is skipped, and only
    // tokens that parse get an exact position.
    while (!marks.isEmpty()) {
        QString token;
        NextMarkToken(marks, token);
        const int index = FindPageOfPos(FPages, token);
        if (index < 0)
            continue;
        FPages.SetBookmarked(size_t(index), true);
        if (const std::optional<TLinePos> pos = ParsePosition(token)) {
            FMarkPos.push_back(*pos);
            FMarkPlaces.push_back(std::nullopt);
        }
    }
    // FCurPage is 1-based and is 0 when there are no pages; startPage is clamped to the last page.
    FCurPage = FPages.empty() ? 0 : std::min(startPage, PageCount() - 1) + 1;
    ResetDisplayState();
    emit BookChanged();
    if (stored.Approximated)
        emit PlaceApproximated();
}

void TBookDocument::ResetDisplayState()
{
    // Matches and chapters belong to one decoding of one book.
    FMatches.clear();
    FMatchIndex = -1;
    FPages.SetHighlights({});
    // The Changed signal from Start is blocked here; both callers emit BookChanged right after
    // this.
    const QSignalBlocker quiet(FChapters);
    FChapters->Start(FSource, FFileKey, ChapterChoiceFile());
}

void TBookDocument::SetPageSize(int32_t width, int32_t height)
{
    FPages.SetSize(width, height);
    emit PagesLaidOut();
}

void TBookDocument::SetCurPage(int page)
{
    // Page 0 means no page and PageCount() means the last one. An out-of-range or unchanged page
    // emits nothing.
    if (page < 0 || page > PageCount() || page == FCurPage)
        return;
    FCurPage = page;
    emit CurPageChanged(page);
}

void TBookDocument::SetLineInPage(int line)
{
    line = std::clamp(line, 0, LinesPerPage - 1);
    if (line == FLineInPage)
        return;
    FLineInPage = line;
    emit LineInPageChanged(line);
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

// Goes through SetMark, so only pages that actually change emit MarkChanged.
void TBookDocument::ClearMarks()
{
    for (int i = 0; i < PageCount(); ++i)
        SetMark(i, false);
}

// Returns the first carried position whose line falls on the page; positions with line -1 never
// match.
std::optional<TLinePos> TBookDocument::CarriedOn(int pageIndex, const std::vector<TLinePos>& carried) const
{
    for (const TLinePos& pos : carried)
        if (pos.LineIndex >= 0 && PageOfSourcePos(FPages, pos) == pageIndex)
            return pos;
    return std::nullopt;
}

// For example, with pages 2 and 7 marked and current page 10, this gives "p2|p7^p10". Each part is
// the exact carried position on that page if there is one, else the page's start. On page 1 no '^'
// part is added.
QString TBookDocument::MarkValue() const
{
    QString value;
    for (int page : MarkedPages()) {
        if (!value.isEmpty())
            value += u'|';
        value += PositionText(CarriedOn(page, FMarkPos).value_or(FPages.Start(size_t(page))));
    }
    // The current page may still name a page of the previous book.
    if (FCurPage > 1 && FCurPage <= PageCount()) {
        std::vector<TLinePos> reading;
        if (FReadingPos)
            reading.push_back(*FReadingPos);
        value += u'^' + PositionText(CarriedOn(FCurPage - 1, reading).value_or(FPages.Start(size_t(FCurPage - 1))));
    }
    return value;
}

// Returns the record and line that the anchors are built for. The line is 0 when the record has no
// reading point, and otherwise is clamped to the current page's lines. PendingRecordWrite compares
// it with FAnchoredRecord to decide whether the anchors must be rebuilt.
std::pair<QString, int> TBookDocument::AnchoredRecord() const
{
    const QString value = BuildMarkValue(FPages, FCurPage);
    if (!value.contains(u'^'))
        return { value, 0 };
    return { value, std::clamp(FLineInPage, 0, std::max(0, FPages[size_t(FCurPage - 1)].Lines.count() - 1)) };
}

// A part is set only when it differs from what is known to be stored: the place from FStoredPlace,
// the marks from FMarkRecord, and the anchors from FAnchoredRecord. The marks are considered only
// when the record was read at open and is not held. With no key, nothing is set.
TRecordWrite TBookDocument::PendingRecordWrite() const
{
    TRecordWrite write { FMarkFile, PlaceFile(), FFileKey, std::nullopt, std::nullopt };
    if (FFileKey.isEmpty())
        return write;
    // The line in page is stored as 0 when no page is current.
    const TBookPlace place { FFileKey, FFileLength, FCurPage > 0 ? FLineInPage : 0, FPath };
    if (FStoredPlace != place)
        write.Place = place;
    if (FMarkRecordRead && !FRecordHeld) {
        const QString value = MarkValue();
        if (value != FMarkRecord)
            write.Marks = value;
    }
    // The text around every position, for a new edition to find them by.
    if (FAnchoredRecord != AnchoredRecord())
        write.Anchors = MakeBookAnchors(FFileKey, FPages, FCurPage, FLineInPage);
    return write;
}

TMarkWrite TBookDocument::RecordWritten(const TRecordWrite& write, const TRecordWritten& written)
{
    // A result for another key belongs to a book that is no longer open, so only its marks result
    // is passed back. The stored copies change only on success, so a failed part is tried again by
    // the next write.
    if (write.Key != FFileKey)
        return written.Marks;
    if (write.Place) {
        if (written.Place)
            FStoredPlace = write.Place;
        else
            emit RecordWriteFailed(PlaceFile(), written.Place.Error);
    }
    if (write.Anchors) {
        if (written.Anchors)
            FAnchoredRecord = { write.Anchors->Record, write.Anchors->LineInPage };
        else
            emit RecordWriteFailed(AnchorFile(), written.Anchors.Error);
    }
    if (write.Marks && written.Marks.Written)
        FMarkRecord = *write.Marks;
    return written.Marks;
}

TMarkWrite TBookDocument::WriteRecord()
{
    // With no book open, the write is reported as skipped, not as failed.
    if (FFileKey.isEmpty())
        return { false, true, {} };
    const TRecordWrite write = PendingRecordWrite();
    const TMarkWrite written = RecordWritten(write, WriteRecordNow(write));
    // The place and anchors were still written; the marks are reported as skipped, with a reason.
    if (!FMarkRecordRead)
        return { false, true, QStringLiteral("the record could not be read when the book was opened") };
    return written;
}

void TBookDocument::SetScript(int mode)
{
    if (mode == Script())
        return;
    SetConvertMode(FPages, mode);
    emit ScriptChanged(mode);
}

void TBookDocument::SetFindMatches(std::vector<TTextMatch> matches)
{
    // Pages that had highlights are collected before clearing, so the handler can redraw them
    // without the highlight.
    std::vector<int> pages;
    for (const TLineHighlight& h : FPages.Highlights())
        pages.push_back(h.Page);
    FPages.SetHighlights({});
    FMatches = std::move(matches);
    FMatchIndex = -1;
    if (!pages.empty())
        emit HighlightsChanged(pages);
    emit FindMatchesChanged();
}

void TBookDocument::ShowFindMatch(int index)
{
    if (index < 0 || index >= int(FMatches.size()) || !FSource)
        return;
    // Both the old and the new highlight pages are reported, since the old ones must lose their
    // highlight.
    std::vector<int> pages;
    for (const TLineHighlight& h : FPages.Highlights())
        pages.push_back(h.Page);
    const std::vector<TLineHighlight> now = HighlightsOf(FPages, *FSource, FMatches[size_t(index)]);
    SetHighlights(FPages, now);
    for (const TLineHighlight& h : now)
        pages.push_back(h.Page);
    FMatchIndex = index;
    emit HighlightsChanged(pages);
    emit FindMatchesChanged();
}

void TBookDocument::ShowHighlights(std::vector<TLineHighlight> parts)
{
    std::vector<int> pages;
    for (const TLineHighlight& h : FPages.Highlights())
        pages.push_back(h.Page);
    for (const TLineHighlight& h : parts)
        pages.push_back(h.Page);
    FPages.SetHighlights(std::move(parts));
    if (!pages.empty())
        emit HighlightsChanged(pages);
}

// Returns -1 when no page is current or the current page is past the end.
int TBookDocument::CurrentChapter() const
{
    const int page = CurPage() - 1;
    if (page < 0 || page >= PageCount())
        return -1;
    return ChapterAt(Chapters(), PositionOf(Pages(), page, LineInPage()));
}
