#include "app/speech/QtSpeaker.h"

#include <QSignalSpy>

#include <iostream>

#include <gtest/gtest.h>

// The installed engine, where there is one: with the packages of
// scripts/setup.sh it lists espeak-ng's Mandarin voice.
TEST(QtSpeaker, TheInstalledEngineListsAChineseVoiceOrSaysWhatToInstall)
{
    TQtSpeaker speaker;
    // The engine starts on a thread of its own: asking never waits.
    EXPECT_TRUE(speaker.Ready().Starting);
    QSignalSpy started(&speaker, &TSpeaker::ReadyChanged);
    if (!started.wait(60000))
        GTEST_SKIP() << "the speech engine did not answer within a minute (speech-dispatcher stuck?)";
    const TSpeechReady ready = speaker.Ready();
    EXPECT_FALSE(ready.Starting);
    if (!ready) {
        EXPECT_TRUE(ready.Problem.contains(QStringLiteral("espeak-ng"))) << ready.Problem.toStdString();
        GTEST_SKIP() << "no speech engine with a Chinese voice: " << ready.Problem.toStdString();
    }
    const QList<TVoice> voices = speaker.ChineseVoices();
    ASSERT_FALSE(voices.isEmpty());
    for (const TVoice& voice : voices)
        EXPECT_FALSE(voice.Name.isEmpty());
    std::cout << "      " << voices.size() << " Chinese voices, the first " << voices.first().Name.toStdString() << " ("
              << voices.first().Language.toStdString() << ")\n";
}
