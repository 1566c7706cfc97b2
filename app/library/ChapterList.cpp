#include "app/library/ChapterList.h"

#include "common/Gbk.h"

#include <algorithm>
#include <array>

namespace
{

// A heading is a short line standing alone.
constexpr int MaxHeadingChars = 30;
// Four bytes per character at most, plus the blanks around it.
constexpr int MaxHeadingBytes = 4 * MaxHeadingChars + 16;
// How often the scan looks at its cancel flag.
constexpr qsizetype LinesPerCancelCheck = 4096;
// A rule is kept for the book from this score on.
constexpr double KeepScore = 0.5;

const QString NumberedUnits = QStringLiteral("章回节卷集部篇");

bool IsSeparator(QChar c)
{
    static const QString separators = QStringLiteral(" \t　：:、.．·・-—_－～~（(【[「『");
    return separators.contains(c);
}

bool IsNumeral(QChar c)
{
    static const QString numerals = QStringLiteral("零〇一二两三四五六七八九十百千万壹贰叁肆伍陆柒捌玖拾佰仟");
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'０' && u <= u'９') || numerals.contains(c);
}

// Body text reads as sentences; a title glued to its number without a
// separator must not.
bool ReadsAsSentence(QStringView title)
{
    static const QString stops = QStringLiteral("，。；！？、,;…");
    for (QChar c : title)
        if (stops.contains(c))
            return true;
    return false;
}

// Words that begin with a heading unit: "第三回合", "第二部分", "第一集团".
bool IsUnitWord(QChar unit, QChar next)
{
    static const QString words[] = {
        QStringLiteral("回合"),
        QStringLiteral("回事"),
        QStringLiteral("回家"),
        QStringLiteral("回头"),
        QStringLiteral("部分"),
        QStringLiteral("部队"),
        QStringLiteral("部门"),
        QStringLiteral("部下"),
        QStringLiteral("集团"),
        QStringLiteral("集合"),
        QStringLiteral("集中"),
        QStringLiteral("节课"),
        QStringLiteral("节目"),
        QStringLiteral("章程"),
        QStringLiteral("篇幅"),
        QStringLiteral("卷轴"),
    };
    for (const QString& word : words)
        if (word[0] == unit && word[1] == next)
            return true;
    return false;
}

// What may follow a heading's number or keyword: nothing, or a separator and
// a title. glued allows a title right after it, when it does not read as a
// sentence.
bool TitleFits(QStringView rest, bool glued)
{
    if (rest.isEmpty() || IsSeparator(rest[0]))
        return true;
    return glued && !ReadsAsSentence(rest);
}

int ChineseDigit(QChar c)
{
    static const QString digits[] = {
        QStringLiteral("零〇"),
        QStringLiteral("一壹"),
        QStringLiteral("二两贰"),
        QStringLiteral("三叁"),
        QStringLiteral("四肆"),
        QStringLiteral("五伍"),
        QStringLiteral("六陆"),
        QStringLiteral("七柒"),
        QStringLiteral("八捌"),
        QStringLiteral("九玖"),
    };
    for (int d = 0; d < 10; ++d)
        if (digits[d].contains(c))
            return d;
    return -1;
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
        return 10000;
    default:
        return 0;
    }
}

int ParseChinese(QStringView text)
{
    bool hasUnit = false;
    for (QChar c : text)
        hasUnit = hasUnit || ChineseUnit(c) > 0;
    if (!hasUnit) {
        // "一〇五": digit by digit.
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
    while (at < text.size() && text[at] == u' ')
        ++at;
    const qsizetype start = at;
    while (at < text.size() && IsNumeral(text[at]))
        ++at;
    if (at == start)
        return false;
    value = ParseChapterNumber(text.mid(start, at - start));
    if (value < 0)
        return false;
    while (at < text.size() && text[at] == u' ')
        ++at;
    end = at;
    return true;
}

bool MatchNumbered(QStringView line, TChapterRule& rule, int& ordinal)
{
    if (!line.startsWith(u'第'))
        return false;
    int value = 0;
    qsizetype end = 0;
    if (!TakeNumber(line.mid(1), value, end))
        return false;
    const qsizetype unitAt = 1 + end;
    if (unitAt >= line.size())
        return false;
    const qsizetype unit = NumberedUnits.indexOf(line[unitAt]);
    if (unit < 0)
        return false;
    const QStringView rest = line.mid(unitAt + 1);
    if (!rest.isEmpty() && IsUnitWord(line[unitAt], rest[0]))
        return false;
    if (!TitleFits(rest, true))
        return false;
    rule = static_cast<TChapterRule>(unit);
    ordinal = value;
    return true;
}

bool MatchChapterWord(QStringView line, TChapterRule& rule, int& ordinal)
{
    if (!line.startsWith(u"Chapter") && !line.startsWith(u"CHAPTER"))
        return false;
    int value = 0;
    qsizetype end = 0;
    if (!TakeNumber(line.mid(7), value, end))
        return false;
    if (!TitleFits(line.mid(7 + end), false) && line[7 + end - 1] != u' ')
        return false;
    rule = TChapterRule::Chapter;
    ordinal = value;
    return true;
}

bool MatchVolumeTitle(QStringView line, TChapterRule& rule, int& ordinal)
{
    if (!line.startsWith(u'卷'))
        return false;
    int value = 0;
    qsizetype end = 0;
    if (!TakeNumber(line.mid(1), value, end)) {
        // "卷 标题": no number, the separator says it is a heading.
        if (line.size() < 3 || !IsSeparator(line[1]))
            return false;
        value = -1;
        end = 1;
    } else if (!TitleFits(line.mid(1 + end), false) && line[end] != u' ') {
        return false;
    }
    rule = TChapterRule::VolumeTitle;
    ordinal = value;
    return true;
}

bool MatchSpecial(QStringView line, TChapterRule& rule, int& ordinal)
{
    static const QString keywords[] = {
        QStringLiteral("序章"),
        QStringLiteral("序言"),
        QStringLiteral("楔子"),
        QStringLiteral("引子"),
        QStringLiteral("尾声"),
        QStringLiteral("后记"),
        QStringLiteral("番外"),
    };
    for (const QString& keyword : keywords) {
        if (!line.startsWith(keyword))
            continue;
        QStringView rest = line.mid(keyword.size());
        int value = -1;
        qsizetype end = 0;
        if (TakeNumber(rest, value, end)) {
            rest = rest.mid(end);
            if (!rest.isEmpty() && !IsSeparator(rest[0]) && rest[0] != u'篇' && rest[0] != u'章'
                && line[keyword.size() + end - 1] != u' ')
                return false;
        } else if (!rest.isEmpty() && !IsSeparator(rest[0]) && rest[0] != u'篇') {
            // "后记得他说过": the keyword is only the start of a word.
            return false;
        }
        rule = TChapterRule::Special;
        ordinal = value;
        return true;
    }
    return false;
}

bool IsBlankByte(uchar b)
{
    return b == ' ' || b == '\t';
}

// The line without blanks (ASCII and the full-width blank A1 A1) around it.
QByteArrayView TrimLine(QByteArrayView line)
{
    const auto* p = reinterpret_cast<const uchar*>(line.data());
    qsizetype start = 0;
    qsizetype end = line.size();
    for (;;) {
        if (start < end && IsBlankByte(p[start]))
            ++start;
        else if (start + 1 < end && p[start] == 0xA1 && p[start + 1] == 0xA1)
            start += 2;
        else
            break;
    }
    // From the end only a blank that is a whole character may go; a trail
    // byte 0xA1 after a lead byte is not a blank.
    for (;;) {
        if (end > start && IsBlankByte(p[end - 1]))
            --end;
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

// Bytes a heading may begin with in the working form: 第 卷 序 楔 引 尾 后 番
// 正 (正文) and the letter C.
bool MayBeginHeading(QByteArrayView line)
{
    if (line.isEmpty())
        return false;
    const auto b0 = static_cast<uchar>(line[0]);
    if (b0 == 'C' || b0 == 'c')
        return true;
    if (line.size() < 2)
        return false;
    static constexpr std::array<uint16_t, 9> leads { 0xB5DA, 0xBEED, 0xD0F2, 0xD0A8, 0xD2FD, 0xCEB2, 0xBAF3, 0xB7AC,
        0xD5FD };
    const uint16_t pair = uint16_t(b0 << 8 | static_cast<uchar>(line[1]));
    return std::find(leads.begin(), leads.end(), pair) != leads.end();
}

double StepScore(int previous, int current)
{
    if (previous < 0 || current < 0)
        return 0.5;
    const int step = current - previous;
    // Volumes number their chapters anew: a 1 after more is a fresh start.
    if (step == 1 || (current == 1 && previous > 1))
        return 1;
    // A chapter split in parts, or a few missing.
    if (step == 0 || (step >= 2 && step <= 4))
        return 0.5;
    return 0;
}

TChapterRuleHits ScoreRule(TChapterRule rule, const std::vector<const TChapterHeading*>& hits, const TSourceText& text)
{
    TChapterRuleHits result { rule, int(hits.size()), 0 };
    const qsizetype n = qsizetype(hits.size());
    if (n == 0)
        return result;
    if (n == 1) {
        // One heading is a book's only chapter when it is the first.
        result.Score = hits[0]->Ordinal == 1 ? KeepScore : 0;
        return result;
    }
    double continuity = 0;
    double spacing = 0;
    for (qsizetype i = 1; i < n; ++i) {
        continuity += StepScore(hits[i - 1]->Ordinal, hits[i]->Ordinal);
        // A table of contents lists its headings line after line.
        if (hits[i]->Line - hits[i - 1]->Line > 1)
            spacing += 1;
    }
    continuity /= double(n - 1);
    spacing /= double(n - 1);
    const double first = double(text.LineStart(hits.front()->Line));
    const double last = double(text.LineStart(hits.back()->Line));
    const double coverage = text.Text.isEmpty() ? 0 : std::min(1.0, (last - first) / double(text.Text.size()));
    result.Score = 0.6 * continuity + 0.2 * spacing + 0.2 * std::min(1.0, coverage * 2);
    return result;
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
        return QStringLiteral("序章、番外等");
    default:
        return QStringLiteral("第N") + NumberedUnits[int(rule)];
    }
}

int ParseChapterNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 12)
        return -1;
    bool arabic = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        arabic = arabic && ((u >= u'0' && u <= u'9') || (u >= u'０' && u <= u'９'));
    }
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

bool MatchChapterHeading(QStringView line, TChapterRule& rule, int& ordinal)
{
    if (line.isEmpty() || line.size() > MaxHeadingChars)
        return false;
    // "正文 第一章": the body's heading after a front matter.
    if (line.startsWith(u"正文")) {
        QStringView rest = line.mid(2);
        while (!rest.isEmpty() && (rest[0] == u' ' || rest[0] == u'　'))
            rest = rest.mid(1);
        return MatchNumbered(rest, rule, ordinal);
    }
    return MatchNumbered(line, rule, ordinal) || MatchChapterWord(line, rule, ordinal)
        || MatchVolumeTitle(line, rule, ordinal) || MatchSpecial(line, rule, ordinal);
}

TChapterScan DetectChapters(const TSourceText& text, const std::atomic<bool>* cancel)
{
    TChapterScan scan;
    bool cancelled = false;
    text.ForEachLine([&](qsizetype k, qsizetype, QByteArrayView source) {
        if (cancel && k % LinesPerCancelCheck == 0 && cancel->load(std::memory_order_relaxed)) {
            cancelled = true;
            return false;
        }
        // Body paragraphs are long: most lines end here.
        if (source.size() > MaxHeadingBytes + 64 || source.size() == 0)
            return true;
        const QByteArrayView line = TrimLine(source);
        if (line.size() > MaxHeadingBytes || !MayBeginHeading(line))
            return true;
        const QString decoded = FromGbk(line);
        TChapterHeading heading;
        if (!MatchChapterHeading(decoded, heading.Rule, heading.Ordinal))
            return true;
        heading.Line = int32_t(k);
        heading.Title = decoded;
        scan.Candidates.push_back(std::move(heading));
        return true;
    });
    if (cancelled) {
        scan = TChapterScan();
        scan.Cancelled = true;
        return scan;
    }

    std::array<std::vector<const TChapterHeading*>, ChapterRuleCount> byRule;
    for (const TChapterHeading& heading : scan.Candidates)
        byRule[size_t(heading.Rule)].push_back(&heading);
    bool numbered = false;
    for (int r = 0; r < ChapterRuleCount; ++r) {
        const auto rule = static_cast<TChapterRule>(r);
        if (byRule[size_t(r)].empty())
            continue;
        TChapterRuleHits hits = ScoreRule(rule, byRule[size_t(r)], text);
        if (rule == TChapterRule::Special)
            hits.Score = 0;
        else if (hits.Score >= KeepScore) {
            scan.Detected.push_back(rule);
            numbered = true;
        }
        scan.Rules.push_back(hits);
    }
    // Prologues and extras have no numbers to judge: they come with the
    // numbered headings, or stand for the list when there are several.
    const qsizetype specials = qsizetype(byRule[size_t(TChapterRule::Special)].size());
    if (numbered ? specials > 0 : specials > 1)
        scan.Detected.push_back(TChapterRule::Special);
    std::stable_sort(scan.Rules.begin(), scan.Rules.end(),
        [](const TChapterRuleHits& a, const TChapterRuleHits& b) { return a.Score > b.Score; });
    return scan;
}

std::vector<TChapterHeading> HeadingsOf(const TChapterScan& scan, std::span<const TChapterRule> rules)
{
    std::vector<TChapterHeading> headings;
    const bool withSpecial = !rules.empty();
    for (const TChapterHeading& heading : scan.Candidates) {
        const bool chosen = std::find(rules.begin(), rules.end(), heading.Rule) != rules.end();
        if (chosen || (withSpecial && heading.Rule == TChapterRule::Special))
            headings.push_back(heading);
    }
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

TChapterScanner::TChapterScanner(QObject* parent)
    : QObject(parent)
    , FJobs(new TJobThread(QStringLiteral("ChapterScanner"), this))
{
}

void TChapterScanner::Start(TSourceTextPtr text)
{
    FJobs->Cancel();
    if (!text)
        return;
    FJobs->Run([this, text = std::move(text)](const std::atomic<bool>& cancelled) -> TJobThread::TDelivery {
        auto scan = std::make_shared<TChapterScan>(DetectChapters(*text, &cancelled));
        return [this, scan] { emit Finished(*scan); };
    });
}
