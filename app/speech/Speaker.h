#pragma once
// What reading aloud asks of a speech engine, so the reader is tested with a
// speaker that only records. One utterance at a time: Say replaces what is
// being said, and each utterance that ends, or is stopped, is reported once.

#include <QList>
#include <QObject>
#include <QString>

struct TVoice {
    QString Name; // the engine's own name, what the settings keep
    QString Language; // BCP 47, "zh-CN"

    friend bool operator==(const TVoice&, const TVoice&) = default;
};

// Whether the engine can read Chinese; Problem says in plain words what to
// install when it cannot. An engine may take seconds to start: while it
// does, Starting is set, and ReadyChanged follows once it is known.
struct TSpeechReady {
    bool Ok = false;
    QString Problem;
    bool Starting = false;
    explicit operator bool() const { return Ok; }
};

class TSpeaker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the engine if it is not started yet; never waits for it.
    virtual TSpeechReady Ready() = 0;
    // The voices that read Chinese; empty without an engine or while it starts.
    virtual QList<TVoice> ChineseVoices() const = 0;
    // Unknown or empty names choose the first Chinese voice.
    virtual void SetVoice(const QString& name) = 0;
    // -1 (slowest, lowest) to 1; 0 is the engine's normal.
    virtual void SetRate(double rate) = 0;
    virtual void SetPitch(double pitch) = 0;
    virtual void Say(const QString& text) = 0;
    virtual void Stop() = 0;

signals:
    // What Ready says has changed (the engine has started, or failed to).
    void ReadyChanged();
    // The engine began to say the text of the last Say.
    void Started();
    // The text of the last Say was said to its end, or stopped.
    void Finished();
    // The engine gave up; the message is for the user.
    void Failed(const QString& message);
};

// The Debian packages reading aloud needs, as a message names them.
extern const char SpeechPackages[];
