#pragma once
// What one line of a book may be as a heading, judged on the line alone: the
// style it is written in (第N章, 一、标题, a bare numeral ...), its number and
// whether it reads as a title rather than a sentence. Whether a book's lines
// of one style are its chapters is judged on all of them together
// (app/library/ChapterList.h).

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

enum class TChapterRule : int8_t {
    Zhang, // 第N章
    Hui, // 第N回
    Jie, // 第N节
    Juan, // 第N卷
    Ji, // 第N集
    Bu, // 第N部
    Pian, // 第N篇
    Bian, // 第N编
    Hua, // 第N话
    Chapter, // Chapter N
    VolumeTitle, // 卷N 标题
    Special, // 序, 前言, 楔子, 后记, 番外, 附录 ...
    NumberComma, // 001、标题
    NumberDot, // 12. 标题
    NumberSpace, // 001 标题
    HanziComma, // 一、标题
    HanziSpace, // 一　标题
    Parenthesised, // （一）标题, (1) 标题
    Marked, // ☆、标题
    NumberAfter, // 标题（12）
    BareNumber, // 一, 12 alone on a line
    Titled, // an essay's title: short, no number, no punctuation
    Mu, // 第N幕, the act of a play: only ever a section of a piece
};
constexpr int ChapterRuleCount = 23;

// How the rule menu names a rule: "第N章", "一、标题" ...
QString ChapterRuleName(TChapterRule rule);
// A stable name for files: "zhang", "number-comma" ...; and back.
QString ChapterRuleKey(TChapterRule rule);
std::optional<TChapterRule> ChapterRuleFromKey(QStringView key);

// Rules of volumes (卷, 部, 篇, 编, 集) sit above the chapters in the tree.
bool IsVolumeRule(TChapterRule rule);
// Rules whose headings carry 第 and a unit, or a word (Chapter, 卷).
bool IsNamedRule(TChapterRule rule);

// A heading stands alone on its line and is at most this long.
constexpr int MaxHeadingChars = 50;

struct THeadingMatch {
    TChapterRule Rule = TChapterRule::Zhang;
    int Ordinal = -1; // the heading's number; -1 when it has none
    // Nothing but the number and its unit ("第三章", "一"): such lines may
    // repeat where numbering starts again.
    bool NumberOnly = false;
    // A title that is itself a number ("第一章 3", verse 3 of chapter 1);
    // -1 otherwise.
    int Part = -1;
};

// The number of a numeral: Arabic or full-width digits, or Chinese numerals
// (零〇一二两三 ... 十百千万, also the financial forms); -1 when text is none.
int ParseChapterNumber(QStringView text);

// The style a line (trimmed) is a heading of; nothing for text. The named
// styles come first, so "第一章" is never a bare numeral.
std::optional<THeadingMatch> MatchHeadingLine(QStringView line);
// A line "第" + value in digits ASCII digits + unit + rest, its number and
// unit read from the working form's bytes, for books of millions of such
// lines: what MatchHeadingLine gives the whole line, or nothing when only
// MatchHeadingLine can tell.
std::optional<THeadingMatch> MatchNumberedParts(int value, int digits, QChar unit, QStringView rest);

// The old entry point, kept for callers that only need the rule.
bool MatchChapterHeading(QStringView line, TChapterRule& rule, int& ordinal);
