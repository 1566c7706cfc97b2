#pragma once
// The speaker on Qt's text-to-speech module, with the speech-dispatcher
// engine where it is installed (its espeak-ng module reads Mandarin).
// Starting that engine takes seconds, so the engine lives on a thread of its
// own, started on first use: the window never waits for it, and what the
// engine reports comes back by queued calls.

#include "app/speech/Speaker.h"

#include <QThread>

class TSpeechEngineWorker;

class TQtSpeaker : public TSpeaker
{
    Q_OBJECT
public:
    explicit TQtSpeaker(QObject* parent = nullptr);
    // Waits a moment for the engine's thread; one stuck in the engine (a
    // speech-dispatcher that no longer answers) is left to the process's end.
    ~TQtSpeaker() override;

    TSpeechReady Ready() override;
    QList<TVoice> ChineseVoices() const override { return FVoices; }
    void SetVoice(const QString& name) override { FVoice = name; }
    void SetRate(double rate) override;
    void SetPitch(double pitch) override;
    void Say(const QString& text) override;
    void Stop() override;

private:
    friend class TSpeechEngineWorker;
    void EngineStarted(const TSpeechReady& ready, const QList<TVoice>& voices);
    void EngineSpeaking(quint64 utterance);
    void EngineFinished(quint64 utterance);
    void EngineFailed(quint64 utterance, const QString& message);

    QThread* FThread; // no parent: left running when the engine hangs
    TSpeechEngineWorker* FWorker = nullptr; // lives on FThread
    bool FStartAsked = false;
    TSpeechReady FReady { false, {}, true };
    QList<TVoice> FVoices;
    QString FVoice;
    double FRate = 0;
    double FPitch = 0;
    quint64 FUtterance = 0; // the last Say
    bool FSaying = false; // it is not reported finished yet
};
