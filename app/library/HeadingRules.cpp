#include "app/library/HeadingRules.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{

const QString NumberedUnits = QStringLiteral("章回节卷集部篇编话");

// Character classes, looked up in one table: the scan asks them for every
// character of every line that may be a heading.
enum : uint8_t {
    ClassBlank = 1,
    ClassSeparator = 2,
    ClassDigit = 4,
    ClassHanziNumeral = 8,
    ClassStop = 16,
    ClassClauseStart = 32,
    ClassParticle = 64,
};

constexpr std::array<uint8_t, 0x10000> MakeCharClasses()
{
    std::array<uint8_t, 0x10000> t {};
    auto mark = [&t](const char16_t* chars, uint8_t flag) {
        for (const char16_t* c = chars; *c; ++c)
            t[*c] |= flag;
    };
    mark(u" \t\u3000\u00A0", ClassBlank);
    mark(u"：:、.．·・-—_－～~（(【[「『〔", ClassSeparator);
    mark(u"0123456789０１２３４５６７８９", ClassDigit);
    // Traditional forms too: 兩 萬 貳 參 陸.
    mark(u"零〇一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟廿卅卌兩萬貳參陸", ClassHanziNumeral);
    mark(u"，。；！？,;!?…", ClassStop);
    mark(u"的了着过中里是也都就还又说讲写提已被把和過裡裏還說講寫", ClassClauseStart);
    mark(u"的了着过過", ClassParticle);
    return t;
}

// Made when the program is built: a lookup costs no guard of a static.
constexpr std::array<uint8_t, 0x10000> CharClasses = MakeCharClasses();

bool Is(QChar c, uint8_t flags)
{
    return (CharClasses[c.unicode()] & flags) != 0;
}

bool IsBlank(QChar c)
{
    return Is(c, ClassBlank);
}

bool IsSeparator(QChar c)
{
    return Is(c, ClassSeparator | ClassBlank);
}

bool IsDigit(QChar c)
{
    return Is(c, ClassDigit);
}

bool IsHanziNumeral(QChar c)
{
    return Is(c, ClassHanziNumeral);
}

bool IsNumeral(QChar c)
{
    return Is(c, ClassDigit | ClassHanziNumeral);
}

bool IsStop(QChar c)
{
    return Is(c, ClassStop);
}

bool IsHan(QChar c)
{
    return c.unicode() >= 0x3400 && c.unicode() < 0xA000;
}

// Stops counted as breaks: a run of them ("……！", "？！") is one.
int StopCount(QStringView text)
{
    int count = 0;
    bool inRun = false;
    for (QChar c : text) {
        const bool stop = IsStop(c);
        count += stop && !inRun ? 1 : 0;
        inRun = stop;
    }
    return count;
}

QStringView TrimBlanks(QStringView text)
{
    while (!text.isEmpty() && IsBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && IsBlank(text.back()))
        text.chop(1);
    return text;
}

// Body text reads as sentences: a title glued to its number, or a title of
// a list style, has no stop at all and does not begin like a clause.
bool ReadsAsBareTitle(QStringView title)
{
    if (title.isEmpty() || StopCount(title) > 0)
        return false;
    return !Is(title.front(), ClassClauseStart);
}

// A list item's title: no stops, and not a particle that only goes after a
// word.
bool ReadsAsListTitle(QStringView title)
{
    if (title.isEmpty() || StopCount(title) > 0)
        return false;
    return !Is(title.front(), ClassParticle);
}

// A title after a separator may carry a question or an exclamation, but not
// read as running text.
bool ReadsAsSeparatedTitle(QStringView title)
{
    if (title.isEmpty())
        return true;
    const QChar last = title.back();
    if (last == u'。' || last == u'，' || last == u'；' || last == u',' || last == u';')
        return false;
    return StopCount(title) <= 2;
}

// The Simplified form of a Traditional heading unit (節 話 編); others as
// they are.
char16_t SimplifiedUnit(QChar unit)
{
    switch (unit.unicode()) {
    case u'節':
        return u'节';
    case u'話':
        return u'话';
    case u'編':
        return u'编';
    default:
        return unit.unicode();
    }
}

// Words that begin with a heading unit: "第三回合", "第二部分", "第一集团",
// in either script.
bool IsUnitWord(QChar unit, QChar next)
{
    switch (SimplifiedUnit(unit)) {
    case u'回':
        return next == u'合' || next == u'事' || next == u'家' || next == u'头';
    case u'部':
        return next == u'分' || next == u'队' || next == u'门' || next == u'下';
    case u'集':
        return next == u'团' || next == u'團' || next == u'合' || next == u'中';
    case u'节':
        return next == u'课' || next == u'課' || next == u'目';
    case u'篇':
        return next == u'幅';
    case u'卷':
        return next == u'轴' || next == u'軸';
    case u'话':
        return next == u'说' || next == u'說' || next == u'题' || next == u'題';
    case u'幕':
        return next == u'后' || next == u'後' || next == u'僚' || next == u'布';
    default:
        return false;
    }
}

int ChineseDigit(QChar c)
{
    switch (c.unicode()) {
    case u'零':
    case u'〇':
        return 0;
    case u'一':
    case u'壹':
        return 1;
    case u'二':
    case u'两':
    case u'兩':
    case u'贰':
    case u'貳':
        return 2;
    case u'三':
    case u'叁':
    case u'參':
        return 3;
    case u'四':
    case u'肆':
        return 4;
    case u'五':
    case u'伍':
        return 5;
    case u'六':
    case u'陆':
    case u'陸':
        return 6;
    case u'七':
    case u'柒':
        return 7;
    case u'八':
    case u'捌':
        return 8;
    case u'九':
    case u'玖':
        return 9;
    default:
        return -1;
    }
}

// Twenty, thirty and forty in one character, as older books number: 廿一 is
// twenty-one.
int ChineseTens(QChar c)
{
    switch (c.unicode()) {
    case u'廿':
        return 20;
    case u'卅':
        return 30;
    case u'卌':
        return 40;
    default:
        return 0;
    }
}

int ChineseUnit(QChar c)
{
    switch (c.unicode()) {
    case u'十':
    case u'拾':
        return 10;
    case u'百':
    case u'佰':
        return 100;
    case u'千':
    case u'仟':
        return 1000;
    case u'万':
    case u'萬':
        return 10000;
    default:
        return 0;
    }
}

int ParseChinese(QStringView text)
{
    bool hasUnit = false;
    for (QChar c : text)
        hasUnit = hasUnit || ChineseUnit(c) > 0 || ChineseTens(c) > 0;
    if (!hasUnit) {
        // "一〇五", and "一二" as some books write twelve: digit by digit.
        int value = 0;
        for (QChar c : text) {
            const int d = ChineseDigit(c);
            if (d < 0 || value > 100000)
                return -1;
            value = value * 10 + d;
        }
        return value;
    }
    int total = 0;
    int section = 0;
    int digit = -1;
    for (QChar c : text) {
        const int d = ChineseDigit(c);
        if (d >= 0) {
            digit = d;
            continue;
        }
        if (const int tens = ChineseTens(c); tens > 0) {
            if (digit >= 0)
                return -1;
            section += tens;
            continue;
        }
        const int unit = ChineseUnit(c);
        if (unit == 0)
            return -1;
        if (unit == 10000) {
            total = (total + section + std::max(digit, 0)) * 10000;
            section = 0;
        } else {
            // "十二": a unit without a digit before it counts once.
            section += (digit < 0 ? 1 : digit) * unit;
        }
        digit = -1;
    }
    return total + section + std::max(digit, 0);
}

// The numeral at the start of text (blanks around it allowed), its value and
// where it ends; false when there is none.
bool TakeNumber(QStringView text, int& value, qsizetype& end)
{
    qsizetype at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    const qsizetype start = at;
    while (at < text.size() && IsNumeral(text[at]))
        ++at;
    if (at == start)
        return false;
    value = ParseChapterNumber(text.mid(start, at - start));
    if (value < 0)
        return false;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    end = at;
    return true;
}

// The title after a number or keyword: nothing, a separator and a title, or
// a title glued to it that does not read as a sentence.
bool TitleFits(QStringView rest)
{
    if (rest.isEmpty())
        return true;
    if (IsSeparator(rest[0]) || IsBlank(rest[0])) {
        qsizetype at = 0;
        while (at < rest.size() && (IsSeparator(rest[at]) || IsBlank(rest[at])))
            ++at;
        return ReadsAsSeparatedTitle(rest.mid(at));
    }
    return ReadsAsBareTitle(rest);
}

// The rule of a heading unit; nothing for any other character.
std::optional<TChapterRule> UnitRule(QChar c)
{
    switch (SimplifiedUnit(c)) {
    case u'章':
        return TChapterRule::Zhang;
    case u'回':
        return TChapterRule::Hui;
    case u'节':
        return TChapterRule::Jie;
    case u'卷':
        return TChapterRule::Juan;
    case u'集':
        return TChapterRule::Ji;
    case u'部':
        return TChapterRule::Bu;
    case u'篇':
        return TChapterRule::Pian;
    case u'编':
        return TChapterRule::Bian;
    case u'话':
        return TChapterRule::Hua;
    case u'幕':
        return TChapterRule::Mu;
    default:
        return std::nullopt;
    }
}

// "第N章 标题" and its kin.
// What follows a volume's short title and the blanks after it; empty when
// the text has no such title.
QStringView AfterVolumeTitle(QStringView text)
{
    constexpr qsizetype maxTitle = 12;
    qsizetype end = 0;
    while (end < text.size() && end <= maxTitle && !IsBlank(text[end]))
        ++end;
    if (end == 0 || end > maxTitle || end >= text.size())
        return {};
    return TrimBlanks(text.mid(end));
}

std::optional<THeadingMatch> MatchNumbered(QStringView line)
{
    if (!line.startsWith(u'第'))
        return std::nullopt;
    int value = 0;
    qsizetype end = 0;
    if (!TakeNumber(line.mid(1), value, end))
        return std::nullopt;
    const qsizetype unitAt = 1 + end;
    if (unitAt >= line.size())
        return std::nullopt;
    const std::optional<TChapterRule> unit = UnitRule(line[unitAt]);
    if (!unit)
        return std::nullopt;
    const QStringView rest = line.mid(unitAt + 1);
    if (!rest.isEmpty() && IsUnitWord(line[unitAt], rest[0]))
        return std::nullopt;
    if (!TitleFits(rest))
        return std::nullopt;
    THeadingMatch match { *unit, value, TrimBlanks(rest).isEmpty() };
    if (const QStringView title = TrimBlanks(rest); !title.isEmpty() && title.size() <= 5 && IsBlank(rest.front()))
        match.Part = ParseChapterNumber(title);
    // "第一卷 第三章 标题", or "第一卷 风起 第三章 标题" with the volume's
    // own title between: the chapter is what the line opens.
    if (IsVolumeRule(match.Rule)) {
        const QStringView inside = TrimBlanks(rest);
        std::optional<THeadingMatch> inner = MatchNumbered(inside);
        if (!inner)
            inner = MatchNumbered(AfterVolumeTitle(inside));
        if (inner && !IsVolumeRule(inner->Rule))
            return inner;
    }
    return match;
}

// What follows the unit of "第12章 标题" (rest, from just after the unit) in
// one pass over its characters; nothing when the line needs the full rules
// of MatchNumbered, which then decide.
std::optional<THeadingMatch> NumberedAfterUnit(QChar unit, int value, QStringView rest)
{
    const std::optional<TChapterRule> rule = UnitRule(unit);
    if (value < 0 || !rule || IsVolumeRule(*rule))
        return std::nullopt;
    THeadingMatch match { *rule, value, rest.isEmpty() };
    if (match.NumberOnly)
        return match;
    const char16_t* const p = rest.utf16();
    const qsizetype size = rest.size();
    if (IsUnitWord(unit, p[0]))
        return std::nullopt;
    const uint8_t first = CharClasses[p[0]];
    if ((first & (ClassSeparator | ClassBlank)) == 0) {
        // Glued to its number: no stops, and not the start of a clause.
        if ((first & ClassClauseStart) != 0)
            return std::nullopt;
        for (qsizetype i = 0; i < size; ++i)
            if ((CharClasses[p[i]] & ClassStop) != 0)
                return std::nullopt;
        return match;
    }
    qsizetype title = 0;
    while (title < size && (CharClasses[p[title]] & (ClassSeparator | ClassBlank)) != 0)
        ++title;
    // After a separator a title may ask or exclaim, but not run on.
    int stops = 0;
    bool numerals = true;
    for (qsizetype i = title; i < size; ++i) {
        const uint8_t c = CharClasses[p[i]];
        // A run of stops ("……！") is one break, as StopCount counts it.
        stops += (c & ClassStop) != 0 && (i == title || (CharClasses[p[i - 1]] & ClassStop) == 0) ? 1 : 0;
        numerals = numerals && (c & (ClassDigit | ClassHanziNumeral)) != 0;
    }
    const char16_t last = p[size - 1];
    if (title < size && (stops > 2 || last == u'。' || last == u'，' || last == u'；' || last == u',' || last == u';'))
        return std::nullopt;
    // A short title after a blank may be the number of a part.
    if ((first & ClassBlank) != 0) {
        qsizetype blanks = 0;
        while (blanks < size && (CharClasses[p[blanks]] & ClassBlank) != 0)
            ++blanks;
        if (size - blanks <= 5 && numerals)
            match.Part = ParseChapterNumber(rest.sliced(blanks));
    }
    return match;
}

// The common "第12章 标题" of a chapter (not a volume) in one pass over the
// characters, for books of millions of such lines; nothing when the line
// needs the full rules of MatchNumbered, which then decide. Gives what
// MatchNumbered gives.
std::optional<THeadingMatch> QuickNumbered(QStringView line)
{
    const char16_t* const p = line.utf16();
    const qsizetype size = line.size();
    qsizetype at = 1;
    bool arabic = true;
    for (; at < size; ++at) {
        const uint8_t c = CharClasses[p[at]];
        if ((c & (ClassDigit | ClassHanziNumeral)) == 0)
            break;
        arabic = arabic && (c & ClassDigit) != 0;
    }
    if (at == 1 || at >= size || (arabic && at > 8))
        return std::nullopt;
    int value = 0;
    if (arabic) {
        for (qsizetype i = 1; i < at; ++i)
            value = value * 10 + (p[i] <= u'9' ? p[i] - u'0' : p[i] - u'０');
    } else {
        value = ParseChapterNumber(line.sliced(1, at - 1));
    }
    return NumberedAfterUnit(p[at], value, line.sliced(at + 1));
}

// "【第一章】标题", "[第1章] 标题".
std::optional<THeadingMatch> MatchBracketed(QStringView line)
{
    const char16_t close = [](char16_t open) -> char16_t {
        switch (open) {
        case u'【':
            return u'】';
        case u'[':
            return u']';
        case u'〖':
            return u'〗';
        case u'「':
            return u'」';
        case u'『':
            return u'』';
        case u'〔':
            return u'〕';
        default:
            return 0;
        }
    }(line.front().unicode());
    if (close == 0)
        return std::nullopt;
    const qsizetype closeAt = line.indexOf(QChar(close));
    if (closeAt < 2)
        return std::nullopt;
    std::optional<THeadingMatch> match = MatchNumbered(TrimBlanks(line.mid(1, closeAt - 1)));
    if (!match)
        return std::nullopt;
    const QStringView title = TrimBlanks(line.mid(closeAt + 1));
    if (!ReadsAsSeparatedTitle(title))
        return std::nullopt;
    match->NumberOnly = match->NumberOnly && title.isEmpty();
    return match;
}

// "上卷 第一回　标题", "正文 第一章", "章节目录 第1章": a volume, part or
// list word before the number; or the book's name, as some sites put it
// before every heading ("《书名》 第1章").
std::optional<THeadingMatch> MatchPrefixed(QStringView line)
{
    if (line.front() == u'《') {
        const qsizetype close = line.indexOf(u'》');
        if (close < 2 || close > 20 || close + 1 >= line.size() || !IsBlank(line[close + 1]))
            return std::nullopt;
        return MatchNumbered(TrimBlanks(line.mid(close + 1)));
    }
    qsizetype blank = 0;
    while (blank < line.size() && blank <= 6 && !IsBlank(line[blank]))
        ++blank;
    if (blank < 2 || blank > 6 || blank >= line.size())
        return std::nullopt;
    const QStringView prefix = line.first(blank);
    static const QString prefixEnds = QStringLiteral("卷部篇集编文录节編錄節");
    if (!prefixEnds.contains(prefix.back()) && !prefix.startsWith(u'卷'))
        return std::nullopt;
    // Sites name their paid part in Latin letters: "VIP卷", "VIP章节".
    for (QChar c : prefix)
        if (!IsHan(c) && !IsDigit(c) && !(c.unicode() < 0x80 && c.isLetter()))
            return std::nullopt;
    return MatchNumbered(TrimBlanks(line.mid(blank)));
}

std::optional<THeadingMatch> MatchChapterWord(QStringView line)
{
    if (line.front() != u'C' || (!line.startsWith(u"Chapter") && !line.startsWith(u"CHAPTER")))
        return std::nullopt;
    int value = 0;
    qsizetype end = 0;
    if (!TakeNumber(line.mid(7), value, end) || !IsBlank(line[7]))
        return std::nullopt;
    const QStringView rest = line.mid(7 + end);
    if (!rest.isEmpty()) {
        // "Chapter 3 is missing" runs on as a sentence; a title is capitalised
        // or set off.
        const QChar first = rest.front();
        if (first.isLower() || StopCount(rest) > 0)
            return std::nullopt;
    }
    return THeadingMatch { TChapterRule::Chapter, value, rest.isEmpty() };
}

std::optional<THeadingMatch> MatchVolumeTitle(QStringView line)
{
    if (!line.startsWith(u'卷') || line.size() < 2)
        return std::nullopt;
    int value = 0;
    qsizetype end = 0;
    if (!TakeNumber(line.mid(1), value, end)) {
        // "卷 标题": no number, the separator says it is a heading.
        if (line.size() < 3 || !IsSeparator(line[1]))
            return std::nullopt;
        return THeadingMatch { TChapterRule::VolumeTitle, -1, false };
    }
    const QStringView rest = line.mid(1 + end);
    if (!rest.isEmpty() && !IsBlank(line[end]) && !IsSeparator(rest[0]))
        return std::nullopt;
    if (!TitleFits(rest))
        return std::nullopt;
    return THeadingMatch { TChapterRule::VolumeTitle, value, TrimBlanks(rest).isEmpty() };
}

// Front and back matter standing as a heading: the word alone, with a
// numeral ("序一", "番外二"), or with a title after a separator.
std::optional<THeadingMatch> MatchSpecial(QStringView line)
{
    static const QString simplified[] = {
        QStringLiteral("初版后记"),
        QStringLiteral("译者后记"),
        QStringLiteral("出版说明"),
        QStringLiteral("再版后记"),
        QStringLiteral("新版后记"),
        QStringLiteral("编后记"),
        QStringLiteral("译后记"),
        QStringLiteral("译本序"),
        QStringLiteral("著者序"),
        QStringLiteral("作者序"),
        QStringLiteral("译者序"),
        QStringLiteral("再版序"),
        QStringLiteral("译序"),
        QStringLiteral("序章"),
        QStringLiteral("序言"),
        QStringLiteral("序幕"),
        QStringLiteral("自序"),
        QStringLiteral("原序"),
        QStringLiteral("代序"),
        QStringLiteral("总序"),
        QStringLiteral("前言"),
        QStringLiteral("引言"),
        QStringLiteral("导言"),
        QStringLiteral("引子"),
        QStringLiteral("小引"),
        QStringLiteral("弁言"),
        QStringLiteral("题记"),
        QStringLiteral("楔子"),
        QStringLiteral("引首"),
        QStringLiteral("后记"),
        QStringLiteral("后序"),
        QStringLiteral("尾声"),
        QStringLiteral("终章"),
        QStringLiteral("番外"),
        QStringLiteral("附录"),
        QStringLiteral("附记"),
        QStringLiteral("序"),
        QStringLiteral("跋"),
    };
    // Books in Traditional characters write them so: 後記, 附錄, 譯者序. Each
    // comes right after its Simplified form, so a longer keyword is still
    // tried before a shorter one it begins with.
    static const std::vector<QString> keywords = [] {
        const QString from = QStringLiteral("后记译说录声终导编总题");
        const QString to = QStringLiteral("後記譯說錄聲終導編總題");
        std::vector<QString> words;
        for (const QString& word : simplified) {
            words.push_back(word);
            QString traditional = word;
            for (QChar& c : traditional)
                if (const qsizetype at = from.indexOf(c); at >= 0)
                    c = to[at];
            if (traditional != word)
                words.push_back(traditional);
        }
        return words;
    }();
    // Every keyword begins with one of these: most lines are passed over
    // without a comparison.
    static const QString firstChars = [] {
        QString chars;
        for (const QString& keyword : keywords)
            if (!chars.contains(keyword.front()))
                chars += keyword.front();
        return chars;
    }();
    if (line.isEmpty() || !firstChars.contains(line.front()))
        return std::nullopt;
    // "番外二 归来", or "番外 一路向西" whose title begins with a numeral.
    const auto fits = [&line](QStringView rest, int value) -> std::optional<THeadingMatch> {
        if (!rest.isEmpty() && rest.front() == u'篇')
            rest = rest.mid(1);
        // "后记得他说过": the keyword is only the start of a word.
        if (!rest.isEmpty() && !IsSeparator(rest.front()) && !IsBlank(line[line.size() - rest.size() - 1]))
            return std::nullopt;
        if (!TitleFits(rest))
            return std::nullopt;
        return THeadingMatch { TChapterRule::Special, value, TrimBlanks(rest).isEmpty() };
    };
    for (const QString& keyword : keywords) {
        if (!line.startsWith(keyword))
            continue;
        const QStringView rest = line.mid(keyword.size());
        int value = -1;
        qsizetype end = 0;
        if (TakeNumber(rest, value, end))
            if (std::optional<THeadingMatch> numbered = fits(rest.mid(end), value))
                return numbered;
        return fits(rest, -1);
    }
    return std::nullopt;
}

// A short title after a list mark: no stops, a few characters at least.
bool ListTitleFits(QStringView title, int maxChars)
{
    title = TrimBlanks(title);
    return !title.isEmpty() && title.size() <= maxChars && ReadsAsListTitle(title) && !title.endsWith(u'。');
}

// "001、标题", "12. 标题", "一、标题", "一　标题".
std::optional<THeadingMatch> MatchList(QStringView line)
{
    qsizetype end = 0;
    const bool digits = IsDigit(line.front());
    while (end < line.size() && end < 6 && (digits ? IsDigit(line[end]) : IsHanziNumeral(line[end])))
        ++end;
    if (end == 0 || end >= line.size() || end > (digits ? 4 : 5))
        return std::nullopt;
    const int value = ParseChapterNumber(line.first(end));
    if (value < 0)
        return std::nullopt;
    const QChar mark = line[end];
    const QStringView title = line.mid(end + 1);
    if (mark == u'、' && ListTitleFits(title, 40))
        return THeadingMatch { digits ? TChapterRule::NumberComma : TChapterRule::HanziComma, value, false };
    if (digits && (mark == u'.' || mark == u'．') && !title.isEmpty() && !IsDigit(title.front())
        && ListTitleFits(title, 40))
        return THeadingMatch { TChapterRule::NumberDot, value, false };
    if (!digits && IsBlank(mark) && ListTitleFits(title, 20))
        return THeadingMatch { TChapterRule::HanziSpace, value, false };
    // "001 标题": the title after the blanks is no further number.
    if (digits && IsBlank(mark) && ListTitleFits(title, 30) && !IsDigit(TrimBlanks(title).front()))
        return THeadingMatch { TChapterRule::NumberSpace, value, false };
    return std::nullopt;
}

// "（一）标题", "(12) 标题": a numeral in brackets, then a title.
std::optional<THeadingMatch> MatchParenthesised(QStringView line)
{
    if (line.front() != u'（' && line.front() != u'(')
        return std::nullopt;
    qsizetype end = 1;
    while (end < line.size() && end <= 6 && IsNumeral(line[end]))
        ++end;
    if (end == 1 || end > 6 || end >= line.size() || (line[end] != u'）' && line[end] != u')'))
        return std::nullopt;
    const int value = ParseChapterNumber(line.sliced(1, end - 1));
    if (value < 0 || !ListTitleFits(line.mid(end + 1), 40))
        return std::nullopt;
    return THeadingMatch { TChapterRule::Parenthesised, value, false };
}

// "☆、标题": a mark instead of a number.
std::optional<THeadingMatch> MatchMarked(QStringView line)
{
    const auto isMark = [](QChar c) {
        switch (c.unicode()) {
        case u'☆':
        case u'★':
        case u'◆':
        case u'◇':
        case u'○':
        case u'●':
        case u'■':
        case u'□':
        case u'※':
        case u'◎':
            return true;
        default:
            return false;
        }
    };
    qsizetype at = 0;
    while (at < line.size() && isMark(line[at]))
        ++at;
    if (at == 0 || at > 3)
        return std::nullopt;
    while (at < line.size() && (IsSeparator(line[at]) || IsBlank(line[at])))
        ++at;
    if (!ListTitleFits(line.mid(at), 40))
        return std::nullopt;
    return THeadingMatch { TChapterRule::Marked, -1, false };
}

// "标题（12）", "标题(12)".
std::optional<THeadingMatch> MatchNumberAfter(QStringView line)
{
    const QChar close = line.back();
    if (close != u'）' && close != u')')
        return std::nullopt;
    const qsizetype open = std::max(line.lastIndexOf(u'（'), line.lastIndexOf(u'('));
    if (open < 1)
        return std::nullopt;
    const QStringView number = line.mid(open + 1, line.size() - open - 2);
    bool allDigits = !number.isEmpty() && number.size() <= 5;
    for (QChar c : number)
        allDigits = allDigits && IsNumeral(c);
    if (!allDigits)
        return std::nullopt;
    const int value = ParseChapterNumber(number);
    const QStringView title = TrimBlanks(line.first(open));
    if (value < 0 || title.size() < 2 || title.size() > 45 || StopCount(title) > 0)
        return std::nullopt;
    return THeadingMatch { TChapterRule::NumberAfter, value, false };
}

// "一", "24", "（三）": a numeral alone.
std::optional<THeadingMatch> MatchBareNumber(QStringView line)
{
    QStringView number = line;
    if (line.size() >= 3 && (line.front() == u'（' || line.front() == u'(')
        && (line.back() == u'）' || line.back() == u')'))
        number = TrimBlanks(line.mid(1, line.size() - 2));
    if (number.isEmpty() || number.size() > 5)
        return std::nullopt;
    for (QChar c : number)
        if (!IsNumeral(c))
            return std::nullopt;
    const int value = ParseChapterNumber(number);
    if (value < 0)
        return std::nullopt;
    return THeadingMatch { TChapterRule::BareNumber, value, true };
}

// Brackets and quotes closed where they are opened: a line cut from the
// middle of a sentence is not.
bool Balanced(QStringView line)
{
    // Each kind of bracket: +1 where it opens, -1 where it closes.
    const auto bracket = [](char16_t c) -> std::pair<int, int> {
        switch (c) {
        case u'《':
            return { 0, 1 };
        case u'》':
            return { 0, -1 };
        case u'（':
            return { 1, 1 };
        case u'）':
            return { 1, -1 };
        case u'(':
            return { 2, 1 };
        case u')':
            return { 2, -1 };
        case u'“':
            return { 3, 1 };
        case u'”':
            return { 3, -1 };
        case u'「':
            return { 4, 1 };
        case u'」':
            return { 4, -1 };
        case u'『':
            return { 5, 1 };
        case u'』':
            return { 5, -1 };
        case u'【':
            return { 6, 1 };
        case u'】':
            return { 6, -1 };
        default:
            return { -1, 0 };
        }
    };
    std::array<int, 7> depth {};
    for (QChar c : line) {
        const auto [kind, step] = bracket(c.unicode());
        if (kind >= 0 && (depth[size_t(kind)] += step) < 0)
            return false;
    }
    return std::all_of(depth.begin(), depth.end(), [](int d) { return d == 0; });
}

// Marks no essay title holds: sentence stops, and the signs of a path, a
// formula or a handle.
bool RefusedInTitle(char16_t c)
{
    switch (c) {
    case u'，':
    case u'。':
    case u'；':
    case u'！':
    case u'？':
    case u',':
    case u';':
    case u'!':
    case u'?':
    case u'…':
    case u'：':
    case u':':
    case u'=':
    case u'|':
    case u'/':
    case u'\\':
    case u'<':
    case u'>':
    case u'@':
    case u'#':
        return true;
    default:
        return false;
    }
}

// An essay's title: a short phrase of characters, no sentence marks, not a
// date or a signature of digits.
std::optional<THeadingMatch> MatchTitled(QStringView line)
{
    if (line.size() > 30)
        return std::nullopt;
    int han = 0;
    int numerals = 0;
    for (QChar c : line) {
        if (RefusedInTitle(c.unicode()))
            return std::nullopt;
        han += IsHan(c) ? 1 : 0;
        numerals += IsNumeral(c) ? 1 : 0;
    }
    if (han < 1 || numerals * 2 >= int(line.size()) || !Balanced(line))
        return std::nullopt;
    // A subtitle, an aside or a cry in quotes, not a title of its own; a
    // title may quote a phrase ("“以眼还眼”", "“文艺大众化”批评"), which
    // the choice of a book's list takes only from lines set apart.
    static const QString refusedStarts = QStringLiteral("—（(-\"「『‘");
    if (refusedStarts.contains(line.front()) || line.contains(u"——"))
        return std::nullopt;
    if (line.front() == u'“' && line.indexOf(u'”') < 3)
        return std::nullopt;
    // An item of a list, or a numbered heading, its rule refused.
    if (IsNumeral(line.front()) && line.size() > 1 && (IsSeparator(line[1]) || IsBlank(line[1])))
        return std::nullopt;
    if (line.front() == u'第' && line.size() > 1 && IsNumeral(line[1]))
        return std::nullopt;
    return THeadingMatch { TChapterRule::Titled, -1, false };
}

// A heading set between rules of one sign ("===第一章 标题===", "------
// 第1章 ------"): the heading inside; the line itself when it has none.
QStringView InsideRules(QStringView line)
{
    const QChar sign = line.front();
    switch (sign.unicode()) {
    case u'=':
    case u'-':
    case u'*':
    case u'~':
    case u'#':
    case u'＝':
    case u'－':
    case u'＊':
    case u'～':
    case u'─':
    case u'━':
        break;
    default:
        return line;
    }
    qsizetype begin = 0;
    while (begin < line.size() && line[begin] == sign)
        ++begin;
    qsizetype end = line.size();
    while (end > begin && line[end - 1] == sign)
        --end;
    // A rule is two signs at least; the one after, when there is one, the same.
    if (begin < 2 || (end < line.size() && line.size() - end < 2))
        return line;
    return TrimBlanks(line.sliced(begin, end - begin));
}

} // namespace

QString ChapterRuleName(TChapterRule rule)
{
    switch (rule) {
    case TChapterRule::Chapter:
        return QStringLiteral("Chapter N");
    case TChapterRule::VolumeTitle:
        return QStringLiteral("卷 + 标题");
    case TChapterRule::Special:
        return QStringLiteral("序、后记、番外等");
    case TChapterRule::NumberComma:
        return QStringLiteral("1、标题");
    case TChapterRule::NumberDot:
        return QStringLiteral("1. 标题");
    case TChapterRule::NumberSpace:
        return QStringLiteral("1 标题");
    case TChapterRule::HanziComma:
        return QStringLiteral("一、标题");
    case TChapterRule::HanziSpace:
        return QStringLiteral("一　标题");
    case TChapterRule::Parenthesised:
        return QStringLiteral("（一）标题");
    case TChapterRule::Marked:
        return QStringLiteral("☆、标题");
    case TChapterRule::NumberAfter:
        return QStringLiteral("标题（N）");
    case TChapterRule::BareNumber:
        return QStringLiteral("单独的数字");
    case TChapterRule::Titled:
        return QStringLiteral("篇名");
    case TChapterRule::Mu:
        return QStringLiteral("第N幕");
    default:
        return QStringLiteral("第N") + NumberedUnits[int(rule)];
    }
}

namespace
{
constexpr std::array<const char*, ChapterRuleCount> RuleKeys { "zhang", "hui", "jie", "juan", "ji", "bu", "pian",
    "bian", "hua", "chapter", "volume-title", "special", "number-comma", "number-dot", "number-space", "hanzi-comma",
    "hanzi-space", "parenthesised", "marked", "number-after", "bare-number", "titled", "mu" };
}

QString ChapterRuleKey(TChapterRule rule)
{
    return QString::fromLatin1(RuleKeys[size_t(rule)]);
}

std::optional<TChapterRule> ChapterRuleFromKey(QStringView key)
{
    for (size_t i = 0; i < RuleKeys.size(); ++i)
        if (key == QLatin1StringView(RuleKeys[i]))
            return static_cast<TChapterRule>(i);
    return std::nullopt;
}

bool IsVolumeRule(TChapterRule rule)
{
    switch (rule) {
    case TChapterRule::Juan:
    case TChapterRule::Ji:
    case TChapterRule::Bu:
    case TChapterRule::Pian:
    case TChapterRule::Bian:
    case TChapterRule::VolumeTitle:
        return true;
    default:
        return false;
    }
}

bool IsNamedRule(TChapterRule rule)
{
    return rule <= TChapterRule::VolumeTitle;
}

int ParseChapterNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 12)
        return -1;
    bool arabic = true;
    for (QChar c : text)
        arabic = arabic && IsDigit(c);
    if (!arabic)
        return ParseChinese(text);
    if (text.size() > 7)
        return -1;
    int value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        value = value * 10 + (u <= u'9' ? u - u'0' : u - u'０');
    }
    return value;
}

std::optional<THeadingMatch> MatchHeadingLine(QStringView line)
{
    line = TrimBlanks(line);
    if (line.isEmpty() || line.size() > MaxHeadingChars)
        return std::nullopt;
    if (line.front() == u'第') {
        if (std::optional<THeadingMatch> quick = QuickNumbered(line))
            return quick;
        // Of the rules below, only these take a line that begins with 第: the
        // others want a bracket, a mark, a numeral or a word first.
        for (auto match : { MatchNumbered, MatchPrefixed, MatchNumberAfter, MatchTitled })
            if (std::optional<THeadingMatch> found = match(line))
                return found;
        return std::nullopt;
    }
    // Only a named heading is taken from between rules: a rule over a list
    // item or a phrase divides the text, and the line is judged as it is.
    if (const QStringView inside = InsideRules(line); inside.size() != line.size() && !inside.isEmpty())
        for (auto match : { MatchNumbered, MatchBracketed, MatchPrefixed, MatchChapterWord, MatchSpecial })
            if (std::optional<THeadingMatch> found = match(inside))
                return found;
    for (auto match : { MatchNumbered, MatchBracketed, MatchPrefixed, MatchChapterWord, MatchVolumeTitle, MatchSpecial,
             MatchBareNumber, MatchList, MatchParenthesised, MatchMarked, MatchNumberAfter, MatchTitled })
        if (std::optional<THeadingMatch> found = match(line))
            return found;
    return std::nullopt;
}

std::optional<THeadingMatch> MatchNumberedParts(int value, int digits, QChar unit, QStringView rest)
{
    // The whole line as MatchHeadingLine would take it: trimmed, not too long,
    // a number of ASCII digits QuickNumbered reads.
    if (digits < 1 || digits > 7 || 2 + digits + rest.size() > MaxHeadingChars
        || (!rest.isEmpty() && Is(rest.back(), ClassBlank)))
        return std::nullopt;
    return NumberedAfterUnit(unit, value, rest);
}

bool MatchChapterHeading(QStringView line, TChapterRule& rule, int& ordinal)
{
    const std::optional<THeadingMatch> match = MatchHeadingLine(line);
    if (!match || match->Rule == TChapterRule::Titled)
        return false;
    rule = match->Rule;
    ordinal = match->Ordinal;
    return true;
}
