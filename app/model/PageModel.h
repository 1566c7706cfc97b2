#pragma once
// The laid-out document: pages of at most 40 display lines, each line a byte
// view into one shared buffer of the decoded text (code page 936), so a book
// costs little more memory than its text.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

constexpr int LinesPerPage = 40;
constexpr int MaxLineBytes = 80;
constexpr int PageGap = 20;
constexpr int PageTopMargin = 92;
constexpr int PageBottomMargin = 92;
constexpr int PageSideMargin = 60;
constexpr int ShadowSize = 5;

// Position of a display line in the source text.
struct TLinePos {
    int32_t Offset = 0; // byte offset within the source line
    int32_t LineIndex = 0; // index of the source line in the document

    friend bool operator==(const TLinePos&, const TLinePos&) = default;
    friend auto operator<=>(const TLinePos& a, const TLinePos& b)
    {
        if (a.LineIndex != b.LineIndex)
            return a.LineIndex <=> b.LineIndex;
        return a.Offset <=> b.Offset;
    }
};

// "offset/line", what bookmarks and the reading point store.
QString PositionText(const TLinePos& pos);

// Font and metrics of one line kind.
struct TLineFont {
    QString Name;
    int32_t Size = 11;
    int32_t Color = 0; // 0x00BBGGRR
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int32_t MaxBytes = MaxLineBytes;
    int32_t Width = 0; // pixel width of the 40-character sample
    int32_t Height = 0; // pixel height of one text line

    friend bool operator==(const TLineFont&, const TLineFont&) = default;
};

// Where a page sits in the reading area, once it has a slot there: unscrolled
// content coordinates, so scrolling moves no box. 64-bit, because 100,000 tall
// pages come close to overflowing 32 bits of pixels.
struct TPageBox {
    int Left = 0;
    qint64 Top = 0;
    int Width = 0;
    int Height = 0;
};

// The display lines of one page. Lines are views into the document buffer;
// a line rewritten in place (script conversion) gets storage of its own.
class TPageLines
{
public:
    int count() const { return FCount; }
    bool isEmpty() const { return FCount == 0; }
    QByteArrayView at(int i) const;
    QByteArray line(int i) const { return at(i).toByteArray(); }

    void setBuffer(const QByteArray& buffer) { FBuffer = buffer; }
    const QByteArray& buffer() const { return FBuffer; }
    // Appends buffer bytes [start, start + length); returns the line's index.
    int append(qsizetype start, int length);
    void replace(int i, const QByteArray& text);
    void clear();

    // The line as laid out, whatever replaced it since.
    QByteArrayView original(int i) const;
    // Drops every replacement: the lines are views into the buffer again.
    void restore();
    // The script conversion the lines are in (a TOnePage ConvertMode); 0 as
    // laid out, and again after clear() or restore().
    int conversion() const { return FConversion; }
    void setConversion(int mode) { FConversion = static_cast<int8_t>(mode); }

private:
    QByteArray FBuffer;
    std::array<uint32_t, LinesPerPage> FStart {};
    std::array<uint8_t, LinesPerPage> FLength {};
    std::vector<std::pair<int, QByteArray>> FReplaced;
    int FCount = 0;
    int8_t FConversion = 0;
};

// One page as the reading area, the page list and the export see it. A book
// does not keep these: TPages makes one when it is asked for.
struct TOnePage {
    TPageLines Lines;
    // Whether the last display line goes on on the next page.
    bool EndsInLine = false;
    std::array<TLinePos, LinesPerPage> LinePos {};
    // A kind is 1 or 2 and a highlight lies within a line of 80 bytes: a byte
    // each is enough.
    std::array<int8_t, LinesPerPage> LineKind {};
    std::array<int8_t, LinesPerPage> HiStart {};
    std::array<int8_t, LinesPerPage> HiEnd {};
    int32_t SecondFontLines = 0;
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t TopMargin = PageTopMargin;
    int32_t BottomMargin = PageBottomMargin;
    int32_t SideMargin = PageSideMargin;
    bool Bookmarked = false;
    int32_t ConvertMode = 0; // 0 none, 1 to Simplified, 2 to Traditional
};

class TSourceText;

// A highlighted part of one display line: bytes [Start, End) of line Line of
// page Page (0-based).
struct TLineHighlight {
    int Page = 0;
    int Line = 0;
    int8_t Start = 0;
    int8_t End = 0;

    friend bool operator==(const TLineHighlight&, const TLineHighlight&) = default;
};

// The pages of a book. A page is kept as where it begins in the source text
// (a few bytes), so a book of millions of pages costs little; its display
// lines are cut again when the page is asked for. The pages asked for lately
// stay made: a reference to one holds until MadePagesKept other pages have
// been asked for. What a page shows beyond its text (its mark, the script,
// highlights) is kept here and copied into a page whenever it is asked for;
// where a page sits on screen is the reading area's business. Made pages are
// a cache of the window's thread.
class TPages
{
public:
    static constexpr int MadePagesKept = 128;

    TPages();
    ~TPages();
    TPages(TPages&& other) noexcept;
    TPages& operator=(TPages&& other) noexcept;
    TPages(const TPages&) = delete;
    TPages& operator=(const TPages&) = delete;

    size_t size() const { return FStarts.size(); }
    bool empty() const { return FStarts.empty(); }
    TOnePage& operator[](size_t i);
    const TOnePage& operator[](size_t i) const;
    const TOnePage& back() const { return (*this)[size() - 1]; }

    // Where page i begins: its first display line.
    TLinePos Start(size_t i) const { return FStarts[i]; }
    const std::vector<TLinePos>& Starts() const { return FStarts; }
    const std::shared_ptr<const TSourceText>& Source() const { return FSource; }
    int MaxBytes() const { return FMaxBytes; }

    // Replaces the pages by those beginning at starts, cut from source with
    // maxBytes a display line.
    void Reset(std::shared_ptr<const TSourceText> source, std::vector<TLinePos> starts, int maxBytes, int32_t width,
        int32_t height);
    void Append(TLinePos start);
    void PopBack();

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    void SetSize(int32_t width, int32_t height);

    bool Bookmarked(size_t i) const { return FMarked[i]; }
    void SetBookmarked(size_t i, bool marked);
    int ConvertMode() const { return FConvertMode; }
    void SetConvertMode(int mode) { FConvertMode = mode; }
    const std::vector<TLineHighlight>& Highlights() const { return FHighlights; }
    void SetHighlights(std::vector<TLineHighlight> highlights);

    // Page i lies PageGap + i slots from the top of the column of pages.
    qint64 Slot() const { return qint64(FHeight) + PageGap; }

    // How many pages are made at the moment.
    size_t MadeCount() const { return FMade.size(); }

    template <typename TPagesRef, typename TPage> class TIterator
    {
    public:
        using value_type = TOnePage;
        using difference_type = std::ptrdiff_t;
        TIterator() = default;
        TIterator(TPagesRef* pages, size_t i)
            : FPages(pages)
            , FIndex(i)
        {
        }
        TPage& operator*() const { return (*FPages)[FIndex]; }
        TIterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        TIterator operator++(int)
        {
            TIterator old = *this;
            ++FIndex;
            return old;
        }
        friend bool operator==(const TIterator&, const TIterator&) = default;

    private:
        TPagesRef* FPages = nullptr;
        size_t FIndex = 0;
    };
    using iterator = TIterator<TPages, TOnePage>;
    using const_iterator = TIterator<const TPages, const TOnePage>;
    iterator begin() { return { this, 0 }; }
    iterator end() { return { this, size() }; }
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }

private:
    struct TMade;
    TOnePage& Made(size_t i) const;
    void Make(TOnePage& page, size_t i) const;
    void Refresh(TOnePage& page, size_t i) const;
    void Forget() const;

    std::shared_ptr<const TSourceText> FSource;
    std::vector<TLinePos> FStarts;
    std::vector<bool> FMarked;
    std::vector<TLineHighlight> FHighlights;
    int FMaxBytes = MaxLineBytes;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int FConvertMode = 0;
    mutable std::unordered_map<size_t, std::unique_ptr<TMade>> FMade;
    mutable uint64_t FClock = 0;
};

// Page width and height, shadow included, for the given line metrics.
int32_t PageWidthFor(const TLineFont& body);
int32_t PageHeightFor(const TLineFont& body, const TLineFont& second, int secondFontLines, int lineSpacing);

// The current page by the rule of the reading area: the page whose box
// strictly contains the view's middle line (content coordinates). Every box
// has pageHeight and the boxes follow each other from firstTop at slot
// intervals. 1-based; previous when the middle line falls in a gap, above
// the first page or below the last.
int CurrentPageAt(qint64 middle, qint64 firstTop, qint64 slot, int pageHeight, int pageCount, int previous);
