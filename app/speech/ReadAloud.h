#pragma once
// Reading the open book aloud, sentence after sentence, through a speaker.
// It tells the window what to show (the sentence being read, the page to
// follow) and where the reader is, and stops at the end of the book, when
// told, or when the sleep timer says so. It never waits on the engine: each
// sentence is handed over and the next one follows the speaker's Finished.

#include "app/model/PageModel.h"
#include "app/speech/Speaker.h"
#include "app/speech/SpeechText.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

// The sleep timer's clock: fires once, some minutes after Start.
class TSleepClock : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void Start(std::chrono::minutes after) = 0;
    virtual void Cancel() = 0;

signals:
    void Fired();
};

class TQtSleepClock : public TSleepClock
{
    Q_OBJECT
public:
    explicit TQtSleepClock(QObject* parent = nullptr);
    void Start(std::chrono::minutes after) override;
    void Cancel() override;

private:
    QTimer FTimer;
};

// When reading stops by itself, besides the end of the book.
struct TSleep {
    enum TKind { Off, After, ChapterEnd };
    TKind Kind = Off;
    std::chrono::minutes Minutes { 0 }; // After: 15, 30 or 60
    TLinePos ChapterEndPos; // ChapterEnd: where the next chapter begins in the source text

    static TSleep None() { return {}; }
    static TSleep AfterMinutes(int minutes) { return { After, std::chrono::minutes(minutes), {} }; }
    static TSleep AtChapterEnd(TLinePos next) { return { ChapterEnd, {}, next }; }
};

enum class TReadStop { Asked, EndOfBook, Sleep, ChapterEnd, Failed };

class TReadAloud : public QObject
{
    Q_OBJECT
public:
    TReadAloud(TSpeaker& speaker, TSleepClock& clock, QObject* parent = nullptr);

    // Starts reading pages from the sentence holding the start of display
    // line line of page page (the line at the middle of the view). The pages
    // must stay as they are until Stop: the window stops reading before it
    // changes the book or its layout. Without an engine or a Chinese voice
    // nothing starts and the result says what to install; with an engine
    // still starting, reading begins once it has (or stops with Failed and
    // what to install, if it cannot read Chinese after all).
    TSpeechReady Start(const TPages& pages, int page, int line);
    void Stop();
    bool Reading() const { return FPages != nullptr; }

    // Takes effect at once; a timer chosen while reading counts from now.
    void SetSleep(const TSleep& sleep);
    const TSleep& Sleep() const { return FSleep; }

    // The sentence being read (or read last): the reading point.
    TReadPoint Point() const { return FPoint; }

signals:
    // The sentence now being read; empty once reading stops.
    void SentenceChanged(const std::vector<TLineHighlight>& parts);
    // The page the view should follow to: the page a sentence begins on,
    // each time that is another page.
    void PageToShow(int page);
    // Where the reader is: the page and source position the sentence begins at.
    void ReadingPointChanged(int page, TLinePos position);
    void Stopped(TReadStop why, const QString& message);

private:
    void SpeakerReadyChanged();
    void SpeakerFinished();
    void SpeakerFailed(const QString& message);
    void ClockFired();
    void SayNext();
    void Finish(TReadStop why, const QString& message = {});

    TSpeaker& FSpeaker;
    TSleepClock& FClock;
    TSleep FSleep;
    const TPages* FPages = nullptr;
    std::optional<TSpokenSentence> FSaying;
    TReadPoint FPoint;
    TReadPoint FNext;
    int FShownPage = -1;
    bool FSleepDue = false; // the timer fired: stop when the sentence ends
    bool FWaitingForEngine = false;
};
