#pragma once
// The open book, owned in one place: its decoded text and line table, its
// pages, its content key, the record its marks and reading point were read
// from, the current page and the character count. Windows are views of it.
//
// Opening is one step. LoadBook reads, keys and lays out a book completely
// without touching the open one (it may run on any thread); Adopt then
// writes the outgoing book's record from the outgoing book and swaps the new
// one in, so nothing ever sees a half-switched book. A record that could not
// be read when the book was opened is never overwritten.

#include "app/library/BookPlaceStore.h"
#include "app/library/BookmarkStore.h"
#include "app/library/EncodingChoiceStore.h"
#include "app/library/SourceText.h"
#include "app/model/PageModel.h"
#include "app/model/TextReader.h"

#include <QObject>
#include <QString>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// What the page geometry is built from.
struct TPageLayout {
    TLineFont Body;
    TLineFont Second;
    int LineSpacing = 0;
};

// A book read, keyed and laid out, not yet open.
struct TLoadedBook {
    QString Path;
    QString Key;
    TEncodingChoice Choice = TEncodingChoice::Auto;
    TTextFile Text;
    TPages Pages;
    int32_t TotalChars = 0;

    bool Failed() const { return Text.Encoding < 0; }
};

// Reads the book with the given encoding, or, for Auto, with the one chosen
// for it by hand in choiceFile (detected when there is none). Setting
// *cancel calls the read off (the book then fails).
TLoadedBook LoadBook(const QString& path, const TPageLayout& layout, const QString& choiceFile = {},
    TEncodingChoice choice = TEncodingChoice::Auto, const std::atomic<bool>* cancel = nullptr);

class TBookDocument : public QObject
{
    Q_OBJECT
public:
    explicit TBookDocument(QString markFile, QObject* parent = nullptr);

    // Our own files beside the bookmark file: hand-chosen encodings, and the
    // length, path and line in page of every book.
    QString EncodingChoiceFile() const;
    QString PlaceFile() const;
    // The text around each stored position, for new editions of a book.
    QString AnchorFile() const;

    enum class TAdoptResult { Opened, AlreadyOpen, Failed };
    // Makes book the open one unless it failed or has the open book's key.
    // The start page is the stored reading point when goToReadingPoint is
    // set and the record has one, otherwise the first page.
    TAdoptResult Adopt(TLoadedBook&& book, bool goToReadingPoint);

    bool IsOpen() const { return !FFileKey.isEmpty(); }
    const QString& Path() const { return FPath; }
    const QString& FileKey() const { return FFileKey; }
    const QString& MarkRecord() const { return FMarkRecord; }
    int Encoding() const { return FEncoding; }
    TEncodingChoice EncodingChoice() const { return FEncodingChoice; }
    // Decodes the open book again with choice and remembers it for the book
    // (Auto forgets it), keeping the reader at the same source line, or the
    // same page number when that line is gone. The result is the store's.
    TSaveResult ChooseEncoding(TEncodingChoice choice, const TPageLayout& layout);
    // The decoded text and its source lines, shared so a worker thread may
    // read them while another book is opened; null when no book is open.
    const TSourceTextPtr& Source() const { return FSource; }
    int32_t TotalChars() const { return FTotalChars; }
    int PageCount() const { return static_cast<int>(FPages.size()); }
    const TPages& Pages() const { return FPages; }
    // The reading area keeps the page boxes and geometry in the pages, and the
    // script conversion rewrites the lines of the pages it shows; nothing else
    // changes the pages through this.
    TPages& MutablePages() { return FPages; }

    // 1-based; 0 when no page is current.
    int CurPage() const { return FCurPage; }
    void SetCurPage(int page);
    // The display line of the current page at the middle of the view, kept
    // with the reading point; restored when the book opens at its reading point.
    int LineInPage() const { return FLineInPage; }
    void SetLineInPage(int line) { FLineInPage = std::clamp(line, 0, LinesPerPage - 1); }

    // 0-based indexes of the marked pages, in page order.
    std::vector<int> MarkedPages() const;
    void SetMark(int pageIndex, bool marked);
    void ClearMarks();

    // Stores the marks and reading point under the key when they differ from
    // the stored record. Skipped when no book is open or its record could not
    // be read at open. The book's place goes to the place file; a failure
    // there is signalled as RecordWriteFailed.
    TMarkWrite WriteRecord();
    const QString& MarkFile() const { return FMarkFile; }

signals:
    // The open book is about to be replaced: views let go of its pages now.
    void BookAboutToChange();
    // Another book was swapped in (pages, key, marks and current page at once).
    void BookChanged();
    void CurPageChanged(int page);
    void MarkChanged(int pageIndex);
    // The record of the book being left could not be written.
    void RecordWriteFailed(const QString& markFile, const QString& error);
    // A new edition of a book was opened and some position of the earlier
    // one had lost its text: it went to the nearest text before it. Once,
    // right after BookChanged.
    void PlaceApproximated();

private:
    // startPage -1: the reading point of the record when goToReadingPoint is set.
    void SwapIn(TLoadedBook&& book, bool goToReadingPoint, int startPage);

    QString FMarkFile;
    QString FPath;
    TSourceTextPtr FSource;
    int FEncoding = EncodingError;
    TEncodingChoice FEncodingChoice = TEncodingChoice::Auto;
    TPages FPages;
    QString FFileKey;
    QString FMarkRecord;
    bool FMarkRecordRead = false;
    int FCurPage = 0;
    int FLineInPage = 0;
    qint64 FFileLength = 0;
    std::optional<TBookPlace> FStoredPlace;
    // The record and line in page the stored anchors belong to; unknown
    // until the first write after the book was swapped in.
    std::optional<std::pair<QString, int>> FAnchoredRecord;
    int32_t FTotalChars = 0;
};
