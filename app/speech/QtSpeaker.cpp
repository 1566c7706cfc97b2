/*
 * Speaks text with Qt's text-to-speech on a thread of its own. TQtSpeaker stays on the caller's
 * thread and sends each request to a TSpeechEngineWorker on the "Speech" thread as a queued call;
 * the worker posts what the engine reports back the same way. The first Ready makes the worker
 * build the engine and gather its Chinese voices. Each Say gets a new utterance number, and a
 * report carrying an older number is dropped. FSaying lets Finished or Failed fire at most once
 * per utterance.
 */
#include "app/speech/QtSpeaker.h"

#include <QDeadlineTimer>
#include <QTextToSpeech>
#include <QVoice>

#include <algorithm>

namespace
{

// Taken when the engine list holds it; otherwise the first engine listed is used.
const QString PreferredEngine = QStringLiteral("speechd");

QString NoEngineMessage()
{
    return QStringLiteral("朗读需要语音引擎，但系统中没有找到可用的语音引擎。\n"
                          "请安装以下软件包后重新启动本程序：\n%1")
        .arg(QString::fromLatin1(SpeechPackages));
}

QString NoChineseVoiceMessage()
{
    return QStringLiteral("语音引擎没有中文语音，无法朗读。\n"
                          "请安装 espeak-ng 和 speech-dispatcher-espeak-ng（带有普通话语音）后重新启动本程序。");
}

// speech-dispatcher names Mandarin "cmn", which QLocale does not know: the
// voice's name says it then.
bool IsChinese(const QVoice& voice)
{
    if (voice.locale().language() == QLocale::Chinese)
        return true;
    static const QStringList words { QStringLiteral("Chinese"), QStringLiteral("Mandarin"),
        QStringLiteral("Cantonese") };
    return std::any_of(words.cbegin(), words.cend(),
        [&](const QString& word) { return voice.name().contains(word, Qt::CaseInsensitive); });
}

// The engine lists the voices of its current locale only.
QList<QVoice> ChineseQVoices(QTextToSpeech& engine)
{
    QList<QVoice> voices;
    const QLocale before = engine.locale();
    // The engine's locale is switched to each available locale in turn, so voices from every
    // locale are found. A voice met again under another locale is kept once.
    for (const QLocale& locale : engine.availableLocales()) {
        engine.setLocale(locale);
        for (const QVoice& voice : engine.availableVoices())
            if (IsChinese(voice) && !voices.contains(voice))
                voices.append(voice);
    }
    // Puts back the locale the engine had before the scan.
    engine.setLocale(before);
    // Mandarin first, and a voice before its variants ("…+Adam"): the first
    // is the one used when none is chosen.
    const auto rank = [](const QVoice& voice) {
        // The rank is (not Mandarin, has '+'), and false sorts first. So "Mandarin" (0,0) comes
        // before "Mandarin+Adam" (0,1), which comes before "Cantonese" (1,0); the stable sort
        // keeps the engine's order among equal ranks.
        const bool mandarin = voice.name().contains(QStringLiteral("Mandarin"), Qt::CaseInsensitive)
            || voice.locale().territory() == QLocale::China;
        return std::pair(!mandarin, voice.name().contains(u'+'));
    };
    std::stable_sort(voices.begin(), voices.end(), [&](const QVoice& a, const QVoice& b) { return rank(a) < rank(b); });
    return voices;
}

} // namespace

// The engine's side, on the speaker's thread. Every call to the speaker goes
// back through its event loop; a speaker already gone gets none.
class TSpeechEngineWorker : public QObject
{
public:
    explicit TSpeechEngineWorker(TQtSpeaker* speaker)
        : FSpeaker(speaker)
    {
    }

    void Start()
    {
        const QStringList engines = QTextToSpeech::availableEngines();
        if (!engines.isEmpty()) {
            // The engine's parent is the worker, so it is deleted along with it. An engine already
            // in the Error state is dropped, which counts as having no engine.
            FEngine = new QTextToSpeech(engines.contains(PreferredEngine) ? PreferredEngine : engines.first(), this);
            if (FEngine->state() == QTextToSpeech::Error) {
                delete FEngine;
                FEngine = nullptr;
            }
        }
        TSpeechReady ready { true, {}, false };
        QList<TVoice> voices;
        if (FEngine) {
            FVoices = ChineseQVoices(*FEngine);
            for (const QVoice& voice : std::as_const(FVoices))
                voices.append({ voice.name(), voice.locale().bcp47Name() });
            connect(FEngine, &QTextToSpeech::stateChanged, this, &TSpeechEngineWorker::StateChanged);
        }
        if (!FEngine)
            ready = { false, NoEngineMessage(), false };
        else if (voices.isEmpty())
            ready = { false, NoChineseVoiceMessage(), false };
        // ready and voices are captured by value because the call runs later, on the speaker's
        // thread.
        Post([ready, voices](TQtSpeaker& s) { s.EngineStarted(ready, voices); });
    }

    void Say(quint64 utterance, const QString& text, const QString& voiceName, double rate, double pitch)
    {
        FUtterance = utterance;
        // Cleared so that a Ready still pending from the last speech is not taken as the end of
        // this one.
        FHeard = false;
        if (!FEngine || FVoices.isEmpty()) {
            Post([utterance](TQtSpeaker& s) { s.EngineFailed(utterance, NoChineseVoiceMessage()); });
            return;
        }
        const auto named = std::find_if(
            FVoices.cbegin(), FVoices.cend(), [&](const QVoice& voice) { return voice.name() == voiceName; });
        // An empty or unknown voice name falls back to the first voice, which the ranking made the
        // Mandarin default.
        const QVoice& voice = named == FVoices.cend() ? FVoices.first() : *named;
        // The locale is set first, because the engine lists only the voices of its current locale.
        FEngine->setLocale(voice.locale());
        FEngine->setVoice(voice);
        FEngine->setRate(rate);
        FEngine->setPitch(pitch);
        FEngine->say(text);
    }

    void Stop()
    {
        // Zero means there is no utterance: StateChanged then posts nothing, so the Ready that
        // follows stop() is not reported.
        FUtterance = 0;
        if (FEngine)
            FEngine->stop();
    }

private:
    void StateChanged(QTextToSpeech::State state)
    {
        const quint64 utterance = FUtterance;
        if (utterance == 0)
            return;
        switch (state) {
        case QTextToSpeech::Speaking:
            FHeard = true;
            Post([utterance](TQtSpeaker& s) { s.EngineSpeaking(utterance); });
            break;
        case QTextToSpeech::Ready:
            // A Ready before Speaking belongs to what was said before.
            if (FHeard)
                Post([utterance](TQtSpeaker& s) { s.EngineFinished(utterance); });
            break;
        case QTextToSpeech::Error: {
            const QString message = QStringLiteral("朗读出错：%1").arg(FEngine->errorString());
            Post([utterance, message](TQtSpeaker& s) { s.EngineFailed(utterance, message); });
            break;
        }
        default:
            break;
        }
    }

    template <typename TCall> void Post(TCall call)
    {
        // FSpeaker is the call's context object, so once the speaker is destroyed the queued call
        // is dropped.
        QMetaObject::invokeMethod(
            FSpeaker, [speaker = FSpeaker, call] { call(*speaker); }, Qt::QueuedConnection);
    }

    TQtSpeaker* FSpeaker;
    QTextToSpeech* FEngine = nullptr;
    QList<QVoice> FVoices;
    quint64 FUtterance = 0;
    bool FHeard = false;
};

// The worker has no parent so that it can be moved to the thread. The thread's finished signal
// deletes it.
TQtSpeaker::TQtSpeaker(QObject* parent)
    : TSpeaker(parent)
    , FThread(new QThread)
    , FWorker(new TSpeechEngineWorker(this))
{
    FThread->setObjectName(QStringLiteral("Speech"));
    FWorker->moveToThread(FThread);
    connect(FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    FThread->start();
}

TQtSpeaker::~TQtSpeaker()
{
    FThread->quit();
    if (FThread->wait(QDeadlineTimer(std::chrono::seconds(3))))
        delete FThread;
    // Otherwise destroying the thread would abort the program: it and the
    // worker go with the process.
}

TSpeechReady TQtSpeaker::Ready()
{
    // Only the first call queues Start. Until EngineStarted arrives, the FReady held so far is
    // returned; ReadyChanged tells callers when it changes.
    if (!std::exchange(FStartAsked, true))
        QMetaObject::invokeMethod(
            FWorker, [worker = FWorker] { worker->Start(); }, Qt::QueuedConnection);
    return FReady;
}

void TQtSpeaker::SetRate(double rate)
{
    // Kept within -1 to 1, so 1.5 becomes 1.0 and -3 becomes -1.0.
    FRate = std::clamp(rate, -1.0, 1.0);
}

void TQtSpeaker::SetPitch(double pitch)
{
    FPitch = std::clamp(pitch, -1.0, 1.0);
}

void TQtSpeaker::Say(const QString& text)
{
    // Queued calls run in order, so a Start queued here runs before this Say.
    Ready();
    const quint64 utterance = ++FUtterance;
    FSaying = true;
    // The voice, rate and pitch in force now are captured, so later setters do not change this
    // utterance.
    QMetaObject::invokeMethod(
        FWorker,
        [worker = FWorker, utterance, text, voice = FVoice, rate = FRate, pitch = FPitch] {
            worker->Say(utterance, text, voice, rate, pitch);
        },
        Qt::QueuedConnection);
}

void TQtSpeaker::Stop()
{
    QMetaObject::invokeMethod(
        FWorker, [worker = FWorker] { worker->Stop(); }, Qt::QueuedConnection);
    // Finished is emitted here without waiting for the engine. Because FSaying is now false, a
    // later report for this utterance emits nothing.
    if (std::exchange(FSaying, false))
        emit Finished();
}

void TQtSpeaker::EngineStarted(const TSpeechReady& ready, const QList<TVoice>& voices)
{
    FReady = ready;
    FVoices = voices;
    emit ReadyChanged();
}

void TQtSpeaker::EngineSpeaking(quint64 utterance)
{
    // Started is emitted only for the newest utterance while it is still being said.
    if (utterance == FUtterance && FSaying)
        emit Started();
}

void TQtSpeaker::EngineFinished(quint64 utterance)
{
    // The exchange clears FSaying, so only the first report that ends an utterance emits a signal.
    if (utterance == FUtterance && std::exchange(FSaying, false))
        emit Finished();
}

void TQtSpeaker::EngineFailed(quint64 utterance, const QString& message)
{
    if (utterance == FUtterance && std::exchange(FSaying, false))
        emit Failed(message);
}
