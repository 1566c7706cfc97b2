#pragma once
// The open book, owned in one place: its decoded text and line table, its
// pages, its content key, the record its marks and reading point were read
// from, the current page and the character count, and what the reader shows
// of it (the script, the find matches, the chapter list). Windows and panels
// are views of it: they read it and follow its signals.
//
// Opening is one step. LoadBook reads, keys and lays out a book completely
// without touching the open one (it may run on any thread); Adopt then
// writes the outgoing book's record from the outgoing book and swaps the new
// one in, so nothing ever sees a half-switched book. A record that could not
// be read when the book was opened is never overwritten.

#include "app/library/AnchorStore.h"
#include "app/library/BookChapters.h"
#include "app/library/BookPlaceStore.h"
#include "app/library/BookmarkStore.h"
#include "app/library/EncodingChoiceStore.h"
#include "app/library/FilePlaces.h"
#include "app/library/SourceText.h"
#include "app/library/TextSearch.h"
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

// What the stores hold for a book: its bookmark record (or that of the
// earlier edition it continues) and its place. Read off the window's thread.
struct TBookRecord {
    TMarkRead Record;
    // The value now in the bookmark file under the book's key.
    QString Stored;
    // The place file's line under the key, and the place to open at.
    std::optional<TBookPlace> StoredPlace;
    std::optional<TBookPlace> Place;
    qint64 Length = 0;
    // Carried from an earlier edition, where a position's text was gone.
    bool Approximated = false;
};
// pages: the book laid out, where positions of an earlier edition are looked for.
TBookRecord ReadBookRecord(
    const QString& markFile, const QString& placeFile, const QString& path, const QString& key, const TPages& pages);

// A book read, keyed and laid out, not yet open.
struct TLoadedBook {
    QString Path;
    QString Key;
    TEncodingChoice Choice = TEncodingChoice::Auto;
    TTextFile Text;
    TPages Pages;
    int32_t TotalChars = 0;
    // Read along with the book when the stores were named.
    std::optional<TBookRecord> Record;
    // The outgoing book's record was written along with the read.
    bool OutgoingWritten = false;

    bool Failed() const { return Text.Encoding < 0; }
};

// Reads the book with the given encoding, or, for Auto, with the one chosen
// for it by hand in choiceFile (detected when there is none). Setting
// *cancel calls the read off (the book then fails).
TLoadedBook LoadBook(const QString& path, const TPageLayout& layout, const QString& choiceFile = {},
    TEncodingChoice choice = TEncodingChoice::Auto, const std::atomic<bool>* cancel = nullptr);

// The outgoing book's record as it is to be written; taken on the window's
// thread, written on any (the bookmark file's lock may keep it waiting).
struct TRecordWrite {
    QString MarkFile;
    QString PlaceFile;
    QString Key;
    // Empty optionals: that part needs no write.
    std::optional<QString> Marks;
    std::optional<TBookPlace> Place;
    std::optional<TBookAnchors> Anchors; // to the anchor file beside MarkFile
};
struct TRecordWritten {
    TMarkWrite Marks { false, true, {} };
    TSaveResult Place;
    TSaveResult Anchors;
};
TRecordWritten WriteRecordNow(const TRecordWrite& write);

// A change of encoding of the open book: where its positions lie in the
// file, so the new decoding puts them back exactly.
struct TDecodingCarry {
    // The positions of the old decoding: the reading point, the line at the
    // middle of the view, then the marks.
    std::vector<TLinePos> Positions;
    // Their places in the file, where known already.
    std::vector<std::optional<TFilePlace>> Places;
    int OldEncoding = EncodingError;
    TSourceTextPtr OldText;
    // Filled by the load: each position in the new decoding, none where the
    // new decoding does not have it.
    std::vector<std::optional<TLinePos>> Mapped;
};
// Reads the open book again with choice and finds the carried positions in it.
TLoadedBook LoadBookAgain(const QString& path, const TPageLayout& layout, TEncodingChoice choice, TDecodingCarry& carry,
    const std::atomic<bool>* cancel = nullptr);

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

    // Changing the encoding of the open book takes two steps around a load
    // (LoadBookAgain, off the window's thread): the positions to carry are
    // taken, then the book read again replaces the open one at the same
    // places and the choice is stored for the book. The first gives nothing
    // when no book is open or the book's file is gone.
    std::optional<TDecodingCarry> BeginEncodingChange() const;
    // None when the book read again is not the open book any more (it failed,
    // was called off, or the file changed meanwhile): the book on screen
    // stays and nothing is stored. Otherwise what storing the choice gave.
    std::optional<TSaveResult> FinishEncodingChange(TLoadedBook&& book, const TDecodingCarry& carry);
    // Both steps at once, on the calling thread.
    TSaveResult ChooseEncoding(TEncodingChoice choice, const TPageLayout& layout);

    bool IsOpen() const { return !FFileKey.isEmpty(); }
    // Changes whenever another book, or the same book read again, is swapped
    // in: what was made of one book is never shown for the next.
    quint64 Serial() const { return FSerial; }
    const QString& Path() const { return FPath; }
    const QString& FileKey() const { return FFileKey; }
    const QString& MarkRecord() const { return FMarkRecord; }
    int Encoding() const { return FEncoding; }
    TEncodingChoice EncodingChoice() const { return FEncodingChoice; }
    // The decoded text and its source lines, shared so a worker thread may
    // read them while another book is opened; null when no book is open.
    const TSourceTextPtr& Source() const { return FSource; }
    int32_t TotalChars() const { return FTotalChars; }
    int PageCount() const { return static_cast<int>(FPages.size()); }
    const TPages& Pages() const { return FPages; }
    // The page size for new line metrics; the reading area lays its pages out again.
    void SetPageSize(int32_t width, int32_t height);

    // 1-based; 0 when no page is current.
    int CurPage() const { return FCurPage; }
    void SetCurPage(int page);
    // The display line of the current page at the middle of the view, kept
    // with the reading point; restored when the book opens at its reading point.
    int LineInPage() const { return FLineInPage; }
    void SetLineInPage(int line);

    // 0-based indexes of the marked pages, in page order.
    std::vector<int> MarkedPages() const;
    void SetMark(int pageIndex, bool marked);
    void ClearMarks();

    // Stores the marks and reading point under the key when they differ from
    // the stored record. Skipped when no book is open or its record could not
    // be read at open. The book's place goes to the place file; a failure
    // there is signalled as RecordWriteFailed.
    TMarkWrite WriteRecord();
    // What WriteRecord would write, and taking note of what was written of it.
    TRecordWrite PendingRecordWrite() const;
    TMarkWrite RecordWritten(const TRecordWrite& write, const TRecordWritten& written);
    const QString& MarkFile() const { return FMarkFile; }

    // The script the pages are shown in (a ConvertMode of PageConversion.h).
    int Script() const { return FPages.ConvertMode(); }
    void SetScript(int mode);

    // Find matches of the open book, the one shown (-1: none) and the pieces
    // of display lines it lights.
    const std::vector<TTextMatch>& FindMatches() const { return FMatches; }
    int FindMatchIndex() const { return FMatchIndex; }
    const std::vector<TLineHighlight>& Highlights() const { return FPages.Highlights(); }
    void SetFindMatches(std::vector<TTextMatch> matches);
    // Lights match index; its first piece is then the place to show.
    void ShowFindMatch(int index);
    // Lights pieces of display lines that are not a find match (the sentence
    // read aloud); empty lights nothing.
    void ShowHighlights(std::vector<TLineHighlight> parts);

    // The chapter list of the open book and the reader's correction of it.
    TBookChapters* ChapterList() const { return FChapters; }
    // The list shown, in line order.
    const std::vector<TChapterHeading>& Chapters() const { return FChapters->Headings(); }
    QString ChapterTitle(const TChapterHeading& heading) const { return FChapters->Title(heading); }
    // The index of the chapter being read: the one the line at the middle of
    // the view belongs to; -1 before the first heading.
    int CurrentChapter() const;
    // Where the corrections of every book are kept.
    QString ChapterChoiceFile() const;
    // Another book is being read: the scan would only slow it down. It runs
    // again unless another book is swapped in.
    void PauseChapterScan() { FChapters->Pause(); }
    void ResumeChapterScan() { FChapters->Resume(); }

signals:
    // The open book is about to be replaced: views let go of its pages now.
    void BookAboutToChange();
    // Another book was swapped in (pages, key, marks and current page at once).
    void BookChanged();
    // The page size changed; the pages begin where they did.
    void PagesLaidOut();
    void CurPageChanged(int page);
    // The display line at the middle of the view moved within the current page.
    void LineInPageChanged(int line);
    void MarkChanged(int pageIndex);
    void ScriptChanged(int mode);
    // The pages whose highlights changed, in either direction.
    void HighlightsChanged(const std::vector<int>& pages);
    void FindMatchesChanged();
    void ChaptersChanged();
    // The record of the book being left could not be written.
    void RecordWriteFailed(const QString& markFile, const QString& error);
    // A new edition of a book was opened and some position of the earlier
    // one had lost its text: it went to the nearest text before it. Once,
    // right after BookChanged.
    void PlaceApproximated();

private:
    // startPage -1: the reading point of the record when goToReadingPoint is set.
    void SwapIn(TLoadedBook&& book, bool goToReadingPoint, int startPage);
    void ResetDisplayState();
    // The record value of the open book: marks and reading point, each at the
    // exact position it was read or carried at while still on its page.
    QString MarkValue() const;
    std::optional<TLinePos> CarriedOn(int pageIndex, const std::vector<TLinePos>& carried) const;
    // The record and line in page the anchors of the open book are taken for.
    std::pair<QString, int> AnchoredRecord() const;

    QString FMarkFile;
    QString FPath;
    quint64 FSerial = 0;
    TSourceTextPtr FSource;
    int FEncoding = EncodingError;
    TEncodingChoice FEncodingChoice = TEncodingChoice::Auto;
    TPages FPages;
    QString FFileKey;
    QString FMarkRecord;
    bool FMarkRecordRead = false;
    // A carried position the decoding shown does not have: the stored record
    // stays as it is until the book is left.
    bool FRecordHeld = false;
    int FCurPage = 0;
    int FLineInPage = 0;
    qint64 FFileLength = 0;
    std::optional<TBookPlace> FStoredPlace;
    // The record and line in page the stored anchors belong to; unknown
    // until the first write after the book was swapped in.
    std::optional<std::pair<QString, int>> FAnchoredRecord;
    int32_t FTotalChars = 0;
    // Positions read from the record or carried through a change of
    // encoding, with their file places once known.
    std::optional<TLinePos> FReadingPos;
    std::vector<TLinePos> FMarkPos;
    std::vector<std::optional<TFilePlace>> FMarkPlaces;
    std::optional<TFilePlace> FReadingPlace;
    // The line the reader was brought back to after a change of encoding, while they stay on it.
    std::optional<TLinePos> FViewPos;
    std::optional<TFilePlace> FViewPlace;
    int FViewPage = 0;
    int FViewLine = 0;

    std::vector<TTextMatch> FMatches;
    int FMatchIndex = -1;

    TBookChapters* FChapters = nullptr;
};
