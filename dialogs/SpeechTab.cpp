/*
 * The speech options tab. Fill and Store move settings in and out. The voice list is filled by
 * FillVoices the first time the tab is shown with the engine ready, either from showEvent or from
 * the speaker's ReadyChanged signal. Until then, FVoice keeps the setting's voice, so Store
 * returns it unchanged. 试听 applies the current choices to the speaker and says SpeechSample.
 */
#include "dialogs/SpeechTab.h"

#include "app/speech/Speaker.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

const char16_t SpeechSample[] = u"这是朗读的试听：第一章，风起。";

namespace
{

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QSlider* MakeTrackBar(QWidget* parent, const char* name, const TSettingRange& range, int y)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setRange(range.Min, range.Max);
    // A page step of 2 moves by two units per click on the track; ticks are drawn every 5 units.
    bar->setPageStep(2);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(5);
    bar->setGeometry(70, y, 230, 24);
    return bar;
}

} // namespace

TSpeechTab::TSpeechTab(TSpeaker* speaker, QWidget* parent)
    : QWidget(parent)
    , FSpeaker(speaker)
{
    setObjectName(QStringLiteral("TabSheetSpeech"));
    LabelVoice = MakeLabel(this, "LabelVoice", QStringLiteral("声音"), QRect(20, 20, 46, 16));
    ComboBoxVoice = new QComboBox(this);
    ComboBoxVoice->setObjectName(QStringLiteral("ComboBoxVoice"));
    ComboBoxVoice->setGeometry(70, 16, 230, 22);
    LabelRate = MakeLabel(this, "LabelRate", QStringLiteral("语速"), QRect(20, 56, 46, 16));
    TrackBarRate = MakeTrackBar(this, "TrackBarRate", SpeechRateRange, 52);
    LabelPitch = MakeLabel(this, "LabelPitch", QStringLiteral("音调"), QRect(20, 92, 46, 16));
    TrackBarPitch = MakeTrackBar(this, "TrackBarPitch", SpeechPitchRange, 88);
    ButtonTryVoice = new QPushButton(QStringLiteral("试听"), this);
    ButtonTryVoice->setObjectName(QStringLiteral("ButtonTryVoice"));
    ButtonTryVoice->setGeometry(70, 124, 75, 25);
    ButtonTryVoice->setAutoDefault(false);
    // The engine's message names packages: plain text, wrapped.
    LabelSpeechStatus = MakeLabel(this, "LabelSpeechStatus", QString(), QRect(20, 124, 290, 60));
    LabelSpeechStatus->setTextFormat(Qt::PlainText);
    LabelSpeechStatus->setWordWrap(true);
    LabelSpeechStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelSpeechStatus->hide();
    connect(ButtonTryVoice, &QPushButton::clicked, this, &TSpeechTab::ButtonTryVoiceClick);
    // The engine may become ready after the tab is on screen. A hidden tab waits for showEvent
    // instead.
    if (FSpeaker)
        connect(FSpeaker, &TSpeaker::ReadyChanged, this, [this] {
            if (isVisible() && !FVoicesFilled)
                FillVoices();
        });
}

void TSpeechTab::Fill(const TSettings& settings)
{
    // Kept so that Store still returns the voice while the list is unfilled.
    FVoice = settings.SpeechVoice;
    TrackBarRate->setValue(settings.SpeechRate);
    TrackBarPitch->setValue(settings.SpeechPitch);
    if (FVoicesFilled)
        ComboBoxVoice->setCurrentIndex(std::max(0, ComboBoxVoice->findData(FVoice)));
}

void TSpeechTab::Store(TSettings& settings) const
{
    // Only a filled list can change the voice; otherwise the loaded one passes through.
    if (FVoicesFilled && ComboBoxVoice->currentIndex() >= 0)
        settings.SpeechVoice = ComboBoxVoice->currentData().toString();
    else
        settings.SpeechVoice = FVoice;
    settings.SpeechRate = TrackBarRate->value();
    settings.SpeechPitch = TrackBarPitch->value();
}

void TSpeechTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!FVoicesFilled)
        FillVoices();
}

void TSpeechTab::FillVoices()
{
    // With no speaker the tab reports speech as not available, and this branch is taken every
    // time.
    const TSpeechReady ready = FSpeaker ? FSpeaker->Ready() : TSpeechReady { false, QStringLiteral("朗读不可用。") };
    if (!ready) {
        // The settings are kept as they are; only trying them is not possible yet.
        ComboBoxVoice->setEnabled(false);
        ButtonTryVoice->hide();
        // While the engine starts, a fixed message is shown; otherwise the engine's own reason is
        // shown.
        LabelSpeechStatus->setText(ready.Starting ? QStringLiteral("正在启动语音引擎……") : ready.Problem);
        LabelSpeechStatus->show();
        return;
    }
    // Set only on success, so a later show or ReadyChanged tries again after a failure.
    FVoicesFilled = true;
    ComboBoxVoice->setEnabled(true);
    ButtonTryVoice->show();
    LabelSpeechStatus->hide();
    ComboBoxVoice->clear();
    for (const TVoice& voice : FSpeaker->ChineseVoices())
        ComboBoxVoice->addItem(voice.Name + QStringLiteral(" (") + voice.Language + u')', voice.Name);
    // An empty or vanished voice is the engine's first one.
    ComboBoxVoice->setCurrentIndex(std::max(0, ComboBoxVoice->findData(FVoice)));
}

void TSpeechTab::ButtonTryVoiceClick()
{
    if (!FSpeaker)
        return;
    // The choices go into a scratch TSettings, so trying a voice never touches the settings being
    // edited.
    TSettings chosen;
    Store(chosen);
    FSpeaker->SetVoice(chosen.SpeechVoice);
    // Slider units are tenths, so a value of 12 is passed as 1.2.
    FSpeaker->SetRate(chosen.SpeechRate / 10.0);
    FSpeaker->SetPitch(chosen.SpeechPitch / 10.0);
    FSpeaker->Say(QString::fromUtf16(SpeechSample));
}
