#include "app/library/ChapterList.h"

#include "common/Gbk.h"

#include <algorithm>
#include <bit>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>

namespace
{

// Four bytes per character at most, plus the blanks around it.
constexpr int MaxHeadingBytes = 4 * MaxHeadingChars + 16;
// An essay's title or a bare numeral is short: a line without stops up to
// this long may be one, whatever it begins with.
constexpr int MaxTitledBytes = 64;
// How often the scan looks at its cancel flag.
constexpr qsizetype LinesPerCancelCheck = 4096;
// A run of this many headings with no text between them is a contents block.
constexpr int ContentsRun = 4;
// The lines at the start of a book that may be its title page.
constexpr int32_t TitlePageLines = 20;
// The same titled line this often is a running header.
constexpr int RunningHeaderCopies = 3;
// A line this long or longer is a paragraph's.
constexpr qsizetype ParagraphBytes = 60;

// A candidate and what the choice needs to know about its place. A book of
// short lines may have millions, and each byte of them is memory new to the
// scan: the title stays in the text, to be read again when asked for.
struct TCandidate {
    int32_t Line = 0; // source line index
    int32_t NonBlank = 0; // index among the non-blank lines
    int32_t Ordinal = -1;
    int16_t Part = -1; // THeadingMatch::Part, at most INT16_MAX
    TChapterRule Rule = TChapterRule::Zhang;
    bool NumberOnly : 1 = false;
    // Set off from the text before it by two blank lines or more.
    bool SetOff : 1 = false;
    bool SetAside : 1 = false;
    // A blank line before it, and one after it as well: in a book whose
    // paragraphs follow each other without one, that sets a title apart.
    bool BlankBefore : 1 = false;
    bool Isolated : 1 = false;
    // The next non-blank line is a paragraph's.
    bool OverParagraph : 1 = false;
    // In the chosen list; set when the list is made.
    mutable bool Listed : 1 = false;
};

static_assert(std::is_trivially_copyable_v<TCandidate> && sizeof(TCandidate) <= 16);

// Where the line that begins at from ends: its CR or LF, or the end.
inline qsizetype FindLineEnd(QByteArrayView text, qsizetype from)
{
    const char* data = text.data();
    const qsizetype size = text.size();
#if defined(__SSE2__)
    // One compare finds every byte up to CR; the few other control bytes
    // among them are passed over one by one.
    const __m128i cr = _mm_set1_epi8('\r');
    for (; from + 16 <= size; from += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        for (uint32_t low = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(a, cr), a))); low != 0;
             low &= low - 1) {
            const qsizetype at = from + std::countr_zero(low);
            if (data[at] == '\r' || data[at] == '\n')
                return at;
        }
    }
#endif
    for (; from < size; ++from)
        if (data[from] == '\r' || data[from] == '\n')
            return from;
    return size;
}

// Asks the system to back a large block about to be filled with huge pages:
// a list of millions of rows then takes a few hundred page faults instead of
// tens of thousands. Only advice: elsewhere, or when refused, nothing
// changes.
constexpr size_t HugePage = 2 << 20;

void PreferHugePages(const void* data, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t hugePage = HugePage;
    if (bytes < 2 * hugePage)
        return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

template <typename T> void ReserveLarge(std::vector<T>& list, size_t size)
{
    list.reserve(size);
    PreferHugePages(list.data(), list.capacity() * sizeof(T));
}

// The candidates, in blocks that never move: a book of millions of them
// neither copies them as the list grows nor faults in every small page of
// it one by one.
class TCandidateList
{
public:
    TCandidate& emplace_back()
    {
        if (FSize == FBlocks.size() * BlockSize)
            AddBlock();
        TCandidate& c = (*this)[FSize++];
        c = TCandidate {};
        return c;
    }
    TCandidate& operator[](size_t i) { return FBlocks[i >> BlockBits].get()[i & (BlockSize - 1)]; }
    TCandidate& back() { return (*this)[FSize - 1]; }
    void pop_back() { --FSize; }
    size_t size() const { return FSize; }

    class TIterator
    {
    public:
        TIterator(TCandidateList& list, size_t at)
            : FList(list)
            , FAt(at)
        {
        }
        TCandidate& operator*() const { return FList[FAt]; }
        TIterator& operator++()
        {
            ++FAt;
            return *this;
        }
        bool operator!=(const TIterator& other) const { return FAt != other.FAt; }

    private:
        TCandidateList& FList;
        size_t FAt;
    };
    TIterator begin() { return { *this, 0 }; }
    TIterator end() { return { *this, FSize }; }

private:
    static constexpr size_t BlockBits = 17;
    static constexpr size_t BlockSize = size_t(1) << BlockBits;
    struct TFree {
        void operator()(TCandidate* block) const { std::free(block); }
    };

    void AddBlock()
    {
        constexpr size_t bytes = (BlockSize * sizeof(TCandidate) + HugePage - 1) / HugePage * HugePage;
        auto* block = static_cast<TCandidate*>(std::aligned_alloc(HugePage, bytes));
        if (!block)
            throw std::bad_alloc();
        // A book with one block of candidates is a common book: only a list
        // that grows past it is worth the large pages.
        if (!FBlocks.empty())
            PreferHugePages(block, bytes);
        FBlocks.emplace_back(block);
    }

    std::vector<std::unique_ptr<TCandidate, TFree>> FBlocks;
    size_t FSize = 0;
};

// What the scan learns of its candidates as it takes them, so that the
// choice need not walk millions of them again for it.
struct TScanFacts {
    // Two candidates with no text between them; a run of ContentsRun.
    bool AnyTouching = false;
    bool AnyRun = false;
    size_t Run = 0;
    // Candidates of each rule.
    std::array<size_t, ChapterRuleCount> Counts {};
    // Those that may be a running header (when no contents block is set
    // aside before): no number, or right under the candidate before.
    std::vector<size_t> MayBeHeaders;
};

// The working form decoded without making a QString: every single byte and
// byte pair, decoded once by FromGbk itself, so a line reads the same either
// way. Pair holds (lead - 0x81) * 256 + trail.
struct TDecodeTables {
    std::array<char16_t, 256> Single {};
    std::vector<char16_t> Pair;
};

const TDecodeTables& DecodeTables()
{
    static const TDecodeTables tables = [] {
        TDecodeTables t;
        for (int b = 0; b < 256; ++b) {
            const char one = char(b);
            const QString s = FromGbk(QByteArrayView(&one, 1));
            t.Single[size_t(b)] = s.size() == 1 ? s[0].unicode() : u'\uFFFD';
        }
        t.Pair.resize(126 * 256);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0; trail < 256; ++trail) {
                const char pair[2] = { char(lead), char(trail) };
                const QString s = FromGbk(QByteArrayView(pair, 2));
                t.Pair[size_t((lead - 0x81) * 256 + trail)] = s.size() == 1 ? s[0].unicode() : u'\uFFFD';
            }
        }
        return t;
    }();
    return tables;
}

// A short line decoded into a buffer of its own, the way FromGbk would; a
// line with a four-byte character, rare in books, goes through FromGbk.
class TLineDecoder
{
public:
    QStringView Decode(QByteArrayView line)
    {
        if (line.size() > qsizetype(FUnits.size()))
            return Fallback(line);
        const auto* p = reinterpret_cast<const uchar*>(line.data());
        const uchar* const end = p + line.size();
        char16_t* out = FUnits.data();
        while (p < end) {
            const uchar b = *p;
            if (!IsGbkLeadByte(b) || end - p == 1) {
                *out++ = FTables.Single[b];
                ++p;
                continue;
            }
            // A trail byte below 0x40 may be the digit of a four-byte
            // character; others end a pair.
            const uchar trail = p[1];
            if (IsGbkDigitByte(trail) && end - p >= 4 && IsGbkLeadByte(p[2]) && IsGbkDigitByte(p[3]))
                return Fallback(line);
            *out++ = FTables.Pair[size_t((b - 0x81) * 256 + trail)];
            p += 2;
        }
        return QStringView(FUnits.data(), out - FUnits.data());
    }

private:
    QStringView Fallback(QByteArrayView line)
    {
        FFallback = FromGbk(line);
        return FFallback;
    }

    const TDecodeTables& FTables = DecodeTables();
    std::array<char16_t, MaxHeadingBytes> FUnits {};
    QString FFallback;
};

// "第12章 标题" with its number and unit read from the bytes and only the
// rest decoded: the heading of books of millions of them. Nothing when the
// full rules must decide.
std::optional<THeadingMatch> MatchNumberedBytes(QByteArrayView line, TLineDecoder& decoder)
{
    const auto* p = reinterpret_cast<const uchar*>(line.data());
    const qsizetype size = line.size();
    if (size < 5 || p[0] != 0xB5 || p[1] != 0xDA)
        return std::nullopt;
    // One digit more than a number may have, to tell it is too long.
    constexpr qsizetype digitsEnd = 2 + 8;
    qsizetype at = 2;
    int value = 0;
    for (; at < size && at < digitsEnd && p[at] >= '0' && p[at] <= '9'; ++at)
        value = value * 10 + (p[at] - '0');
    // Digits, and a unit of a byte pair after them.
    if (at == 2 || at + 1 >= size || !IsGbkLeadByte(p[at]) || IsGbkDigitByte(p[at + 1]))
        return std::nullopt;
    const QChar unit(DecodeTables().Pair[size_t((p[at] - 0x81) * 256 + p[at + 1])]);
    return MatchNumberedParts(value, int(at - 2), unit, decoder.Decode(line.sliced(at + 2)));
}

// A title without its blanks, hashed: what tells copies of a line apart.
uint64_t KeyOf(QStringView title)
{
    uint64_t hash = 14695981039346656037ull;
    for (QChar c : title) {
        if (c == u' ' || c == u'　' || c == u'\t' || c == u'\u00A0')
            continue;
        hash = (hash ^ c.unicode()) * 1099511628211ull;
    }
    return hash;
}

bool IsBlankByte(uchar b)
{
    return b == ' ' || b == '\t';
}

// In the working form: U+00A0, the no-break blank some books fill their
// empty lines with, and U+FEFF, the signature some editors put before a
// GB18030 book's first line.
bool IsWideBlank(const uchar* p)
{
    return (p[0] == 0x81 && p[1] == 0x30 && p[2] == 0x84 && p[3] == 0x32)
        || (p[0] == 0x84 && p[1] == 0x31 && p[2] == 0x95 && p[3] == 0x33);
}

// The line without blanks (ASCII, the full-width blank A1 A1 and the wide
// blanks) around it.
QByteArrayView TrimLine(QByteArrayView line)
{
    // Most lines neither begin nor end with a byte any blank has.
    const auto first = static_cast<uchar>(line.front());
    const auto last = static_cast<uchar>(line.back());
    if (first != ' ' && first != '\t' && first != 0xA1 && first != 0x81 && first != 0x84 && last != ' ' && last != '\t'
        && last != 0xA1 && last != 0x32 && last != 0x33)
        return line;
    const auto* p = reinterpret_cast<const uchar*>(line.data());
    qsizetype start = 0;
    qsizetype end = line.size();
    for (;;) {
        if (start < end && IsBlankByte(p[start]))
            ++start;
        else if (start + 1 < end && p[start] == 0xA1 && p[start + 1] == 0xA1)
            start += 2;
        else if (start + 3 < end && IsWideBlank(p + start))
            start += 4;
        else
            break;
    }
    // From the end only a blank that is a whole character may go; a trail
    // byte 0xA1 after a lead byte is not a blank.
    for (;;) {
        if (end > start && IsBlankByte(p[end - 1]))
            --end;
        else if (end - 4 >= start && IsWideBlank(p + end - 4))
            end -= 4;
        else if (end - 2 >= start && p[end - 2] == 0xA1 && p[end - 1] == 0xA1) {
            qsizetype at = start;
            while (at < end - 2)
                at = NextCharEnd(line.data(), at, end);
            if (at != end - 2)
                break;
            end -= 2;
        } else {
            break;
        }
    }
    return line.sliced(start, end - start);
}

// The titles of the candidates, read again from the text when the choice
// asks for one: most candidates of a book of short lines are never asked,
// and those asked are mostly asked in line order.
class TTitles
{
public:
    explicit TTitles(const TSourceText& text)
        : FText(text)
    {
    }
    QByteArrayView Bytes(const TCandidate& c) const { return TrimLine(FText.LineAt(StartOf(c.Line))); }
    // Valid until the next call.
    QStringView View(const TCandidate& c) const { return FDecoder.Decode(Bytes(c)); }
    uint64_t Key(const TCandidate& c) const { return KeyOf(View(c)); }

private:
    // A line a little after the one asked for last is walked to from there.
    qsizetype StartOf(int32_t line) const
    {
        constexpr int32_t walked = 64;
        if (line < FLine || line - FLine > walked) {
            FLine = line;
            FStart = FText.LineStart(line);
            return FStart;
        }
        for (; FLine < line; ++FLine)
            FStart = FText.StartAfter(FStart, FText.LineAt(FStart).size());
        return FStart;
    }

    const TSourceText& FText;
    mutable int32_t FLine = 0;
    mutable qsizetype FStart = 0;
    mutable TLineDecoder FDecoder;
};

uint16_t PairAt(QByteArrayView line, qsizetype at)
{
    return uint16_t(static_cast<uchar>(line[at]) << 8 | static_cast<uchar>(line[at + 1]));
}

// Whether a short line holds a mark of running text (， 。 ； ！ ？ … ： 、 or
// their ASCII kin), stepping character by character.
bool HasStop(QByteArrayView line)
{
    static constexpr std::array<uint16_t, 8> stops { 0xA3AC, 0xA1A3, 0xA3BB, 0xA3A1, 0xA3BF, 0xA1AD, 0xA3BA, 0xA1A2 };
    const char* p = line.data();
    const qsizetype end = line.size();
    // Sentences end in a stop, or in a stop and a closing quote (” A1B1):
    // most lines of text are told by their last characters. A title may
    // quote a phrase and end with the quote.
    const auto isStop = [](uint16_t pair) { return std::find(stops.begin(), stops.end(), pair) != stops.end(); };
    if (end >= 2) {
        const uint16_t last = PairAt(line, end - 2);
        if (isStop(last) || (last == 0xA1B1 && end >= 4 && isStop(PairAt(line, end - 4))))
            return true;
    }
    for (qsizetype at = 0; at < end;) {
        const auto b = static_cast<uchar>(p[at]);
        if (b < 0x80) {
            if (b == ',' || b == '.' || b == ';' || b == '!' || b == '?' || b == ':')
                return true;
            ++at;
            continue;
        }
        const qsizetype next = NextCharEnd(p, at, end);
        if (next - at == 2 && isStop(PairAt(line, at)))
            return true;
        at = next;
    }
    return false;
}

// The characters a heading may begin with, as byte pairs: 第 卷 【 〖 「 『 〔
// ☆ ★ ◆ ◇ ○ ● ■ □ ※ ◎, the numerals 一二三四五六七八九十零〇两百千, the first
// characters of front and back matter and of volume prefixes: 序 前 引 楔 著
// 作 译 再 新 初 后 尾 终 番 附 跋 自 原 代 总 导 正 上 中 下; （ 《 and the rules
// ＝ － ＊ ～ ─ ━; 章 of 章节目录; and in Traditional characters 後 譯 導 編 總
// 終 題.
constexpr std::array<uint16_t, 74> HeadingLeads { 0xB5DA, 0xBEED, 0xA1BE, 0xA1BC, 0xA1B8, 0xA1BA, 0xA1B2, 0xA1EE,
    0xA1EF, 0xA1F4, 0xA1F3, 0xA1F0, 0xA1F1, 0xA1F6, 0xA1F5, 0xA1F9, 0xA1F2, 0xD2BB, 0xB6FE, 0xC8FD, 0xCBC4, 0xCEE5,
    0xC1F9, 0xC6DF, 0xB0CB, 0xBEC5, 0xCAAE, 0xC1E3, 0xA996, 0xC1BD, 0xB0D9, 0xC7A7, 0xD0F2, 0xC7B0, 0xD2FD, 0xD0A8,
    0xD6F8, 0xD7F7, 0xD2EB, 0xD4D9, 0xD0C2, 0xB3F5, 0xBAF3, 0xCEB2, 0xD6D5, 0xB7AC, 0xB8BD, 0xB0CF, 0xD7D4, 0xD4AD,
    0xB4FA, 0xD7DC, 0xB5BC, 0xD5FD, 0xC9CF, 0xD6D0, 0xCFC2, 0xA3A8, 0xA1B6, 0xA3BD, 0xA3AD, 0xA3AA, 0xA1AB, 0xA9A4,
    0xA9A5, 0xD5C2, 0xE1E1, 0xD767, 0x8CA7, 0xBE8E, 0xBF82, 0xBD4B, 0xEE7D };

constexpr std::array<uint64_t, 0x10000 / 64> MakeLeadPairs()
{
    std::array<uint64_t, 0x10000 / 64> bits {};
    const auto set = [&bits](uint16_t pair) { bits[pair >> 6] |= uint64_t(1) << (pair & 63); };
    for (uint16_t pair : HeadingLeads)
        set(pair);
    for (uint16_t pair = 0xA3B0; pair <= 0xA3B9; ++pair)
        set(pair);
    return bits;
}

// Those and the full-width digits, one bit a pair, made when the program is
// built: every short line asks.
constexpr std::array<uint64_t, 0x10000 / 64> LeadPairs = MakeLeadPairs();

// Bytes a heading of a numbered or named style may begin with in the working
// form, and the close of "标题（12）"; everything else is only looked at when
// it is short and has no stops.
bool MayBeginHeading(QByteArrayView line)
{
    // Digits, capitals (Chapter, VIP卷), brackets and the marks of rules.
    const auto b0 = static_cast<uchar>(line[0]);
    if ((b0 >= '0' && b0 <= '9') || (b0 >= 'A' && b0 <= 'Z') || b0 == '[' || b0 == '(' || b0 == '=' || b0 == '-'
        || b0 == '*' || b0 == '~' || b0 == '#')
        return true;
    const auto last = static_cast<uchar>(line.back());
    if (last == ')' || (line.size() >= 2 && PairAt(line, line.size() - 2) == 0xA3A9))
        return true;
    if (line.size() < 2)
        return false;
    const uint16_t first = PairAt(line, 0);
    return (LeadPairs[first >> 6] >> (first & 63) & 1) != 0;
}

// How often each key occurs: an open table, since a book of short lines
// may have millions of candidates.
class TCopies
{
public:
    explicit TCopies(size_t expected)
    {
        size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        FSlots.assign(size, { 0, 0 });
    }
    void Add(uint64_t key) { ++Slot(key).second; }
    int Count(uint64_t key) { return Slot(key).second; }

private:
    std::pair<uint64_t, int>& Slot(uint64_t key)
    {
        // 0 marks a free slot; a key of 0 borrows 1.
        key = key == 0 ? 1 : key;
        size_t at = size_t(key ^ (key >> 29)) & (FSlots.size() - 1);
        while (FSlots[at].first != 0 && FSlots[at].first != key)
            at = (at + 1) & (FSlots.size() - 1);
        FSlots[at].first = key;
        return FSlots[at];
    }
    std::vector<std::pair<uint64_t, int>> FSlots;
};

double StepScore(const TCandidate& previous, const TCandidate& current, const TTitles& titles)
{
    const int a = previous.Ordinal;
    const int b = current.Ordinal;
    if (a < 0 || b < 0)
        return 0.5;
    const int step = b - a;
    // "第一章 16", "第二章 1": verses numbered within their chapters.
    if (previous.Part >= 0 && current.Part >= 0)
        return (step == 0 && current.Part == previous.Part + 1) || (step == 1 && current.Part <= 1) ? 1 : 0;
    // Volumes number their chapters anew: a 1 after more is a fresh start.
    if (step == 1 || (b <= 1 && a > 1))
        return 1;
    // A chapter in parts ("第十章（上）", "第十章（下）"), or a few missing.
    if (step == 0)
        return titles.Bytes(previous) == titles.Bytes(current) ? 0 : 0.5;
    if (step >= 2 && step <= 4)
        return 0.5;
    return 0;
}

bool IsChapterKind(TChapterRule rule)
{
    return !IsVolumeRule(rule) && rule != TChapterRule::Special && rule != TChapterRule::Titled;
}

// Lines of text between two candidates.
int32_t Gap(const TCandidate& a, const TCandidate& b)
{
    return b.NonBlank - a.NonBlank - 1;
}

struct TRuleJudgement {
    int Count = 0;
    double Continuity = 0; // steps that run on; 1 for rules without numbers
    double Spacing = 0; // pairs with text enough between them
    double Coverage = 0; // share of the book from the first to the last
    int FirstOrdinal = -1;
    int Restarts = 0; // numbers that go down
    double Score = 0;
};

TRuleJudgement Judge(
    std::span<const TCandidate* const> hits, int32_t minGap, const TSourceText& text, const TTitles& titles)
{
    TRuleJudgement j;
    j.Count = int(hits.size());
    if (hits.empty())
        return j;
    j.FirstOrdinal = hits.front()->Ordinal;
    const bool numbered = hits.front()->Ordinal >= 0;
    if (hits.size() == 1) {
        j.Continuity = 1;
        j.Spacing = 1;
    } else {
        for (size_t i = 1; i < hits.size(); ++i) {
            j.Continuity += numbered ? StepScore(*hits[i - 1], *hits[i], titles) : 1;
            j.Restarts += hits[i]->Ordinal < hits[i - 1]->Ordinal ? 1 : 0;
            j.Spacing += Gap(*hits[i - 1], *hits[i]) >= minGap ? 1 : 0;
        }
        j.Continuity /= double(hits.size() - 1);
        j.Spacing /= double(hits.size() - 1);
    }
    if (!text.Text.isEmpty())
        j.Coverage
            = double(text.LineStart(hits.back()->Line) - text.LineStart(hits.front()->Line)) / double(text.Text.size());
    j.Score = 0.6 * j.Continuity + 0.3 * j.Spacing + 0.1 * std::min(1.0, j.Coverage * 2);
    return j;
}

// A run of headings with no text between them, whose titles come again
// elsewhere or that is too long to be anything but a list, is a contents
// block.
bool MayBeHeader(TCandidateList& all, size_t i)
{
    const TCandidate& c = all[i];
    if (c.NumberOnly || c.SetAside)
        return false;
    return c.Ordinal < 0 || (i > 0 && Gap(all[i - 1], c) <= 2);
}

// Returns whether it set any aside.
bool SetAsideContents(TCandidateList& all, const TTitles& titles, const TScanFacts& facts)
{
    // Most books have no run at all: count copies only for one that has.
    if (!facts.AnyRun)
        return false;
    bool setAside = false;
    std::vector<uint64_t> keys;
    ReserveLarge(keys, all.size());
    TCopies copies(all.size());
    for (const TCandidate& c : all) {
        keys.push_back(titles.Key(c));
        copies.Add(keys.back());
    }
    size_t begin = 0;
    while (begin < all.size()) {
        size_t end = begin + 1;
        while (end < all.size() && Gap(all[end - 1], all[end]) == 0)
            ++end;
        const size_t length = end - begin;
        if (length >= size_t(ContentsRun)) {
            size_t again = 0;
            for (size_t i = begin; i < end; ++i)
                again += copies.Count(keys[i]) > 1 ? 1 : 0;
            if (again * 2 >= length || length >= 8) {
                // The body's first heading may follow the block at once: it
                // is the block's first entry again, or is listed nowhere else
                // and has text under it.
                size_t last = end;
                TCopies inBlock(length);
                for (size_t i = begin; i < end; ++i) {
                    const bool again = inBlock.Count(keys[i]) > 0;
                    inBlock.Add(keys[i]);
                    if (again) {
                        last = i;
                        break;
                    }
                }
                while (last > begin && copies.Count(keys[last - 1]) == 1 && all[last - 1].OverParagraph)
                    --last;
                for (size_t i = begin; i < last; ++i)
                    all[i].SetAside = true;
                setAside = setAside || last > begin;
            }
        }
        begin = end;
    }
    return setAside;
}

// A titled line repeated under the headings (the book's name, a site's
// banner) is a running header. Lines of a number alone may repeat where the
// numbering starts again.
// A header sits right under a heading, or is a line with no number that
// comes again and again: only those are counted. mayBeHeaders are they,
// unless contents were set aside since.
void SetAsideRunningHeaders(
    TCandidateList& all, const TTitles& titles, const std::vector<size_t>& mayBeHeaders, bool contentsSetAside)
{
    std::vector<size_t> counted;
    if (contentsSetAside) {
        for (size_t i = 0; i < all.size(); ++i)
            if (MayBeHeader(all, i))
                counted.push_back(i);
    }
    const std::vector<size_t>& indexes = contentsSetAside ? counted : mayBeHeaders;
    std::vector<uint64_t> keys;
    keys.reserve(indexes.size());
    for (size_t i : indexes)
        keys.push_back(titles.Key(all[i]));
    TCopies copies(indexes.size());
    for (uint64_t key : keys)
        copies.Add(key);
    for (size_t k = 0; k < indexes.size(); ++k)
        if (copies.Count(keys[k]) >= RunningHeaderCopies)
            all[indexes[k]].SetAside = true;
}

// A heading printed again as the first line of its text: the copy goes.
void SetAsideRepeatedHeadings(TCandidateList& all, const TTitles& titles)
{
    uint64_t keyBefore = 0;
    bool keyKnown = false;
    for (size_t i = 1; i < all.size(); ++i) {
        TCandidate& c = all[i];
        const TCandidate& before = all[i - 1];
        if (c.SetAside || before.SetAside || Gap(before, c) != 0) {
            keyKnown = false;
            continue;
        }
        if (!keyKnown)
            keyBefore = titles.Key(before);
        const uint64_t key = titles.Key(c);
        c.SetAside = key == keyBefore;
        keyBefore = key;
        keyKnown = !c.SetAside;
    }
}

// The middle one of the gaps between hits (the upper middle of an even
// count), counted rather than sorted: a rule may have millions of hits.
int32_t MedianGap(std::span<TCandidate* const> hits)
{
    constexpr int32_t counted = 1024;
    std::array<size_t, counted> counts {};
    std::vector<int32_t> wide;
    for (size_t k = 1; k < hits.size(); ++k) {
        const int32_t gap = Gap(*hits[k - 1], *hits[k]);
        if (gap >= 0 && gap < counted)
            ++counts[size_t(gap)];
        else
            wide.push_back(gap);
    }
    size_t rank = (hits.size() - 1) / 2; // the place nth_element would give
    for (int32_t gap = 0; gap < counted; ++gap) {
        if (rank < counts[size_t(gap)])
            return gap;
        rank -= counts[size_t(gap)];
    }
    std::nth_element(wide.begin(), wide.begin() + qsizetype(rank), wide.end());
    return wide[rank];
}

// A document quoted in the text with articles of its own numbers them anew
// in a short stretch, after which the book's own numbering goes on where it
// was: 36, 37, 1, 2, 3, 38. Such a stretch is set aside.
void SetAsideQuoted(std::vector<TCandidate*>& hits)
{
    if (hits.size() < 3)
        return;
    const int32_t typicalGap = MedianGap(hits);
    size_t i = 1;
    while (i < hits.size()) {
        const int before = hits[i - 1]->Ordinal;
        const int here = hits[i]->Ordinal;
        if (before < 0 || here < 0 || here >= before) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < hits.size() && hits[end]->Ordinal > hits[end - 1]->Ordinal && hits[end]->Ordinal <= before)
            ++end;
        const bool resumes = end < hits.size() && hits[end]->Ordinal > before && hits[end]->Ordinal <= before + 4;
        // Sections numbered anew in each chapter also resume a count; a quoted
        // document is dense beside the book's own headings.
        const double runGap
            = end - i > 1 ? double(hits[end - 1]->NonBlank - hits[i]->NonBlank) / double(end - i - 1) : 0;
        if (resumes && runGap * 3 <= double(typicalGap))
            for (size_t k = i; k < end; ++k)
                hits[k]->SetAside = true;
        i = end;
    }
    std::erase_if(hits, [](const TCandidate* c) { return c->SetAside; });
}

// Levels from the rules in the list: volumes above chapters, sections (节)
// below chapters when both are there.
class TLevels
{
public:
    void Take(TChapterRule rule)
    {
        FVolumes = FVolumes || IsVolumeRule(rule);
        FChapters = FChapters || (IsChapterKind(rule) && rule != TChapterRule::Jie);
    }
    int Of(TChapterRule rule) const
    {
        int rank = 0;
        if (rule == TChapterRule::Jie && FChapters)
            rank = 2;
        else if (IsChapterKind(rule))
            rank = 1;
        // Ranks in use close up: no volumes, no level for them.
        if (!FVolumes && rank > 0)
            --rank;
        return std::min(rank, 1);
    }

private:
    bool FVolumes = false;
    bool FChapters = false;
};

void SetLevels(std::vector<TChapterHeading>& headings)
{
    TLevels levels;
    for (const TChapterHeading& h : headings)
        levels.Take(h.Rule);
    for (TChapterHeading& h : headings)
        h.Level = levels.Of(h.Rule);
}

struct TChosen {
    std::vector<TChapterRule> Rules;
    // The list in line order; or, when it is one rule's hits as they are,
    // those hits borrowed rather than copied.
    std::vector<const TCandidate*> Hits;
    std::span<const TCandidate* const> Borrowed;

    std::span<const TCandidate* const> List() const
    {
        return Borrowed.empty() ? std::span<const TCandidate* const>(Hits) : Borrowed;
    }
    // Makes room for more hits after the list.
    void Own(size_t more)
    {
        ReserveLarge(Hits, List().size() + more);
        Hits.insert(Hits.end(), Borrowed.begin(), Borrowed.end());
        Borrowed = {};
    }
};

class TStructure
{
public:
    TStructure(TCandidateList& all, const TScanFacts& facts, const TTitles& titles, const TSourceText& text,
        int32_t nonBlankLines, int32_t setOffLines, int32_t isolatedLines)
        : FAll(all)
        , FTitles(titles)
        , FText(text)
        , FNonBlankLines(nonBlankLines)
        // Where only a few lines are set off by more blank lines than the
        // paragraphs, the book marks its headings so.
        , FSetOffMarksHeadings(setOffLines >= 3 && setOffLines * 4 <= nonBlankLines)
        , FIsolatedMarksHeadings(isolatedLines >= 3 && isolatedLines * 4 <= nonBlankLines)
    {
        const bool contentsSetAside = SetAsideContents(FAll, FTitles, facts);
        SetAsideRunningHeaders(FAll, FTitles, facts.MayBeHeaders, contentsSetAside);
        if (facts.AnyTouching)
            SetAsideRepeatedHeadings(FAll, FTitles);
        for (size_t r = 0; r < facts.Counts.size(); ++r)
            ReserveLarge(FByRule[r], facts.Counts[r]);
        for (TCandidate& c : FAll)
            if (!c.SetAside)
                FByRule[size_t(c.Rule)].push_back(&c);
        for (auto& hits : FByRule)
            SetAsideQuoted(hits);
        for (int r = 0; r < ChapterRuleCount; ++r)
            FJudged[size_t(r)] = Judge(Hits(TChapterRule(r)), MinGap(TChapterRule(r)), FText, FTitles);
    }

    std::span<const TCandidate* const> Hits(TChapterRule rule) const { return FByRule[size_t(rule)]; }
    // Candidates not set aside.
    size_t Kept() const
    {
        size_t kept = 0;
        for (const auto& hits : FByRule)
            kept += hits.size();
        return kept;
    }
    const TRuleJudgement& Judged(TChapterRule rule) const { return FJudged[size_t(rule)]; }

    TChosen Choose() const
    {
        TChosen chosen = ChooseNamed();
        // Volumes alone divide pieces of another style: 第一部 over 一, 二.
        const bool volumesOnly = !chosen.Rules.empty()
            && std::none_of(chosen.Rules.begin(), chosen.Rules.end(), [](TChapterRule r) { return IsChapterKind(r); });
        if (chosen.Rules.empty() || volumesOnly) {
            TChosen below = ChooseList();
            const TChosen titled = ChooseTitled();
            if (!titled.Rules.empty()
                && std::find(below.Rules.begin(), below.Rules.end(), TChapterRule::Titled) == below.Rules.end())
                below.Rules.push_back(TChapterRule::Titled);
            ReserveLarge(below.Hits, below.Hits.size() + titled.Hits.size());
            below.Hits.insert(below.Hits.end(), titled.Hits.begin(), titled.Hits.end());
            AddSections(below);
            if (!volumesOnly) {
                chosen = std::move(below);
            } else if (!below.Rules.empty()) {
                chosen.Own(below.List().size());
                chosen.Hits.insert(chosen.Hits.end(), below.List().begin(), below.List().end());
                chosen.Rules.insert(chosen.Rules.end(), below.Rules.begin(), below.Rules.end());
            }
        }
        // Front and back matter comes with any structure; on its own it is
        // structure when there are a few of it.
        const auto special = Hits(TChapterRule::Special);
        if (!special.empty() && (!chosen.Rules.empty() || special.size() >= 2)) {
            chosen.Rules.push_back(TChapterRule::Special);
            chosen.Own(special.size());
            chosen.Hits.insert(chosen.Hits.end(), special.begin(), special.end());
        }
        // The hits of one rule are in line order already.
        if (chosen.Rules.size() > 1) {
            const auto byLine = [](const TCandidate* a, const TCandidate* b) { return a->Line < b->Line; };
            if (!std::is_sorted(chosen.Hits.begin(), chosen.Hits.end(), byLine))
                std::sort(chosen.Hits.begin(), chosen.Hits.end(), byLine);
            chosen.Hits.erase(std::unique(chosen.Hits.begin(), chosen.Hits.end()), chosen.Hits.end());
        }
        return chosen;
    }

private:
    static int32_t MinGap(TChapterRule rule) { return IsNamedRule(rule) ? 1 : 3; }

    bool NamedKept(TChapterRule rule) const
    {
        const TRuleJudgement& j = Judged(rule);
        return j.Count >= 3 && j.Continuity >= 0.6 && j.Spacing >= 0.6;
    }

    TChosen ChooseNamed() const
    {
        TChosen chosen;
        int most = 0;
        for (int r = 0; r <= int(TChapterRule::VolumeTitle); ++r)
            if (NamedKept(TChapterRule(r)) && IsChapterKind(TChapterRule(r)))
                most = std::max(most, Judged(TChapterRule(r)).Count);
        for (int r = 0; r <= int(TChapterRule::VolumeTitle); ++r) {
            const auto rule = TChapterRule(r);
            const TRuleJudgement& j = Judged(rule);
            bool kept = NamedKept(rule);
            // A handful of another unit in a corner of a long book is quoted.
            if (kept && most > 0 && j.Count * 10 < most && j.Coverage < 0.1)
                kept = false;
            // Volumes come along with chapters even when there are few.
            if (!kept && IsVolumeRule(rule) && most > 0 && j.Count >= 1 && j.Count < 3)
                kept = j.Continuity >= 0.5 && j.Spacing >= 1 && (j.FirstOrdinal <= 2 || j.FirstOrdinal < 0);
            if (kept)
                chosen.Rules.push_back(rule);
        }
        if (chosen.Rules.size() == 1) {
            chosen.Borrowed = Hits(chosen.Rules.front());
            return chosen;
        }
        size_t size = 0;
        for (TChapterRule rule : chosen.Rules)
            size += Hits(rule).size();
        ReserveLarge(chosen.Hits, size);
        for (TChapterRule rule : chosen.Rules) {
            const auto hits = Hits(rule);
            chosen.Hits.insert(chosen.Hits.end(), hits.begin(), hits.end());
        }
        return chosen;
    }

    // Numbered lists, marks and bare numerals make the chapters of a book
    // with no named headings: the best of them that runs on and is spread.
    TChosen ChooseList() const
    {
        TChosen chosen;
        double best = 0;
        bool bestRunsOn = false;
        for (int r = int(TChapterRule::NumberComma); r <= int(TChapterRule::BareNumber); ++r) {
            const auto rule = TChapterRule(r);
            const TRuleJudgement& j = Judged(rule);
            const bool numbered = rule != TChapterRule::Marked;
            if (j.Count < 3 || j.Spacing < 0.7 || j.Continuity < 0.7)
                continue;
            if (numbered && j.FirstOrdinal > 2)
                continue;
            if (!numbered && j.Coverage < 0.3)
                continue;
            // A list that runs on through the book without starting again is
            // its top level; lists that start again divide its pieces.
            const bool runsOn = numbered && j.Restarts == 0 && j.Coverage >= 0.5;
            const double score = j.Score * double(j.Count);
            if ((runsOn && !bestRunsOn) || (runsOn == bestRunsOn && score > best)) {
                best = score;
                bestRunsOn = runsOn;
                chosen.Rules = { rule };
            }
        }
        if (chosen.Rules.empty())
            return chosen;
        const auto hits = Hits(chosen.Rules.front());
        chosen.Hits.assign(hits.begin(), hits.end());
        AddParentTitles(chosen, hits);
        return chosen;
    }

    // Pieces divide themselves into sections numbered anew in each (一, 二
    // ...; 一、标题; 第一幕): in a book of titled pieces, a run of one style
    // that counts up from 1 within one piece, with text between its items,
    // is that piece's sections.
    void AddSections(TChosen& chosen) const
    {
        if (std::find(chosen.Rules.begin(), chosen.Rules.end(), TChapterRule::Titled) == chosen.Rules.end())
            return;
        std::vector<int32_t> pieces;
        for (const TCandidate* c : chosen.List())
            if (c->Rule == TChapterRule::Titled)
                pieces.push_back(c->Line);
        std::vector<const TCandidate*> sections;
        std::vector<TChapterRule> rules;
        for (const TChapterRule rule : { TChapterRule::NumberComma, TChapterRule::NumberDot, TChapterRule::HanziComma,
                 TChapterRule::HanziSpace, TChapterRule::BareNumber, TChapterRule::Mu }) {
            if (std::find(chosen.Rules.begin(), chosen.Rules.end(), rule) != chosen.Rules.end())
                continue;
            const auto hits = Hits(rule);
            const size_t before = sections.size();
            for (size_t i = 0; i < hits.size();) {
                size_t end = i + 1;
                while (end < hits.size() && hits[end]->Ordinal == hits[end - 1]->Ordinal + 1
                    && Gap(*hits[end - 1], *hits[end]) >= 1)
                    ++end;
                const auto next = std::upper_bound(pieces.begin(), pieces.end(), hits[i]->Line);
                const bool inOnePiece = next != pieces.begin() && (next == pieces.end() || *next > hits[end - 1]->Line);
                if (hits[i]->Ordinal == 1 && end - i >= 2 && inOnePiece)
                    sections.insert(sections.end(), hits.begin() + qsizetype(i), hits.begin() + qsizetype(end));
                i = end;
            }
            if (sections.size() > before)
                rules.push_back(rule);
        }
        if (sections.empty())
            return;
        chosen.Own(sections.size());
        chosen.Hits.insert(chosen.Hits.end(), sections.begin(), sections.end());
        chosen.Rules.insert(chosen.Rules.end(), rules.begin(), rules.end());
    }

    // Where a list starts (again) right under a titled line, that line is
    // the title of the piece the list divides.
    void AddParentTitles(TChosen& chosen, std::span<const TCandidate* const> hits) const
    {
        std::unordered_map<int32_t, const TCandidate*> titledAt;
        for (const TCandidate& c : FAll)
            if (c.Rule == TChapterRule::Titled && !c.SetAside)
                titledAt[c.NonBlank] = &c;
        bool added = false;
        for (size_t i = 0; i < hits.size(); ++i) {
            const bool starts = i == 0 || hits[i]->Ordinal <= hits[i - 1]->Ordinal;
            if (!starts)
                continue;
            const auto title = titledAt.find(hits[i]->NonBlank - 1);
            // The first line of a book is its name.
            if (title == titledAt.end() || title->second->NonBlank == 0)
                continue;
            chosen.Hits.push_back(title->second);
            added = true;
        }
        if (added)
            chosen.Rules.push_back(TChapterRule::Titled);
    }

    // Essays: short lines without stops, each followed by a paragraph, spread
    // over the book and few among its lines.
    TChosen ChooseTitled() const
    {
        TChosen chosen;
        std::vector<const TCandidate*> hits;
        const auto titled = Hits(TChapterRule::Titled);
        std::vector<uint64_t> keys;
        keys.reserve(titled.size());
        TCopies copies(titled.size());
        // A line of a contents block is no copy: it stands over another
        // short line, not over text.
        for (const TCandidate* c : titled) {
            keys.push_back(FTitles.Key(*c));
            if (c->OverParagraph || c->SetOff || c->Isolated)
                copies.Add(keys.back());
        }
        // The first line of a book is its name, and the lines near the start
        // that carry it again are its title page; an essay's title is its own.
        QString name;
        if (!titled.empty() && titled.front()->NonBlank == 0)
            name = FTitles.View(*titled.front()).toString().remove(u'《').remove(u'》');
        const auto onTitlePage = [&](const TCandidate& c) {
            return c.NonBlank < TitlePageLines && name.size() >= 2 && FTitles.View(c).contains(name);
        };
        for (size_t i = 0; i < titled.size(); ++i) {
            const TCandidate* c = titled[i];
            if (c->NonBlank == 0 || copies.Count(keys[i]) > 1 || onTitlePage(*c))
                continue;
            const QStringView title = FTitles.View(*c);
            const qsizetype chars = title.size();
            // A title that opens with a quotation may be a cry: only one set
            // apart is taken.
            const bool quoted = title.front() == u'“';
            const bool marked = (FSetOffMarksHeadings && c->SetOff) || (FIsolatedMarksHeadings && c->Isolated);
            const bool overParagraph
                = !FSetOffMarksHeadings && !quoted && c->OverParagraph && chars >= 2 && chars <= 20;
            if (marked || overParagraph)
                hits.push_back(c);
        }
        // Essays are a few pages each: titles far apart are the odd inset
        // letter or poem of a novel.
        const bool marks = FSetOffMarksHeadings || FIsolatedMarksHeadings;
        const double count = double(hits.size());
        const double most = (marks ? 0.25 : 0.04) * double(FNonBlankLines);
        if (count < 4 || count > most || count * 400 < double(FNonBlankLines))
            return chosen;
        const TRuleJudgement j = Judge(hits, marks ? 1 : 4, FText, FTitles);
        if (j.Spacing < 0.8 || j.Coverage < 0.5)
            return chosen;
        chosen.Rules = { TChapterRule::Titled };
        chosen.Hits = hits;
        return chosen;
    }

    TCandidateList& FAll;
    const TTitles& FTitles;
    const TSourceText& FText;
    int32_t FNonBlankLines = 0;
    bool FSetOffMarksHeadings = false;
    bool FIsolatedMarksHeadings = false;
    std::array<std::vector<TCandidate*>, ChapterRuleCount> FByRule;
    std::array<TRuleJudgement, ChapterRuleCount> FJudged;
};

} // namespace

TChapterScan DetectChapters(const TSourceText& text, const std::atomic<bool>* cancel)
{
    TChapterScan scan;
    const QByteArrayView bytes = text.Text;
    TCandidateList all;
    TScanFacts facts;
    bool cancelled = false;
    int32_t nonBlank = 0;
    int32_t setOffLines = 0;
    int32_t isolatedLines = 0;
    int blanksBefore = 2; // the first line is set off
    bool lastBlankBefore = false; // the last non-blank line had a blank one before it
    bool waiting = false; // the last candidate waits for the next line's length
    // A short line that can only be an essay's title is decoded once the
    // next line says it may be one: set off, over a paragraph or over a list.
    // A book of short lines then costs no decoding for them.
    struct {
        bool Active = false;
        QByteArrayView Line;
        qsizetype Index = 0;
        int32_t NonBlank = 0;
        bool SetOff = false;
        bool BlankBefore = false;
    } pending;
    TLineDecoder lineDecoder;
    TLineDecoder pendingDecoder;
    const TTitles titles(text);

    TCandidate* last = nullptr; // the candidate taken last
    const auto add = [&](qsizetype k, int32_t index, bool setOff, bool blankBefore, const THeadingMatch& match) {
        TCandidate& c = all.emplace_back();
        c.Line = int32_t(k);
        c.NonBlank = index;
        c.Ordinal = match.Ordinal;
        c.Part = int16_t(std::min(match.Part, int(INT16_MAX)));
        c.Rule = match.Rule;
        c.NumberOnly = match.NumberOnly;
        c.SetOff = setOff;
        c.BlankBefore = blankBefore;
        const int32_t gap = last ? Gap(*last, c) : INT32_MAX;
        facts.AnyTouching = facts.AnyTouching || gap == 0;
        facts.Run = gap == 0 ? facts.Run + 1 : 1;
        facts.AnyRun = facts.AnyRun || facts.Run >= size_t(ContentsRun);
        ++facts.Counts[size_t(c.Rule)];
        // As MayBeHeader asks, with nothing set aside yet.
        if (!c.NumberOnly && (c.Ordinal < 0 || gap <= 2))
            facts.MayBeHeaders.push_back(all.size() - 1);
        last = &c;
    };
    const auto settle = [&](qsizetype nextBytes, bool nextIsList, bool blankAfter) {
        if (!pending.Active)
            return;
        pending.Active = false;
        const bool isolated = pending.BlankBefore && blankAfter;
        if (!pending.SetOff && !isolated && nextBytes < ParagraphBytes && !nextIsList)
            return;
        const QStringView decoded = pendingDecoder.Decode(pending.Line);
        const std::optional<THeadingMatch> match = MatchHeadingLine(decoded);
        if (!match)
            return;
        add(pending.Index, pending.NonBlank, pending.SetOff, pending.BlankBefore, *match);
        last->OverParagraph = nextBytes >= ParagraphBytes;
        last->Isolated = isolated;
    };
    // The line before this one, when it was a candidate, learns what follows it.
    const auto follow = [&](qsizetype bytes, bool blankBefore) {
        if (waiting) {
            last->OverParagraph = bytes >= ParagraphBytes;
            last->Isolated = last->BlankBefore && blankBefore;
        }
        waiting = false;
        isolatedLines += lastBlankBefore && blankBefore ? 1 : 0;
        lastBlankBefore = blankBefore;
    };

    const auto scanLine = [&](qsizetype k, qsizetype start, qsizetype length) {
        if (cancel && k % LinesPerCancelCheck == 0 && cancel->load(std::memory_order_relaxed)) {
            cancelled = true;
            return false;
        }
        if (length == 0) {
            ++blanksBefore;
            return true;
        }
        // Body paragraphs are long: most lines end here.
        if (length > MaxHeadingBytes + 64) {
            follow(length, blanksBefore > 0);
            settle(length, false, blanksBefore > 0);
            ++nonBlank;
            setOffLines += blanksBefore >= 2 ? 1 : 0;
            blanksBefore = 0;
            return true;
        }
        const QByteArrayView line = TrimLine(bytes.sliced(start, length));
        if (line.isEmpty()) {
            ++blanksBefore;
            return true;
        }
        const bool blankBefore = blanksBefore > 0;
        follow(line.size(), blankBefore);
        const int32_t index = nonBlank++;
        const bool setOff = blanksBefore >= 2;
        setOffLines += setOff ? 1 : 0;
        blanksBefore = 0;
        if (line.size() > MaxHeadingBytes || !MayBeginHeading(line)) {
            settle(line.size(), false, blankBefore);
            if (line.size() <= MaxTitledBytes && !HasStop(line))
                pending = { true, line, k, index, setOff, blankBefore };
            return true;
        }
        std::optional<THeadingMatch> match = MatchNumberedBytes(line, lineDecoder);
        if (!match)
            match = MatchHeadingLine(lineDecoder.Decode(line));
        settle(line.size(),
            match && match->Rule >= TChapterRule::NumberComma && match->Rule <= TChapterRule::BareNumber, blankBefore);
        if (!match)
            return true;
        add(k, index, setOff, blankBefore, *match);
        waiting = true;
        return true;
    };
    // The lines walked here rather than through the text's own walk: in a
    // book of short lines the finding of line ends is a good part of the
    // scan, and inline it costs less.
    for (qsizetype k = 0, start = 0; k < text.LineCount(); ++k) {
        const qsizetype length = FindLineEnd(bytes, start) - start;
        if (!scanLine(k, start, length))
            break;
        start = text.StartAfter(start, length);
    }
    settle(0, false, false);
    if (cancelled) {
        scan.Cancelled = true;
        return scan;
    }

    const TStructure structure(all, facts, titles, text, nonBlank, setOffLines, isolatedLines);
    const TChosen chosen = structure.Choose();
    // Every rule of the list has headings in it: the levels follow from the
    // rules.
    TLevels levels;
    for (TChapterRule rule : chosen.Rules)
        levels.Take(rule);
    std::array<int8_t, ChapterRuleCount> levelOf {};
    for (int r = 0; r < ChapterRuleCount; ++r)
        levelOf[size_t(r)] = int8_t(levels.Of(TChapterRule(r)));
    const std::span<const TCandidate* const> list = chosen.List();
    ReserveLarge(scan.Headings, list.size());
    for (const TCandidate* c : list)
        scan.Headings.push_back({ c->Line, c->Rule, levelOf[size_t(c->Rule)] });
    scan.Detected = chosen.Rules;
    // The list is among the kept candidates: the others are the rest.
    const size_t others = structure.Kept() - list.size();
    if (others > 0) {
        for (const TCandidate* c : list)
            c->Listed = true;
        ReserveLarge(scan.Candidates, others);
        for (const TCandidate& c : all)
            if (!c.SetAside && !c.Listed)
                scan.Candidates.push_back({ c.Line, c.Rule, 0 });
    }
    for (int r = 0; r < ChapterRuleCount; ++r) {
        const TRuleJudgement& j = structure.Judged(TChapterRule(r));
        if (j.Count > 0)
            scan.Rules.push_back({ TChapterRule(r), j.Count, j.Score });
    }
    std::stable_sort(scan.Rules.begin(), scan.Rules.end(),
        [](const TChapterRuleHits& a, const TChapterRuleHits& b) { return a.Score > b.Score; });
    return scan;
}

std::vector<TChapterHeading> HeadingsOf(const TChapterScan& scan, std::span<const TChapterRule> rules)
{
    if (std::equal(rules.begin(), rules.end(), scan.Detected.begin(), scan.Detected.end()))
        return scan.Headings;
    std::vector<TChapterHeading> headings;
    const bool withSpecial = !rules.empty();
    auto take = [&](const std::vector<TChapterHeading>& from) {
        for (const TChapterHeading& heading : from) {
            const bool chosen = std::find(rules.begin(), rules.end(), heading.Rule) != rules.end();
            if (chosen || (withSpecial && heading.Rule == TChapterRule::Special))
                headings.push_back(heading);
        }
    };
    take(scan.Headings);
    take(scan.Candidates);
    std::stable_sort(headings.begin(), headings.end(),
        [](const TChapterHeading& a, const TChapterHeading& b) { return a.Line < b.Line; });
    SetLevels(headings);
    return headings;
}

std::vector<TChapterChoice> ChapterChoices(const TChapterScan& scan)
{
    std::vector<TChapterChoice> choices;
    QStringList names;
    for (TChapterRule rule : scan.Detected)
        names << ChapterRuleName(rule);
    choices.push_back({ QStringLiteral("自动（") + (names.isEmpty() ? QStringLiteral("无") : names.join(u" + "))
            + QStringLiteral("）"),
        scan.Detected });
    for (const TChapterRuleHits& hits : scan.Rules) {
        const bool alone = scan.Detected.size() == 1 && scan.Detected.front() == hits.Rule;
        if (alone)
            continue;
        choices.push_back(
            { ChapterRuleName(hits.Rule) + QStringLiteral("（") + QString::number(hits.Count) + QStringLiteral("）"),
                { hits.Rule } });
    }
    choices.push_back({ QStringLiteral("无"), {} });
    return choices;
}

QString HeadingTitle(QByteArrayView line)
{
    const QString text = FromGbk(line);
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c.isSpace() || c == u'　' || c == u'\uFEFF'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

QString HeadingTitle(const TSourceText& text, int32_t line)
{
    if (line < 0 || line >= text.LineCount())
        return {};
    return HeadingTitle(text.Line(line));
}
