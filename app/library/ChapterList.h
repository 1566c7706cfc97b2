#pragma once
// The chapter list of a book, found the way a reader sees structure rather
// than by one pattern. Every line that may be a heading is taken with its
// style (app/library/HeadingRules.h); then contents blocks, running headers
// and quoted documents with articles of their own are set aside, and a style
// is kept for the book only when its numbers mostly run on, its headings are
// spread out and stand alone. A book without such structure gets no list at
// all: a few lines that happen to read "第三章" never make one. Pure
// routines; app/library/BookChapters.h runs them for the open book.

#include "app/library/HeadingRules.h"
#include "app/library/SourceText.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

// A heading's title is its line, trimmed (HeadingTitle): a book of short lines
// may have millions of headings, and only the few shown need their titles.
struct TChapterHeading {
    int32_t Line = 0; // source line index
    TChapterRule Rule = TChapterRule::Zhang;
    int8_t Level = 0; // 0 at the top of the tree; 1 a chapter under its volume
    friend bool operator==(const TChapterHeading&, const TChapterHeading&) = default;
};

// The title of the heading on source line line: the line without the blanks
// around it; empty for a line the text does not have.
QString HeadingTitle(const TSourceText& text, int32_t line);
// The same for the bytes of one line.
QString HeadingTitle(QByteArrayView line);

struct TChapterRuleHits {
    TChapterRule Rule = TChapterRule::Zhang;
    int Count = 0;
    double Score = 0; // 0..1: how much the rule's lines look like structure
};

struct TChapterScan {
    // Every other line a rule took, in line order, but for those of a
    // contents block, a running header or a quoted document.
    std::vector<TChapterHeading> Candidates;
    // The list chosen for the book; empty when it has no structure.
    std::vector<TChapterHeading> Headings;
    // The rules of that list.
    std::vector<TChapterRule> Detected;
    // Each rule that found lines, best score first.
    std::vector<TChapterRuleHits> Rules;
    bool Cancelled = false;
};

// Scans all source lines. cancel, when given, is polled now and then; a
// cancelled scan returns with Cancelled set and no headings.
TChapterScan DetectChapters(const TSourceText& text, const std::atomic<bool>* cancel = nullptr);

// The headings of the given rules, in line order, levels set; the detected
// rules give the automatic list. Front and back matter comes along with any
// numbered rule.
std::vector<TChapterHeading> HeadingsOf(const TChapterScan& scan, std::span<const TChapterRule> rules);

// The rule menu: the detected set, each other rule that found lines, and
// none. Caption "自动（第N章 + 第N卷）", "第N回（12）", "无".
struct TChapterChoice {
    QString Caption;
    std::vector<TChapterRule> Rules;
};
std::vector<TChapterChoice> ChapterChoices(const TChapterScan& scan);
