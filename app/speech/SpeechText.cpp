/*
 * Cuts the pages' displayed, converted text into spoken sentences. TShownLines holds one page's
 * display lines and positions at a time. ReadSentence walks characters across lines and pages and
 * ends a sentence at enders, closers, paragraph starts or the length cap. NextSentence skips
 * sentences with nothing speakable and closes the rest for the engine, while SentenceStartAt
 * replays sentences from a paragraph's start to find the one that holds a given line.
 * SpeakableText turns shown text into the text the engine gets.
 */
#include "app/speech/SpeechText.h"

#include "app/model/PageConversion.h"
#include "common/Gbk.h"

#include <array>

namespace
{

// A sentence ends after one of these, together with any closers that follow it and any spaces
// before such a closer.
const QString Enders = QStringLiteral("。！？!?；;…");
const QString Closers = QStringLiteral("”’」』）)》〉】〕\"'");
// After "！”" these go on with the sentence the quote stood in: "听到“火警！”的喊声".
const QString Continuers = QStringLiteral("的地得之等");
// Points where an over-long sentence may be cut.
const QString Commas = QStringLiteral("，,、：:");
const QString Quotes = QStringLiteral("“”‘’「」『』《》〈〉【】〔〕（）()[]{}<>\"'﹁﹂﹃﹄");
const QString Decoration = QStringLiteral("*#=~_|^`@\\/＊＃＝～＿｜＾＠＼／☆★◆◇■□●○◎※→←↑↓─━═·•§");
// Spoken text that already ends in one of these gets no added full stop, and a dash or ellipsis
// run before one counts as at an end.
const QString Pauses = QStringLiteral("。！？!?；;，,、：:");

bool IsSpace(QChar c)
{
    // The full-width ideographic space counts as blank, like ASCII space and tab.
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

bool IsSpace(const QString& c)
{
    return c.size() == 1 && IsSpace(c[0]);
}

// The display lines of the pages as shown, a page's worth at a time: pages
// are made on demand and may be dropped, so the lines are copied out.
class TShownLines
{
public:
    explicit TShownLines(const TPages& pages)
        : FPages(pages)
    {
    }

    // Counts only the first LinesPerPage lines of a page, which is the size of the cached arrays.
    bool Has(int page, int line)
    {
        if (page < 0 || size_t(page) >= FPages.size() || line < 0)
            return false;
        Load(page);
        return line < FCount;
    }
    const QByteArray& Line(int page, int line)
    {
        Load(page);
        // Converted on first use and kept until another page is loaded, which resets the cache;
        // the returned reference is valid only until then.
        std::optional<QByteArray>& shown = FShown[size_t(line)];
        if (!shown)
            shown = ConvertByMode(FPages[size_t(page)].Lines.original(line), FPages.ConvertMode());
        return *shown;
    }
    TLinePos Pos(int page, int line)
    {
        Load(page);
        return FPos[size_t(line)];
    }
    // A display line at the start of its source line begins a paragraph.
    bool StartsParagraph(int page, int line) { return Pos(page, line).Offset == 0; }
    // Skips pages with no lines. Returns false at the book's last line and leaves page and line
    // unchanged.
    bool Next(int& page, int& line)
    {
        if (Has(page, line + 1)) {
            ++line;
            return true;
        }
        for (int p = page + 1; size_t(p) < FPages.size(); ++p) {
            if (Has(p, 0)) {
                page = p;
                line = 0;
                return true;
            }
        }
        return false;
    }
    // Goes back to the last line of the nearest earlier page that has lines. Returns false at the
    // book's first line.
    bool Previous(int& page, int& line)
    {
        if (line > 0 && Has(page, line - 1)) {
            --line;
            return true;
        }
        for (int p = page - 1; p >= 0; --p) {
            Load(p);
            if (FCount > 0) {
                page = p;
                line = FCount - 1;
                return true;
            }
        }
        return false;
    }

private:
    void Load(int page)
    {
        // Only one page is held, so moving between pages reloads and copies that page's positions
        // each time.
        if (page == FPage)
            return;
        const TOnePage& made = FPages[size_t(page)];
        FPage = page;
        FCount = std::min(made.Lines.count(), LinesPerPage);
        FPos = made.LinePos;
        FShown.fill(std::nullopt);
    }

    const TPages& FPages;
    int FPage = -1;
    int FCount = 0;
    std::array<TLinePos, LinesPerPage> FPos {};
    std::array<std::optional<QByteArray>, LinesPerPage> FShown;
};

// Whether the first character after blanks from byte at of line closes a
// quote or bracket: "？ ”" closes the sentence as "？”" does.
bool CloserFollows(QByteArrayView line, int at)
{
    while (at < line.size()) {
        const int length = GbkCharLength(line, at);
        const QString c = FromGbk(line.sliced(at, length));
        if (!IsSpace(c))
            return Closers.contains(c);
        at += length;
    }
    return false;
}

// Where a sentence may be cut when it grows too long.
struct TCut {
    qsizetype ShownLength = 0;
    size_t Parts = 0;
    // The End byte of the last part just after the comma; that part may have grown past the comma
    // on the same line since, so the cut restores it.
    int8_t LastEnd = 0;
    TReadPoint Next;
};

// A character on the same display line as the last part extends that part, so each line yields one
// part. Byte offsets are narrowed to int8_t.
void AddToParts(std::vector<TLineHighlight>& parts, int page, int line, int start, int end)
{
    if (!parts.empty() && parts.back().Page == page && parts.back().Line == line) {
        parts.back().End = int8_t(end);
        return;
    }
    parts.push_back({ page, line, int8_t(start), int8_t(end) });
}

// Reads one sentence from from, whatever it says; nullopt when only blank
// text is left.
std::optional<TSpokenSentence> ReadSentence(TShownLines& lines, TReadPoint from, bool& closedByPunctuation)
{
    int page = from.Page;
    int line = from.Line;
    int at = from.Byte;
    // Starting past the last line gives no sentence.
    if (!lines.Has(page, line))
        return std::nullopt;

    TSpokenSentence sentence;
    bool started = false;
    bool ended = false;
    bool quoteClosed = false; // the last character closed a quote after an ender
    int chars = 0;
    std::optional<TCut> cut;
    closedByPunctuation = false;
    for (;;) {
        const QByteArray& bytes = lines.Line(page, line);
        // At a line's end, a started sentence ends if the next line begins a paragraph or there is
        // none. Otherwise the sentence, or the leading blanks before it, goes on to the next line.
        if (at >= bytes.size()) {
            int nextPage = page;
            int nextLine = line;
            const bool more = lines.Next(nextPage, nextLine);
            if (started && (!more || lines.StartsParagraph(nextPage, nextLine))) {
                // At the book's end Next is this line's end, and reading from there finds only the
                // end and returns nullopt.
                sentence.Next = more ? TReadPoint { nextPage, nextLine, 0 } : TReadPoint { page, line, at };
                break;
            }
            // Only blanks were left up to the end of the book.
            if (!more)
                return std::nullopt;
            page = nextPage;
            line = nextLine;
            at = 0;
            continue;
        }
        const int length = GbkCharLength(bytes, at);
        const QString c = FromGbk(QByteArrayView(bytes).sliced(at, length));
        if (!started) {
            if (IsSpace(c)) {
                at += length;
                continue;
            }
            started = true;
            sentence.Start = { page, line, at };
            const TLinePos pos = lines.Pos(page, line);
            // The source position adds this byte offset to where the display line begins in its
            // source line.
            sentence.Source = { pos.Offset + at, pos.LineIndex };
        }
        // A Latin full stop ends a sentence only at a line's end or before a space, so "3.14" is
        // not cut.
        const bool isEnder = Enders.contains(c)
            || (c == u"." && (at + 1 >= bytes.size() || IsSpace(QChar::fromLatin1(bytes[at + 1]))));
        // Example: in "走！”他", "！" sets ended, "”" is a closer and sets quoteClosed, and "他" is
        // neither a closer nor a continuer, so the sentence ends there and Next points at "他".
        if (ended && !isEnder && !Closers.contains(c) && !(IsSpace(c) && CloserFollows(bytes, at + length))) {
            if (!(quoteClosed && Continuers.contains(c))) {
                sentence.Next = { page, line, at };
                break;
            }
            ended = false;
            closedByPunctuation = false;
        }
        // True only right after a closer that came after an ender.
        quoteClosed = ended && Closers.contains(c);
        sentence.Shown += c;
        AddToParts(sentence.Parts, page, line, at, at + length);
        at += length;
        ++chars;
        if (isEnder) {
            ended = true;
            closedByPunctuation = true;
        } else if (!ended && Commas.contains(c)) {
            // The cut keeps the comma in the sentence; the next sentence starts right after it.
            cut = TCut { sentence.Shown.size(), sentence.Parts.size(), sentence.Parts.back().End, { page, line, at } };
        }
        // The cap counts characters from the first non-blank one. With no ender by 120, the
        // sentence rolls back to its last comma, or is cut right here if it has none.
        if (!ended && chars >= MaxSentenceChars) {
            if (cut) {
                sentence.Shown.truncate(cut->ShownLength);
                sentence.Parts.resize(cut->Parts);
                sentence.Parts.back().End = cut->LastEnd;
                sentence.Next = cut->Next;
            } else {
                sentence.Next = { page, line, at };
            }
            closedByPunctuation = true; // a pause, not the end of a heading
            break;
        }
    }
    return sentence;
}

// Example: "1,000" gives true; "1,00" (too few digits) and "1,0000" (a fourth digit) give false.
bool IsThousandsSeparator(QStringView text, qsizetype i)
{
    if (i == 0 || !text[i - 1].isDigit() || i + 3 >= text.size())
        return false;
    for (qsizetype k = 1; k <= 3; ++k)
        if (!text[i + k].isDigit())
            return false;
    return i + 4 >= text.size() || !text[i + 4].isDigit();
}

} // namespace

std::optional<TSpokenSentence> NextSentence(const TPages& pages, TReadPoint from)
{
    // A new cache per call, so nothing cached outlives the call.
    TShownLines lines(pages);
    for (;;) {
        bool closed = false;
        std::optional<TSpokenSentence> sentence = ReadSentence(lines, from, closed);
        if (!sentence)
            return std::nullopt;
        sentence->Speech = SpeakableText(sentence->Shown);
        if (!sentence->Speech.isEmpty()) {
            // A heading or a line without a full stop still ends: the engine
            // lowers its voice and pauses as at a full stop.
            if (!closed && !Pauses.contains(sentence->Speech.back()))
                sentence->Speech += u'。';
            return sentence;
        }
        // A blank sentence whose Next does not move past from ends the search instead of repeating
        // the same read.
        if (sentence->Next <= from)
            return std::nullopt;
        from = sentence->Next;
    }
}

TReadPoint SentenceStartAt(const TPages& pages, int page, int line)
{
    const TReadPoint target { page, line, 0 };
    TShownLines lines(pages);
    if (!lines.Has(page, line))
        return target;
    int p = page;
    int l = line;
    // Walks back to the paragraph's first display line, at most LinesPerPage steps.
    for (int back = 0; !lines.StartsParagraph(p, l); ++back) {
        if (back == LinesPerPage || !lines.Previous(p, l))
            return target;
    }
    TReadPoint from { p, l, 0 };
    // Example: target 5:3:0 and a sentence from 5:1:4 with Next 5:3:10; since Next is past the
    // target, reading starts at 5:1:4.
    while (const std::optional<TSpokenSentence> sentence = NextSentence(pages, from)) {
        // A sentence that already begins after the target start means no sentence covers it, so
        // reading starts at the line itself.
        if (sentence->Start > target)
            return target;
        if (sentence->Next > target)
            return sentence->Start;
        from = sentence->Next;
    }
    return target;
}

QString SpeakableText(QStringView shown)
{
    QString out;
    out.reserve(shown.size());
    bool pendingSpace = false;
    const auto put = [&](QChar c) {
        // A pending space is written only between output characters, so leading and trailing
        // blanks vanish and a run of blanks or decoration becomes one space.
        if (pendingSpace && !out.isEmpty())
            out += u' ';
        pendingSpace = false;
        out += c;
    };
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        const char16_t u = c.unicode();
        // Full-width digits map by offset: U+FF13 becomes '3'.
        if (u >= 0xFF10 && u <= 0xFF19) {
            put(QChar(u - 0xFF10 + '0'));
        } else if ((u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A)) {
            put(QChar(u - 0xFF21 + 'A'));
        } else if ((c == u',' || c == u'，') && IsThousandsSeparator(shown, i)) {
            continue;
        } else if (Quotes.contains(c)) {
            continue;
        } else if (c == u'…' || c == u'⋯' || c == u'—' || c == u'―'
            || (c == u'-' && i + 1 < shown.size() && shown[i + 1] == u'-')
            || (c == u'.' && i + 1 < shown.size() && shown[i + 1] == u'.')) {
            // A run of them is one pause: a full stop at the end, a comma within.
            qsizetype j = i;
            // The whole run is consumed: "……" or "——" gives one pause, not two.
            while (j < shown.size() && QStringView(u"…⋯—―-.").contains(shown[j]))
                ++j;
            qsizetype k = j;
            while (k < shown.size() && (Quotes.contains(shown[k]) || IsSpace(shown[k])))
                ++k;
            // Example: "走了……”" at the end of the text gives "走了。", and "他——走" gives "他，走". No
            // pause is added to empty output or after an existing pause.
            const bool atEnd = k == shown.size() || Pauses.contains(shown[k]);
            if (!out.isEmpty() && !Pauses.contains(out.back()))
                put(atEnd ? u'。' : u'，');
            // One back, because the loop's ++i steps to j.
            i = j - 1;
        } else if (Decoration.contains(c) || IsSpace(c)) {
            pendingSpace = true;
        } else {
            put(c);
        }
    }
    // Nothing but pauses and symbols is nothing to say.
    for (const QChar c : std::as_const(out))
        if (c.isLetterOrNumber())
            return out;
    // NextSentence treats this empty result as nothing to say and moves on.
    return {};
}
