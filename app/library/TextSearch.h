#pragma once
// Full-text search of the open book in its working form. A match always
// begins on a character (never on the trail byte of a double-byte
// character), ASCII letters match in either case, and while a conversion is
// on the query is searched in both scripts in the same pass, so it finds the
// text as shown and as stored. Matches map to pages and display lines, where
// a match cut by a wrap highlights a piece on each line it touches.

#include "app/library/JobThread.h"
#include "app/library/SourceText.h"
#include "app/model/PageModel.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

struct TTextMatch {
    int32_t Line = 0; // source line index
    int32_t Offset = 0; // byte offset within the source line
    int32_t Length = 0; // bytes

    friend bool operator==(const TTextMatch&, const TTextMatch&) = default;
};

// A query compiled for the working form: which of its bytes fold case (the
// ASCII letters that are characters of their own, never a trail byte).
class TNeedle
{
public:
    explicit TNeedle(QByteArray bytes = {});
    bool IsEmpty() const { return FBytes.isEmpty(); }
    qsizetype Size() const { return FBytes.size(); }

    // Start of the first occurrence beginning in [from, to) of text, which
    // is size bytes long (an occurrence may run past to); -1 when none. No
    // character alignment is checked here.
    qsizetype Find(const char* text, qsizetype size, qsizetype from, qsizetype to) const;

private:
    bool MatchesAt(const char* text) const;

    QByteArray FBytes;
    QByteArray FFolded; // lower case where a byte folds
    std::vector<bool> FFolds;
};

// Whether byte pos of text begins a character of the line that starts at
// lineStart (line wraps and the decoder step the same way from there).
bool StartsCharacter(const char* text, qsizetype lineStart, qsizetype pos);

// The query in the working form; empty when it is empty or holds a
// character the working form cannot hold (it could match nothing).
QByteArray NeedleOf(const QString& query);

// Which forms of a query a search looks for: as typed, or also in
// Simplified and in Traditional characters (a conversion is on, so the
// reader may type the script shown or the one stored).
enum class TSearchScripts { AsTyped, Both };

// The distinct needles of query in the working form, the query as typed
// first; none when the working form cannot hold the query.
std::vector<QByteArray> NeedlesOf(const QString& query, TSearchScripts scripts);

// All matches of any of needles (empty ones are skipped) in text order, none
// overlapping the one before; where two start at one place the longer is
// taken. Polls cancel between chunks of the text; returns what it has when
// cancelled.
std::vector<TTextMatch> FindMatches(
    const TSourceText& text, std::span<const QByteArray> needles, const std::atomic<bool>* cancel = nullptr);
// The same for needle and otherNeedle (either may be empty).
std::vector<TTextMatch> FindMatches(const TSourceText& text, QByteArrayView needle, QByteArrayView otherNeedle = {},
    const std::atomic<bool>* cancel = nullptr);

// The match find next (forward) or find previous goes to from current (-1:
// none yet), and whether it went round the end of the book.
struct TMatchStep {
    int Index = -1;
    bool Wrapped = false;
};
TMatchStep StepMatch(std::span<const TTextMatch> matches, int current, bool forward);
// The first match at or after pos, or the first of all when none follows.
int FirstMatchFrom(std::span<const TTextMatch> matches, TLinePos pos);

// The display lines a match covers, in order; empty when the pages do not
// hold it.
std::vector<TLineHighlight> HighlightsOf(const TPages& pages, const TSourceText& text, const TTextMatch& match);
// Makes now the highlights of the pages, in place of those before.
void SetHighlights(TPages& pages, std::span<const TLineHighlight> now);

// Runs FindMatches on a thread of its own; a new Start cancels the search
// before it, so typing on never waits for an old query.
class TTextSearch : public QObject
{
    Q_OBJECT
public:
    explicit TTextSearch(QObject* parent = nullptr);

    // otherQuery: the query in the other script, or empty.
    void Start(TSourceTextPtr text, const QString& query, const QString& otherQuery = {});
    // scripts: Both while a conversion is on. The query is converted on the
    // search's thread, since the first conversion loads the dictionaries.
    void Start(TSourceTextPtr text, const QString& query, TSearchScripts scripts);
    void Cancel() { FJobs->Cancel(); }
    bool Running() const { return FJobs->Busy(); }

signals:
    void Finished(const QString& query, const std::vector<TTextMatch>& matches);

private:
    TJobThread* FJobs = nullptr;
};
