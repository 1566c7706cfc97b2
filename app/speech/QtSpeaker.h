#pragma once
// The speaker on Qt's text-to-speech module, with the speech-dispatcher
// engine where it is installed (its espeak-ng module reads Mandarin). The
// engine is started on first use, not with the window, since starting it
// may start the speech-dispatcher daemon.

#include "app/speech/Speaker.h"

#include <memory>

class QTextToSpeech;

class TQtSpeaker : public TSpeaker
{
    Q_OBJECT
public:
    explicit TQtSpeaker(QObject* parent = nullptr);
    ~TQtSpeaker() override;

    TSpeechReady Ready() const override;
    QList<TVoice> ChineseVoices() const override;
    void SetVoice(const QString& name) override;
    void SetRate(double rate) override;
    void SetPitch(double pitch) override;
    void Say(const QString& text) override;
    void Stop() override;

private:
    QTextToSpeech* Engine() const;
    void EngineStateChanged(int state);

    mutable QTextToSpeech* FEngine = nullptr;
    mutable bool FTried = false;
    QString FVoice;
    double FRate = 0;
    double FPitch = 0;
    bool FSaying = false; // a Say not yet reported finished
    bool FHeard = false; // the engine began speaking it
};
