#include "app/speech/QtSpeaker.h"

#include <QTextToSpeech>
#include <QVoice>

#include <algorithm>

namespace
{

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
    for (const QLocale& locale : engine.availableLocales()) {
        engine.setLocale(locale);
        for (const QVoice& voice : engine.availableVoices())
            if (IsChinese(voice) && !voices.contains(voice))
                voices.append(voice);
    }
    engine.setLocale(before);
    // Mandarin first, and a voice before its variants ("…+Adam"): the first
    // is the one used when none is chosen.
    const auto rank = [](const QVoice& voice) {
        const bool mandarin = voice.name().contains(QStringLiteral("Mandarin"), Qt::CaseInsensitive)
            || voice.locale().territory() == QLocale::China;
        return std::pair(!mandarin, voice.name().contains(u'+'));
    };
    std::stable_sort(voices.begin(), voices.end(), [&](const QVoice& a, const QVoice& b) { return rank(a) < rank(b); });
    return voices;
}

} // namespace

TQtSpeaker::TQtSpeaker(QObject* parent)
    : TSpeaker(parent)
{
}

TQtSpeaker::~TQtSpeaker() = default;

QTextToSpeech* TQtSpeaker::Engine() const
{
    if (FTried)
        return FEngine;
    FTried = true;
    const QStringList engines = QTextToSpeech::availableEngines();
    if (engines.isEmpty())
        return nullptr;
    auto* self = const_cast<TQtSpeaker*>(this);
    FEngine = new QTextToSpeech(engines.contains(PreferredEngine) ? PreferredEngine : engines.first(), self);
    if (FEngine->state() == QTextToSpeech::Error) {
        delete FEngine;
        FEngine = nullptr;
        return nullptr;
    }
    connect(FEngine, &QTextToSpeech::stateChanged, self,
        [self](QTextToSpeech::State state) { self->EngineStateChanged(int(state)); });
    return FEngine;
}

TSpeechReady TQtSpeaker::Ready() const
{
    if (!Engine())
        return { false, NoEngineMessage() };
    if (ChineseVoices().isEmpty())
        return { false, NoChineseVoiceMessage() };
    return { true, {} };
}

QList<TVoice> TQtSpeaker::ChineseVoices() const
{
    QTextToSpeech* engine = Engine();
    if (!engine)
        return {};
    QList<TVoice> voices;
    for (const QVoice& voice : ChineseQVoices(*engine))
        voices.append({ voice.name(), voice.locale().bcp47Name() });
    return voices;
}

void TQtSpeaker::SetVoice(const QString& name)
{
    FVoice = name;
}

void TQtSpeaker::SetRate(double rate)
{
    FRate = std::clamp(rate, -1.0, 1.0);
}

void TQtSpeaker::SetPitch(double pitch)
{
    FPitch = std::clamp(pitch, -1.0, 1.0);
}

void TQtSpeaker::Say(const QString& text)
{
    QTextToSpeech* engine = Engine();
    if (!engine) {
        emit Failed(NoEngineMessage());
        return;
    }
    const QList<QVoice> voices = ChineseQVoices(*engine);
    if (voices.isEmpty()) {
        emit Failed(NoChineseVoiceMessage());
        return;
    }
    const auto named
        = std::find_if(voices.cbegin(), voices.cend(), [&](const QVoice& voice) { return voice.name() == FVoice; });
    const QVoice& chosen = named == voices.cend() ? voices.first() : *named;
    engine->setLocale(chosen.locale());
    engine->setVoice(chosen);
    engine->setRate(FRate);
    engine->setPitch(FPitch);
    FSaying = true;
    FHeard = false;
    engine->say(text);
}

void TQtSpeaker::Stop()
{
    const bool saying = std::exchange(FSaying, false);
    if (FEngine)
        FEngine->stop();
    if (saying)
        emit Finished();
}

void TQtSpeaker::EngineStateChanged(int state)
{
    if (!FSaying)
        return;
    switch (QTextToSpeech::State(state)) {
    case QTextToSpeech::Speaking:
        if (!std::exchange(FHeard, true))
            emit Started();
        break;
    case QTextToSpeech::Ready:
        // A Ready before Speaking belongs to what was said before this Say.
        if (FHeard) {
            FSaying = false;
            emit Finished();
        }
        break;
    case QTextToSpeech::Error:
        FSaying = false;
        emit Failed(QStringLiteral("朗读出错：%1").arg(FEngine->errorString()));
        break;
    default:
        break;
    }
}
