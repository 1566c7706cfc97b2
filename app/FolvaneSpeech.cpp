// Reading the open book aloud: 应用 → 朗读 and F5 start it at the line at the
// middle of the view; the sentence read is lit on its page, the view follows
// it and the reading point moves with it.

#include "app/UnitFolvane.h"
#include "app/speech/QtSpeaker.h"
#include "app/speech/ReadAloud.h"

#include <QAction>
#include <QMenu>

void TFrmFolvane::SetSpeakerForTesting(TSpeaker* speaker, TSleepClock* clock)
{
    FSpeaker = speaker;
    FSleepClock = clock;
}

bool TFrmFolvane::IsReadingAloud() const
{
    return FReadAloud && FReadAloud->Reading();
}

TReadAloud& TFrmFolvane::ReadAloud()
{
    if (FReadAloud)
        return *FReadAloud;
    // The engine takes seconds to start: it is started when first asked for.
    if (!FSpeaker)
        FSpeaker = new TQtSpeaker(this);
    if (!FSleepClock)
        FSleepClock = new TQtSleepClock(this);
    FReadAloud = new TReadAloud(*FSpeaker, *FSleepClock, this);
    connect(FReadAloud, &TReadAloud::SentenceChanged, FDocument, &TBookDocument::ShowHighlights);
    connect(FReadAloud, &TReadAloud::PageToShow, ScrollBoxPages, &TPageView::GoToPage);
    connect(FReadAloud, &TReadAloud::ReadingPointChanged, this,
        [this](int page, TLinePos) { FDocument->SetCurPage(page + 1); });
    connect(FReadAloud, &TReadAloud::Stopped, this,
        [this](TReadStop why, const QString& message) { ReadAloudStopped(int(why), message); });
    // What is read are the pages as they are: another book, layout or script ends it.
    connect(FDocument, &TBookDocument::BookAboutToChange, this, &TFrmFolvane::StopReadingAloud);
    connect(FDocument, &TBookDocument::PagesLaidOut, this, &TFrmFolvane::StopReadingAloud);
    connect(FDocument, &TBookDocument::ScriptChanged, this, &TFrmFolvane::StopReadingAloud);
    return *FReadAloud;
}

void TFrmFolvane::M_ReadAloudClick()
{
    if (IsReadingAloud()) {
        StopReadingAloud();
        return;
    }
    M_ReadAloud->setChecked(false);
    if (FDocument->PageCount() == 0) {
        FPrompter->Notice(this, QStringLiteral("请先打开一个文件"));
        return;
    }
    TReadAloud& reader = ReadAloud();
    const TSettings& settings = FSettings->Values();
    FSpeaker->SetVoice(settings.SpeechVoice);
    FSpeaker->SetRate(settings.SpeechRate / 10.0);
    FSpeaker->SetPitch(settings.SpeechPitch / 10.0);
    // The sentence lit is the one read; a find match lit before would mislead.
    FDocument->SetFindMatches({});
    const TSpeechReady ready
        = reader.Start(FDocument->Pages(), std::max(0, FDocument->CurPage() - 1), FDocument->LineInPage());
    if (!ready.Ok && !ready.Starting) {
        FPrompter->Notice(this, ready.Problem);
        return;
    }
    M_ReadAloud->setChecked(true);
}

void TFrmFolvane::StopReadingAloud()
{
    if (IsReadingAloud())
        FReadAloud->Stop();
}

void TFrmFolvane::ReadAloudStopped(int why, const QString& message)
{
    M_ReadAloud->setChecked(false);
    FDocument->ShowHighlights({});
    if (TReadStop(why) == TReadStop::Failed && !message.isEmpty())
        FPrompter->Notice(this, message);
}

void TFrmFolvane::M_SleepItemClick(QAction* item)
{
    const int minutes = item->data().toInt();
    if (minutes > 0) {
        ReadAloud().SetSleep(TSleep::AfterMinutes(minutes));
        return;
    }
    if (minutes == 0) {
        ReadAloud().SetSleep(TSleep::None());
        return;
    }
    // To the end of the chapter being read: where the next heading begins.
    const int page = std::max(0, FDocument->CurPage() - 1);
    const int32_t line = FDocument->PageCount() > 0 ? FDocument->Pages().Start(size_t(page)).LineIndex : 0;
    for (const TChapterHeading& heading : FDocument->Chapters())
        if (heading.Line > line) {
            ReadAloud().SetSleep(TSleep::AtChapterEnd({ 0, heading.Line }));
            return;
        }
    ReadAloud().SetSleep(TSleep::None());
}
