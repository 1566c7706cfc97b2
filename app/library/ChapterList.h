#pragma once
// The chapter list of a book: headings found in its decoded source lines by a
// set of scored rules rather than one pattern. Every rule collects the short
// lines standing alone that look like its kind of heading; the rules kept for
// the book are those whose numbers run on (1, 2, 3 ... with few gaps), whose
// hits are spread out and cover the book, so one oddly numbered heading never
// costs the list and a book without headings gets none. Pure routines plus a
// scanner that runs them on a thread of its own.

#include "app/library/JobThread.h"
#include "app/library/SourceText.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

enum class TChapterRule : int8_t {
    Zhang, // 第N章
    Hui, // 第N回
    Jie, // 第N节
    Juan, // 第N卷
    Ji, // 第N集
    Bu, // 第N部
    Pian, // 第N篇
    Chapter, // Chapter N
    VolumeTitle, // 卷N 标题
    Special, // 序章, 序言, 楔子, 引子, 尾声, 后记, 番外
};
constexpr int ChapterRuleCount = 10;

// "第N章" and its kin, as the rule menu shows them.
QString ChapterRuleName(TChapterRule rule);

struct TChapterHeading {
    int32_t Line = 0; // source line index
    QString Title; // the line, trimmed
    TChapterRule Rule = TChapterRule::Zhang;
    int Ordinal = -1; // the heading's number; -1 when it has none
};

struct TChapterRuleHits {
    TChapterRule Rule = TChapterRule::Zhang;
    int Count = 0;
    double Score = 0; // 0..1: continuity, spacing and coverage
};

struct TChapterScan {
    // Every heading any rule found, in line order.
    std::vector<TChapterHeading> Candidates;
    // The rules chosen for the book; empty when it has no headings.
    std::vector<TChapterRule> Detected;
    // Each rule that found headings, best score first.
    std::vector<TChapterRuleHits> Rules;
    bool Cancelled = false;
};

// The number of a numeral: Arabic or full-width digits, or Chinese numerals
// (零〇一二两三 ... 十百千万, also the financial forms); -1 when text is none.
int ParseChapterNumber(QStringView text);

// The rule a trimmed line is a heading of, with its number; false for text.
bool MatchChapterHeading(QStringView line, TChapterRule& rule, int& ordinal);

// Scans all source lines. cancel, when given, is polled now and then; a
// cancelled scan returns with Cancelled set and no headings.
TChapterScan DetectChapters(const TSourceText& text, const std::atomic<bool>* cancel = nullptr);

// The headings of the given rules, in line order; the special headings come
// along with any numbered rule.
std::vector<TChapterHeading> HeadingsOf(const TChapterScan& scan, std::span<const TChapterRule> rules);

// The rule menu: the detected set, each other rule that found headings, and
// none. Caption "自动（第N章 + 第N卷）", "第N回（12）", "无".
struct TChapterChoice {
    QString Caption;
    std::vector<TChapterRule> Rules;
};
std::vector<TChapterChoice> ChapterChoices(const TChapterScan& scan);

// Runs DetectChapters on a thread of its own. A new Start cancels the scan
// before it; Finished comes on the thread that owns the scanner, and never
// for a cancelled scan.
class TChapterScanner : public QObject
{
    Q_OBJECT
public:
    explicit TChapterScanner(QObject* parent = nullptr);

    void Start(TSourceTextPtr text);
    void Cancel() { FJobs->Cancel(); }
    bool Running() const { return FJobs->Busy(); }

signals:
    void Finished(const TChapterScan& scan);

private:
    TJobThread* FJobs = nullptr;
};
