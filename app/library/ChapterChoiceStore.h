#pragma once
// "Data/Chapters.dat": how a reader corrected a book's chapter list, one line
// per book: "KEY<TAB>MODE<TAB>HIDDEN<TAB>PATTERN", where KEY is the book's
// content digest, MODE "auto", "none", "pattern" or rule keys joined by "+"
// (ChapterRuleKey), HIDDEN the 1-based source lines of hidden rows joined by
// ",", and PATTERN the reader's own regular expression in UTF-8, percent-
// encoded. A book left as found has no line. The file is ours alone, read
// afresh for every lookup and rewritten whole, atomically.

#include "app/library/ChapterList.h"
#include "common/AtomicFile.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>

#include <utility>
#include <vector>

inline constexpr char ChapterChoiceFileName[] = "Chapters.dat";
constexpr int MaxChapterChoiceLines = 1000;

struct TChapterBookChoice {
    enum class TMode { Auto, Rules, Pattern, None };
    TMode Mode = TMode::Auto;
    std::vector<TChapterRule> Rules; // Mode Rules
    QString Pattern; // Mode Pattern: a regular expression a heading matches
    std::vector<int32_t> Hidden; // source line indexes (0-based) of rows hidden
    bool IsDefault() const { return Mode == TMode::Auto && Hidden.empty(); }
    friend bool operator==(const TChapterBookChoice&, const TChapterBookChoice&) = default;
};

// The choice stored for key; the default when the key is empty, has no
// line, the line cannot be read, or the file cannot be read.
TChapterBookChoice ReadChapterChoice(const QString& choiceFile, const QString& key);

// Stores choice under key (the default removes the line). The newest line
// goes to the top; at most MaxChapterChoiceLines are kept. Creates the folder
// when missing. A file that exists but cannot be read is left alone (an error).
TSaveResult StoreChapterChoice(const QString& choiceFile, const QString& key, const TChapterBookChoice& choice);

// The reader's own rule: every line of the book of at most MaxHeadingChars
// characters (trimmed) that the pattern matches. A pattern that is not valid
// matches nothing. cancel is polled now and then.
struct TPatternMatches {
    bool Valid = false;
    QString Error; // why the pattern is not valid
    int Count = 0; // lines matched
    std::vector<TChapterHeading> Preview; // the first of them, at most previewMax
    bool Cancelled = false;
};
TPatternMatches MatchPattern(
    const TSourceText& text, const QString& pattern, int previewMax, const std::atomic<bool>* cancel = nullptr);

// The list the chapter tab shows for a book: the automatic list, a rule's,
// the pattern's or none, without the hidden rows.
std::vector<TChapterHeading> ChaptersOfChoice(
    const TSourceText& text, const TChapterScan& scan, const TChapterBookChoice& choice);
// The same, with the lines the choice's pattern matched already known.
std::vector<TChapterHeading> ChaptersOfChoice(
    const TChapterScan& scan, const TChapterBookChoice& choice, const std::vector<TChapterHeading>& patternHeadings);

// Every book's line but its key, by upper-cased key: what other machines are
// sent. Lines that cannot be read are left out.
QHash<QString, QString> ReadChapterChoiceValues(const QString& choiceFile);
// Puts values given that way under their keys; an empty value removes the
// book's line, one that cannot be read is not stored.
TSaveResult StoreChapterChoiceValues(const QString& choiceFile, const std::vector<std::pair<QString, QString>>& values);
