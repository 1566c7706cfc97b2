/*
 * Builds the open book's chapter list from a background scan and the reader's stored correction,
 * and writes each correction back. Start resets every field, and Run gives a job to the
 * TJobThread: the job scans the text, reads the correction, matches the reader's pattern if there
 * is one, and returns a closure that calls Deliver. Deliver, ShowStored and Store each set the
 * choice, then call Rebuild, which remakes the menu and headings from FScan, FChoice and
 * FPatternHeadings, and then emit Changed. The FReady checks refuse corrections made before the
 * first delivery.
 */
#include "app/library/BookChapters.h"

#include "app/library/JobThread.h"

#include <algorithm>
#include <memory>

namespace
{

using TMode = TChapterBookChoice::TMode;

// Shortens the pattern to 16 characters plus an ellipsis. For example, a 20-character pattern with
// 37 matches shows its first 16 characters and 37.
QString PatternCaption(const QString& pattern, size_t count)
{
    constexpr qsizetype shown = 16;
    const QString text = pattern.size() > shown ? pattern.left(shown) + u'…' : pattern;
    return QStringLiteral("自定义：%1（%2）").arg(text).arg(count);
}

} // namespace

TBookChapters::TBookChapters(QObject* parent)
    : QObject(parent)
    , FJobs(new TJobThread(QStringLiteral("BookChapters"), this))
{
}

// Cancels the running job before replacing the text. It then clears every result and emits
// Changed, so views show an empty list until the new delivery; while paused, nothing runs until
// Resume.
void TBookChapters::Start(TSourceTextPtr text, QString key, QString choiceFile)
{
    FJobs->Cancel();
    FText = std::move(text);
    FKey = std::move(key);
    FChoiceFile = std::move(choiceFile);
    FReady = false;
    FScan = {};
    FChoice = {};
    FPatternHeadings.clear();
    FMenu.clear();
    FHeadings.clear();
    emit Changed();
    if (!FPaused)
        Run();
}

void TBookChapters::Pause()
{
    FPaused = true;
    FJobs->Cancel();
}

void TBookChapters::Resume()
{
    FPaused = false;
    Run();
}

// Returns at once if the results are already in, no text is set, or a job is busy. The job
// captures copies of the text pointer, key and file, so it never reads the members that Start
// replaces.
void TBookChapters::Run()
{
    if (FReady || !FText || FJobs->Busy())
        return;
    FJobs->Run([this, text = FText, key = FKey, file = FChoiceFile](
                   const std::atomic<bool>& cancelled) -> TJobThread::TDelivery {
        // The cancel flag is passed into the scan and the pattern match, so Cancel can cut both
        // short.
        auto scan = std::make_shared<TChapterScan>(DetectChapters(*text, &cancelled));
        auto choice = std::make_shared<TChapterBookChoice>(ReadChapterChoice(file, key));
        auto matched = std::make_shared<std::vector<TChapterHeading>>();
        if (!choice->Pattern.isEmpty())
            *matched = MatchPattern(*text, choice->Pattern, INT32_MAX, &cancelled).Preview;
        // The results sit in shared pointers captured by the delivery closure, and Deliver moves
        // them out from there.
        return [this, scan, choice, matched] { Deliver(std::move(*scan), *choice, std::move(*matched)); };
    });
}

void TBookChapters::Deliver(TChapterScan scan, TChapterBookChoice choice, std::vector<TChapterHeading> matched)
{
    FScan = std::move(scan);
    FChoice = std::move(choice);
    FPatternHeadings = std::move(matched);
    FReady = true;
    Rebuild();
    emit Changed();
}

void TBookChapters::Rebuild()
{
    FMenu.clear();
    for (TChapterChoice& choice : ChapterChoices(FScan)) {
        // The first choice becomes the automatic list, a later one with no rules becomes "none",
        // and the rest become rule items.
        const TMode mode = FMenu.empty() ? TMode::Auto : choice.Rules.empty() ? TMode::None : TMode::Rules;
        FMenu.push_back({ std::move(choice.Caption), mode, std::move(choice.Rules) });
    }
    // The reader's pattern goes just before the last item, with its match count in the caption.
    if (!FChoice.Pattern.isEmpty())
        FMenu.insert(FMenu.end() - 1, { PatternCaption(FChoice.Pattern, FPatternHeadings.size()), TMode::Pattern, {} });
    FHeadings = ChaptersOfChoice(FScan, FChoice, FPatternHeadings);
}

QString TBookChapters::Title(const TChapterHeading& heading) const
{
    return FText ? HeadingTitle(*FText, heading.Line) : QString();
}

// Finds the item the current choice follows; a Rules item must also match the rule set exactly.
// Returns -1 when no item matches.
int TBookChapters::MenuIndex() const
{
    for (size_t i = 0; i < FMenu.size(); ++i) {
        const TChapterMenuItem& item = FMenu[i];
        if (item.Mode == FChoice.Mode && (item.Mode != TMode::Rules || item.Rules == FChoice.Rules))
            return int(i);
    }
    return -1;
}

// Returns a default result without storing when the list is not ready, the index is out of range,
// or the item is already the one followed.
TSaveResult TBookChapters::ChooseMenuItem(int index)
{
    if (!FReady || index < 0 || index >= int(FMenu.size()) || index == MenuIndex())
        return {};
    TChapterBookChoice choice = FChoice;
    choice.Mode = FMenu[size_t(index)].Mode;
    choice.Rules = FMenu[size_t(index)].Rules;
    return Store(std::move(choice));
}

void TBookChapters::UsePattern(const QString& pattern)
{
    if (!FReady || !FText)
        return;
    // Matches on the job thread. The delivery drops an invalid or cancelled match, leaving the
    // choice unchanged; otherwise it takes the headings and stores a Pattern-mode choice with its
    // rules cleared.
    FJobs->Run([this, text = FText, pattern](const std::atomic<bool>& cancelled) -> TJobThread::TDelivery {
        auto matches = std::make_shared<TPatternMatches>(MatchPattern(*text, pattern, INT32_MAX, &cancelled));
        return [this, matches, pattern] {
            if (!matches->Valid || matches->Cancelled)
                return;
            FPatternHeadings = std::move(matches->Preview);
            TChapterBookChoice choice = FChoice;
            choice.Mode = TMode::Pattern;
            choice.Rules.clear();
            choice.Pattern = pattern;
            Store(std::move(choice));
        };
    });
}

// Hiding a line that is already hidden stores nothing. Hidden stays sorted: with {10, 40}, hiding
// 25 inserts at upper_bound and gives {10, 25, 40}.
TSaveResult TBookChapters::Hide(int32_t line)
{
    if (!FReady || std::find(FChoice.Hidden.begin(), FChoice.Hidden.end(), line) != FChoice.Hidden.end())
        return {};
    TChapterBookChoice choice = FChoice;
    choice.Hidden.insert(std::upper_bound(choice.Hidden.begin(), choice.Hidden.end(), line), line);
    return Store(std::move(choice));
}

TSaveResult TBookChapters::ShowHidden()
{
    if (!FReady || FChoice.Hidden.empty())
        return {};
    TChapterBookChoice choice = FChoice;
    choice.Hidden.clear();
    return Store(std::move(choice));
}

// Rereads the correction on the job thread. The current pattern headings are reused while the
// stored pattern is unchanged; they are matched again when the pattern differs and emptied when it
// is gone.
void TBookChapters::Reload()
{
    if (!FReady || !FText)
        return;
    FJobs->Run([this, text = FText, key = FKey, file = FChoiceFile, pattern = FChoice.Pattern,
                   matched = FPatternHeadings](const std::atomic<bool>& cancelled) -> TJobThread::TDelivery {
        auto choice = std::make_shared<TChapterBookChoice>(ReadChapterChoice(file, key));
        auto headings = std::make_shared<std::vector<TChapterHeading>>(matched);
        if (choice->Pattern != pattern)
            *headings = choice->Pattern.isEmpty() ? std::vector<TChapterHeading>()
                                                  : MatchPattern(*text, choice->Pattern, INT32_MAX, &cancelled).Preview;
        return [this, choice, headings] { ShowStored(*choice, std::move(*headings)); };
    });
}

// A choice equal to the one shown changes nothing and emits no Changed.
void TBookChapters::ShowStored(TChapterBookChoice choice, std::vector<TChapterHeading> matched)
{
    if (choice == FChoice)
        return;
    FChoice = std::move(choice);
    FPatternHeadings = std::move(matched);
    Rebuild();
    emit Changed();
}

// The change is shown first and stored after. A failed write keeps the change for this session and
// is reported both through StoreFailed and the returned result.
TSaveResult TBookChapters::Store(TChapterBookChoice choice)
{
    FChoice = std::move(choice);
    Rebuild();
    emit Changed();
    const TSaveResult stored = StoreChapterChoice(FChoiceFile, FKey, FChoice);
    if (!stored)
        emit StoreFailed(stored.Error);
    return stored;
}
