#pragma once
// The 朗读 tab of the options dialog: the voice, rate and pitch of reading
// aloud, and a 试听 button that says a sample with them. The voices are asked
// of the engine when the tab is first shown, since starting the engine may
// take seconds (the tab says so meanwhile); without an engine or a Chinese
// voice the tab says what to install.

#include "app/model/SettingsStore.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class TSpeaker;

class TSpeechTab : public QWidget
{
    Q_OBJECT
public:
    // Without a speaker the tab only keeps the settings it was filled with.
    explicit TSpeechTab(TSpeaker* speaker, QWidget* parent = nullptr);

    void Fill(const TSettings& settings);
    void Store(TSettings& settings) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillVoices();
    void ButtonTryVoiceClick();

    TSpeaker* FSpeaker;
    QString FVoice; // the voice of the settings, kept while the list is not filled
    bool FVoicesFilled = false;

    QLabel* LabelVoice = nullptr;
    QComboBox* ComboBoxVoice = nullptr;
    QLabel* LabelRate = nullptr;
    QSlider* TrackBarRate = nullptr;
    QLabel* LabelPitch = nullptr;
    QSlider* TrackBarPitch = nullptr;
    QPushButton* ButtonTryVoice = nullptr;
    QLabel* LabelSpeechStatus = nullptr;
};

// What 试听 says.
extern const char16_t SpeechSample[];
