#pragma once
// The chapter list of the open book: the scan, the correction the reader
// keeps for the book (a rule picked, a pattern of their own, rows hidden) and
// the list that results. Scanning, reading the correction and matching a
// pattern run on a thread of their own; the list changes at once, when all
// of it is known.

#include "app/library/ChapterChoiceStore.h"
#include "app/library/ChapterList.h"
#include "app/library/SourceText.h"

#include <QObject>
#include <QString>

#include <vector>

class TJobThread;

// An item of the rule menu.
struct TChapterMenuItem {
    QString Caption;
    TChapterBookChoice::TMode Mode = TChapterBookChoice::TMode::Auto;
    std::vector<TChapterRule> Rules; // Mode Rules
};

class TBookChapters : public QObject
{
    Q_OBJECT
public:
    explicit TBookChapters(QObject* parent = nullptr);

    // Starts over for another book, or another decoding of it: the list is
    // empty until the scan of text and the correction stored under key in
    // choiceFile are in.
    void Start(TSourceTextPtr text, QString key, QString choiceFile);
    // Calls off what runs; Resume starts it again when it had not finished.
    void Pause();
    void Resume();
    bool Ready() const { return FReady; }

    // The list shown, in line order.
    const std::vector<TChapterHeading>& Headings() const { return FHeadings; }
    // A heading's title, from the text the list was made of.
    QString Title(const TChapterHeading& heading) const;
    // That text.
    const TSourceTextPtr& Text() const { return FText; }
    const TChapterScan& Scan() const { return FScan; }
    const TChapterBookChoice& BookChoice() const { return FChoice; }
    // The automatic list, each rule that found lines, the reader's own
    // pattern when there is one, and none; the one the list follows.
    const std::vector<TChapterMenuItem>& MenuItems() const { return FMenu; }
    int MenuIndex() const;

    // Each change is stored for the book at once; what storing gave comes
    // back (a failure leaves the list changed for this session).
    TSaveResult ChooseMenuItem(int index);
    // Matches pattern on the worker thread, then shows and stores it. A
    // pattern that is not valid changes nothing.
    void UsePattern(const QString& pattern);
    TSaveResult Hide(int32_t line);
    TSaveResult ShowHidden();
    // The correction stored for the book was changed elsewhere (by sync):
    // it is read again and shown, and nothing is stored.
    void Reload();

signals:
    void Changed();
    // A correction could not be stored.
    void StoreFailed(const QString& error);

private:
    // Scans the book and reads its correction, unless that is done or running.
    void Run();
    void Deliver(TChapterScan scan, TChapterBookChoice choice, std::vector<TChapterHeading> matched);
    void ShowStored(TChapterBookChoice choice, std::vector<TChapterHeading> matched);
    void Rebuild();
    TSaveResult Store(TChapterBookChoice choice);

    TJobThread* FJobs = nullptr;
    TSourceTextPtr FText;
    QString FKey;
    QString FChoiceFile;
    bool FReady = false;
    bool FPaused = false;

    TChapterScan FScan;
    TChapterBookChoice FChoice;
    // The lines the reader's pattern matched, kept while it is in the choice.
    std::vector<TChapterHeading> FPatternHeadings;
    std::vector<TChapterMenuItem> FMenu;
    std::vector<TChapterHeading> FHeadings;
};
