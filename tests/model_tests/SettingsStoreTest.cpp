/*
 * Tests LoadSettingsFile and SaveSettingsFile, which turn an INI-style file at a path into a
 * TSettings with a status and write a TSettings back. Each test gets its own empty temporary
 * folder from the fixture. It writes raw bytes with WriteFile and loads them, or saves and reads
 * the bytes back with ReadAll, then compares field by field with ExpectSameSettings or byte by
 * byte. The cases are a missing file, every key surviving a round trip, hand-edited numbers out of
 * range, damaged bytes, keys that belong to others, a path that is a folder, a missing parent
 * folder, and the optional night-mode and speech keys.
 */
#include "app/model/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A file that cannot be opened reads as an empty array, so a missing file compares as empty
// content instead of failing inside the helper.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QFile's WriteOnly truncates, so each call in a loop replaces the previous case's file. A failed
// ASSERT here only returns from this helper; the calling test carries on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lists every stored field. The font's MaxBytes is left out and checked on its own in the
// missing-file test.
void ExpectSameSettings(const TSettings& a, const TSettings& b)
{
    EXPECT_EQ(a.HisFileCount, b.HisFileCount);
    EXPECT_EQ(a.HisFolderCount, b.HisFolderCount);
    EXPECT_EQ(a.ClearFileHis, b.ClearFileHis);
    EXPECT_EQ(a.ClearFolderHis, b.ClearFolderHis);
    EXPECT_EQ(a.AutoLocation, b.AutoLocation);
    EXPECT_EQ(a.AutoOpenNext, b.AutoOpenNext);
    EXPECT_EQ(a.SmoothFont, b.SmoothFont);
    EXPECT_EQ(a.ShowMarkInPage, b.ShowMarkInPage);
    EXPECT_EQ(a.ViewerColor, b.ViewerColor);
    EXPECT_EQ(a.PageColor, b.PageColor);
    EXPECT_EQ(a.UseBg, b.UseBg);
    EXPECT_EQ(a.BgFile, b.BgFile);
    EXPECT_EQ(a.LineSpacing, b.LineSpacing);
    EXPECT_EQ(a.ScrollSpeed, b.ScrollSpeed);
    EXPECT_EQ(a.TextFont.Name, b.TextFont.Name);
    EXPECT_EQ(a.TextFont.Size, b.TextFont.Size);
    EXPECT_EQ(a.TextFont.Color, b.TextFont.Color);
    EXPECT_EQ(a.TextFont.Bold, b.TextFont.Bold);
    EXPECT_EQ(a.TextFont.Italic, b.TextFont.Italic);
    EXPECT_EQ(a.TextFont.Underline, b.TextFont.Underline);
    EXPECT_EQ(a.TextFont.StrikeOut, b.TextFont.StrikeOut);
    EXPECT_EQ(a.ReopenLastBook, b.ReopenLastBook);
    EXPECT_EQ(a.NightMode, b.NightMode);
    EXPECT_EQ(a.SpeechVoice, b.SpeechVoice);
    EXPECT_EQ(a.SpeechRate, b.SpeechRate);
    EXPECT_EQ(a.SpeechPitch, b.SpeechPitch);
}

// What the first save without any settings file writes.
QByteArray DefaultFileText()
{
    // Lines end in CR LF, and a blank line separates the sections, which come in a fixed order.
    // The font name goes through StringToNarrow so the expected bytes use the narrow encoding the
    // store writes. NightMode and the speech keys are absent because they are unset by default.
    return "[VIEWER]\r\n"
           "HisFileCount=10\r\n"
           "HisFolderCount=10\r\n"
           "ClearFileHis=0\r\n"
           "ClearFolderHis=0\r\n"
           "AutoLocation=1\r\n"
           "AutoOpenNext=1\r\n"
           "SmoothFont=1\r\n"
           "ShowMarkInPage=1\r\n"
           "Color=10329501\r\n"
           "\r\n"
           "[PAGE]\r\n"
           "Color=16777215\r\n"
           "UseBg=0\r\n"
           "BgFile=\r\n"
           "LineSpacing=6\r\n"
           "ScrollSpeed=1000\r\n"
           "\r\n"
           "[TEXTFONT]\r\n"
           "Name="
        + StringToNarrow(QStringLiteral("宋体"))
        + "\r\n"
          "Size=11\r\n"
          "Color=0\r\n"
          "Bold=0\r\n"
          "Italic=0\r\n"
          "Underline=0\r\n"
          "StrikeOut=0\r\n"
          "\r\n"
          "[Quillmere]\r\n"
          "ReopenLastBook=0\r\n";
}

// FDir is declared before FPath, so the folder exists when FPath's initializer asks it for a path.
// No test finds the file there until it writes one.
class SettingsStore : public testing::Test
{
protected:
    QTemporaryDir FDir;
    QString FPath = FDir.filePath(SettingsFileName);
};

} // namespace

// A missing file is not a failure: Ok and Missing are both set, and the defaults it yields must
// save to exactly DefaultFileText.
TEST_F(SettingsStore, MissingFileGivesDefaultsAndSaveWritesAllKeys)
{
    const TSettingsLoad loaded = LoadSettingsFile(FPath);
    EXPECT_TRUE(loaded.Status.Ok);
    EXPECT_TRUE(loaded.Status.Missing);
    ExpectSameSettings(loaded.Settings, TSettings {});
    EXPECT_EQ(loaded.Settings.TextFont.Name, QStringLiteral("宋体"));
    EXPECT_EQ(loaded.Settings.TextFont.MaxBytes, 80);

    ASSERT_TRUE(SaveSettingsFile(FPath, loaded.Settings).Ok);
    EXPECT_EQ(ReadAll(FPath), DefaultFileText());
}

// Every field is moved off its default, including non-ASCII names with a space and a negative
// rate. Any key that is not written, or not read back, then shows up as a mismatch.
TEST_F(SettingsStore, RoundTripsEveryKey)
{
    TSettings s;
    s.HisFileCount = 30;
    s.HisFolderCount = 5;
    s.ClearFileHis = true;
    s.ClearFolderHis = true;
    s.AutoLocation = false;
    s.AutoOpenNext = false;
    s.SmoothFont = false;
    s.ShowMarkInPage = false;
    s.ViewerColor = 0x123456;
    s.PageColor = 0xABCDEF;
    s.UseBg = true;
    s.BgFile = QStringLiteral("纸张 1.bmp");
    s.LineSpacing = 20;
    s.ScrollSpeed = 5000;
    s.TextFont.Name = QStringLiteral("楷体");
    s.TextFont.Size = 24;
    s.TextFont.Color = 0xFF;
    s.TextFont.Bold = true;
    s.TextFont.Italic = true;
    s.TextFont.Underline = true;
    s.TextFont.StrikeOut = true;
    s.ReopenLastBook = true;
    s.NightMode = true;
    s.SpeechVoice = QStringLiteral("Chinese (Mandarin)");
    s.SpeechRate = -4;
    s.SpeechPitch = 7;
    ASSERT_TRUE(SaveSettingsFile(FPath, s).Ok);

    const TSettingsLoad loaded = LoadSettingsFile(FPath);
    EXPECT_TRUE(loaded.Status.Ok);
    EXPECT_FALSE(loaded.Status.Missing);
    ExpectSameSettings(loaded.Settings, s);
}

// Each case file holds a single key, and the others stay at their defaults. Out-of-range numbers
// are pulled into a range instead of being rejected. For example, LineSpacing -31 gives 0 and
// 100000 gives 20, and HisFileCount -3 gives 5, while 12, inside the range, is kept as it is.
TEST_F(SettingsStore, HandEditedNumbersAreHeldToTheRangesOfTheirControls)
{
    struct TCase {
        const char* File;
        // A pointer to member lets one loop check a different int field in each case.
        int TSettings::*Field;
        int Expected;
    };
    // Each of these once crashed, froze or exhausted memory at open.
    const TCase cases[] = {
        { "[PAGE]\nLineSpacing=-31\n", &TSettings::LineSpacing, 0 },
        { "[PAGE]\nLineSpacing=100000\n", &TSettings::LineSpacing, 20 },
        { "[PAGE]\nScrollSpeed=0\n", &TSettings::ScrollSpeed, 500 },
        { "[PAGE]\nScrollSpeed=99999\n", &TSettings::ScrollSpeed, 5000 },
        { "[VIEWER]\nHisFileCount=-3\n", &TSettings::HisFileCount, 5 },
        { "[VIEWER]\nHisFolderCount=1000\n", &TSettings::HisFolderCount, 30 },
        { "[VIEWER]\nHisFileCount=12\n", &TSettings::HisFileCount, 12 },
        { "[Quillmere]\nSpeechRate=-50\n", &TSettings::SpeechRate, -10 },
        { "[Quillmere]\nSpeechPitch=11\n", &TSettings::SpeechPitch, 10 },
    };
    for (const TCase& c : cases) {
        WriteFile(FPath, c.File);
        EXPECT_EQ(LoadSettingsFile(FPath).Settings.*c.Field, c.Expected) << c.File;
    }

    // Font sizes: "0x10" reads as 16, so a hex prefix is honoured. Both 999 and the largest int
    // are held to 24, and both 0 and -5 come up to 8.
    const std::pair<const char*, int> sizes[]
        = { { "0x10", 16 }, { "999", 24 }, { "0", 8 }, { "-5", 8 }, { "2147483647", 24 } };
    for (const auto& [text, expected] : sizes) {
        WriteFile(FPath, QByteArray("[TEXTFONT]\nSize=") + text + "\n");
        EXPECT_EQ(LoadSettingsFile(FPath).Settings.TextFont.Size, expected) << text;
    }
}

TEST_F(SettingsStore, DamagedFileKeepsWhatCanBeReadAndSaveRepairsIt)
{
    // Here "twelve" is no number, so HisFileCount stays 10. The NUL right after AutoLocation=
    // leaves it at its default, true, and Color=255 is still read after the damage. "[PAGE" lacks
    // its "]", so LineSpacing=3 does not land in PAGE and stays 6.
    const char raw[] = "[VIEWER]\r\nHisFileCount=twelve\r\nAutoLocation=\0\r\nColor=255\r\n"
                       "\x01\xFF\xFE garbage \x80\r\n[PAGE\r\nLineSpacing=3\r\n[Other]\r\nKey=1\r\n";
    // The length argument keeps the embedded NUL that a plain char pointer would stop at. The
    // minus one drops only the literal's own terminator.
    WriteFile(FPath, QByteArray(raw, sizeof(raw) - 1));
    const TSettingsLoad loaded = LoadSettingsFile(FPath);
    EXPECT_TRUE(loaded.Status.Ok);
    EXPECT_EQ(loaded.Settings.HisFileCount, 10);
    EXPECT_TRUE(loaded.Settings.AutoLocation);
    EXPECT_EQ(loaded.Settings.ViewerColor, 255);
    EXPECT_EQ(loaded.Settings.LineSpacing, 6); // under a header without "]"

    // Saving the defaults over the damaged file leaves valid keys that load back as exactly the
    // defaults.
    ASSERT_TRUE(SaveSettingsFile(FPath, TSettings {}).Ok);
    const QByteArray saved = ReadAll(FPath);
    EXPECT_TRUE(saved.contains("HisFileCount=10\r\n"));
    EXPECT_TRUE(saved.contains("AutoLocation=1\r\n"));
    ExpectSameSettings(LoadSettingsFile(FPath).Settings, TSettings {});
}

// A key the store does not know, in its own section or in another program's section, survives the
// save.
TEST_F(SettingsStore, SaveKeepsKeysAndSectionsOfOthers)
{
    WriteFile(FPath, "[VIEWER]\r\nHisFileCount=7\r\nTheirKey=x\r\n[Reader2]\r\nLast=a.txt\r\n");
    TSettings s;
    s.HisFileCount = 9;
    ASSERT_TRUE(SaveSettingsFile(FPath, s).Ok);
    const QByteArray saved = ReadAll(FPath);
    // Matching the start shows HisFileCount is rewritten in its old place, ahead of TheirKey,
    // rather than appended.
    EXPECT_TRUE(saved.startsWith("[VIEWER]\r\nHisFileCount=9\r\nTheirKey=x\r\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("[Reader2]\r\nLast=a.txt\r\n")) << saved.constData();
    EXPECT_EQ(LoadSettingsFile(FPath).Settings.HisFileCount, 9);
}

TEST_F(SettingsStore, UnreadableFileGivesDefaultsWithError)
{
    // A folder with the settings file's name cannot be read as a file. The load fails with a
    // message but still hands back defaults.
    ASSERT_TRUE(QDir(FDir.path()).mkdir(SettingsFileName));
    const TSettingsLoad loaded = LoadSettingsFile(FPath);
    EXPECT_FALSE(loaded.Status.Ok);
    EXPECT_FALSE(loaded.Status.Error.isEmpty());
    ExpectSameSettings(loaded.Settings, TSettings {});
}

TEST_F(SettingsStore, SaveIntoMissingFolderReportsError)
{
    // The "gone" folder is never created, so the save fails and reports why.
    const TSaveResult result = SaveSettingsFile(FDir.filePath("gone/Options.ini"), TSettings {});
    EXPECT_FALSE(result.Ok);
    EXPECT_FALSE(result.Error.isEmpty());
}

TEST_F(SettingsStore, NightModeIsUnsetUntilAStartChoosesAndThenKept)
{
    // Unset, the first start follows the desktop; a value, even off, is the user's.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        { "", std::nullopt },
        { "[Quillmere]\r\nNightMode=\r\n", std::nullopt },
        { "[Quillmere]\r\nNightMode=dark\r\n", std::nullopt },
        { "[Quillmere]\r\nNightMode=0\r\n", false },
        { "[Quillmere]\r\nNightMode=1\r\n", true },
    };
    // An empty file, an empty value and a non-numeric value each load as nullopt and stay nullopt
    // through a save and a reload. The values 0 and 1 survive as they are.
    for (const auto& [file, expected] : cases) {
        WriteFile(FPath, file);
        const TSettings loaded = LoadSettingsFile(FPath).Settings;
        EXPECT_EQ(loaded.NightMode, expected) << file;
        ASSERT_TRUE(SaveSettingsFile(FPath, loaded).Ok);
        EXPECT_EQ(LoadSettingsFile(FPath).Settings.NightMode, expected) << file;
    }

    // With the file gone, a save of an explicit false writes NightMode=0 right after
    // ReopenLastBook in its section.
    ASSERT_TRUE(QFile::remove(FPath));
    TSettings s;
    s.NightMode = false;
    ASSERT_TRUE(SaveSettingsFile(FPath, s).Ok);
    EXPECT_TRUE(ReadAll(FPath).contains("[Quillmere]\r\nReopenLastBook=0\r\nNightMode=0\r\n"));
}

TEST_F(SettingsStore, SpeechKeysAppearOnceChosenAndFollowEveryChangeAfter)
{
    // At the defaults no speech key is written. Once the rate changes, all three speech keys are
    // written together, voice and pitch included.
    TSettings s;
    ASSERT_TRUE(SaveSettingsFile(FPath, s).Ok);
    EXPECT_FALSE(ReadAll(FPath).contains("Speech"));
    s.SpeechRate = 4;
    ASSERT_TRUE(SaveSettingsFile(FPath, s).Ok);
    EXPECT_TRUE(ReadAll(FPath).contains("SpeechVoice=\r\nSpeechRate=4\r\nSpeechPitch=0\r\n"));
    // Back to the default, the key must not keep the old choice.
    s.SpeechRate = 0;
    // The keys are already in the file, so going back to 0 writes SpeechRate=0 instead of leaving
    // the 4 in place.
    ASSERT_TRUE(SaveSettingsFile(FPath, s).Ok);
    EXPECT_TRUE(ReadAll(FPath).contains("SpeechRate=0\r\n"));
    EXPECT_EQ(LoadSettingsFile(FPath).Settings.SpeechRate, 0);
}
