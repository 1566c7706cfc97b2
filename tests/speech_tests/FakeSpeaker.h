#pragma once
// A speaker that says nothing: it records what it was asked to say and
// finishes an utterance when the test says so.

#include "app/speech/ReadAloud.h"
#include "app/speech/Speaker.h"

#include <QStringList>

class TFakeSpeaker : public TSpeaker
{
public:
    TSpeechReady Ready() override { return FReady; }
    QList<TVoice> ChineseVoices() const override { return FVoices; }
    void SetVoice(const QString& name) override { Voice = name; }
    void SetRate(double rate) override { Rate = rate; }
    void SetPitch(double pitch) override { Pitch = pitch; }
    void Say(const QString& text) override
    {
        Said.append(text);
        FSaying = true;
        emit Started();
    }
    void Stop() override
    {
        ++Stops;
        if (std::exchange(FSaying, false))
            emit Finished();
    }

    // The engine has started (or failed to) with what FReady says.
    void EngineStarted(const TSpeechReady& ready)
    {
        FReady = ready;
        emit ReadyChanged();
    }

    // The engine reached the end of what it was saying.
    void FinishSaying()
    {
        if (std::exchange(FSaying, false))
            emit Finished();
    }
    bool Saying() const { return FSaying; }

    TSpeechReady FReady { true, {} };
    QList<TVoice> FVoices { { QStringLiteral("Mandarin"), QStringLiteral("zh-CN") } };
    QStringList Said;
    QString Voice;
    double Rate = 0;
    double Pitch = 0;
    int Stops = 0;

private:
    bool FSaying = false;
};

class TFakeSleepClock : public TSleepClock
{
public:
    void Start(std::chrono::minutes after) override { Running = after; }
    void Cancel() override { Running.reset(); }
    void Fire()
    {
        Running.reset();
        emit Fired();
    }

    std::optional<std::chrono::minutes> Running;
};
