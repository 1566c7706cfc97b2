/*
 * Runs a reading: Start finds where to begin and hands the first sentence to the speaker, and each
 * later sentence follows the speaker's Finished, so control goes Start, SayNext, Say,
 * SpeakerFinished, SayNext, until Finish. A non-null FPages is the reading state that every slot
 * checks first. The sleep clock only marks a stop as due, and a chapter end is tested between
 * sentences, so neither cuts a sentence short.
 */
#include "app/speech/ReadAloud.h"

const char SpeechPackages[] = "qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng espeak-ng";

TQtSleepClock::TQtSleepClock(QObject* parent)
    : TSleepClock(parent)
{
    // Single shot: one Start gives one Fired, and calling Start again restarts the countdown
    // instead of adding a second one.
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TSleepClock::Fired);
}

void TQtSleepClock::Start(std::chrono::minutes after)
{
    FTimer.start(after);
}

void TQtSleepClock::Cancel()
{
    FTimer.stop();
}

TReadAloud::TReadAloud(TSpeaker& speaker, TSleepClock& clock, QObject* parent)
    : QObject(parent)
    , FSpeaker(speaker)
    , FClock(clock)
{
    // Connected once for the object's life; each slot checks Reading() itself, so signals that
    // arrive while idle do nothing.
    connect(&FSpeaker, &TSpeaker::Finished, this, &TReadAloud::SpeakerFinished);
    connect(&FSpeaker, &TSpeaker::Failed, this, &TReadAloud::SpeakerFailed);
    connect(&FSpeaker, &TSpeaker::ReadyChanged, this, &TReadAloud::SpeakerReadyChanged);
    connect(&FClock, &TSleepClock::Fired, this, &TReadAloud::ClockFired);
}

TSpeechReady TReadAloud::Start(const TPages& pages, int page, int line)
{
    // Ends any reading in progress with Stopped(Asked) and cancels its clock, so no state from a
    // previous reading carries over.
    Stop();
    TSpeechReady ready = FSpeaker.Ready();
    // Not ready and not starting: nothing changes, and the caller shows the result's Problem.
    if (!ready && !ready.Starting)
        return ready;
    FPages = &pages;
    FNext = SentenceStartAt(pages, page, line);
    FPoint = FNext;
    // -1 matches no page, so the first sentence always emits PageToShow.
    FShownPage = -1;
    FSleepDue = false;
    if (FSleep.Kind == TSleep::After)
        FClock.Start(FSleep.Minutes);
    // An engine still starting is waited for without waiting: its
    // ReadyChanged says the first sentence, or stops with what to install.
    FWaitingForEngine = ready.Starting;
    if (!FWaitingForEngine)
        SayNext();
    return ready;
}

void TReadAloud::SpeakerReadyChanged()
{
    // std::exchange clears the flag as it tests it, so a ReadyChanged that comes while not
    // waiting, or a second one, does nothing.
    if (!Reading() || !std::exchange(FWaitingForEngine, false))
        return;
    const TSpeechReady ready = FSpeaker.Ready();
    if (ready)
        SayNext();
    else if (!ready.Starting)
        Finish(TReadStop::Failed, ready.Problem);
    else
        FWaitingForEngine = true;
}

void TReadAloud::Stop()
{
    if (Reading())
        Finish(TReadStop::Asked);
}

void TReadAloud::SetSleep(const TSleep& sleep)
{
    FSleep = sleep;
    // A due stop and a running clock are dropped before the new choice applies, so choosing Off
    // after the timer fired keeps reading.
    FSleepDue = false;
    FClock.Cancel();
    if (Reading() && FSleep.Kind == TSleep::After)
        FClock.Start(FSleep.Minutes);
}

void TReadAloud::SpeakerFinished()
{
    // A stop's own Finished, or one from before the last Start, is no cue.
    if (!Reading() || !FSaying)
        return;
    SayNext();
}

void TReadAloud::SpeakerFailed(const QString& message)
{
    if (Reading())
        Finish(TReadStop::Failed, message);
}

void TReadAloud::ClockFired()
{
    // A fired timer is spent and the setting goes back to off; the current sentence still
    // finishes, and SayNext then stops.
    FSleep = TSleep::None();
    if (Reading())
        FSleepDue = true;
}

void TReadAloud::SayNext()
{
    if (FSleepDue) {
        Finish(TReadStop::Sleep);
        return;
    }
    std::optional<TSpokenSentence> sentence = NextSentence(*FPages, FNext);
    if (!sentence) {
        Finish(TReadStop::EndOfBook);
        return;
    }
    // Only crossing the chapter's end stops: a timer set with an end already
    // behind the reader does not stop the first sentence.
    if (FSleep.Kind == TSleep::ChapterEnd && FSaying && FSaying->Source < FSleep.ChapterEndPos
        && sentence->Source >= FSleep.ChapterEndPos) {
        FSleep = TSleep::None();
        Finish(TReadStop::ChapterEnd);
        return;
    }
    // FSaying is set before Say because SpeakerFinished ignores a Finished that comes while it is
    // empty.
    FSaying = std::move(sentence);
    FPoint = FSaying->Start;
    FNext = FSaying->Next;
    emit SentenceChanged(FSaying->Parts);
    if (FPoint.Page != FShownPage) {
        FShownPage = FPoint.Page;
        emit PageToShow(FShownPage);
    }
    emit ReadingPointChanged(FPoint.Page, FSaying->Source);
    FSpeaker.Say(FSaying->Speech);
}

void TReadAloud::Finish(TReadStop why, const QString& message)
{
    // Marked stopped first: the engine may report the stop at once.
    FPages = nullptr;
    FSaying.reset();
    FSleepDue = false;
    FWaitingForEngine = false;
    // State is cleared before the speaker is stopped, so the Finished that the stop causes meets
    // Reading() false and is ignored.
    FClock.Cancel();
    FSpeaker.Stop();
    // The empty sentence clears the highlight before listeners learn why reading stopped.
    emit SentenceChanged({});
    emit Stopped(why, message);
}
