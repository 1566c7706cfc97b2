#pragma once
// The user's settings and their file, "Options.ini" (sections VIEWER, PAGE,
// TEXTFONT). Loading never fails: a missing file, section or key, or a value
// that is no number, leaves that setting at its default, and every number is
// held to the range of the control that edits it, so a hand-edited file can
// neither crash the reader nor exhaust its memory. Saving writes every key,
// in a fixed order, over what the file held: a damaged value is repaired by
// the next save, and keys and sections of others are kept. Whether the font
// is installed is for the window to check.

#include "app/model/PageModel.h"
#include "common/AtomicFile.h"
#include "common/NarrowText.h"

#include <QString>

#include <algorithm>
#include <optional>

inline constexpr char SettingsFileName[] = "Options.ini";
// The body font when the file names none, or one that is not installed.
inline constexpr char16_t DefaultFontName[] = u"宋体";

// Name "宋体", size 11, black, no styles; metrics left for the window to measure.
TLineFont DefaultTextFont();

// The ranges of the controls: the font-size, line-spacing and speed track
// bars and the history spin edits.
struct TSettingRange {
    int Min;
    int Max;
    int clamp(int value) const { return std::clamp(value, Min, Max); }
};
inline constexpr TSettingRange FontSizeRange { 8, 24 };
inline constexpr TSettingRange LineSpacingRange { 0, 20 };
inline constexpr TSettingRange ScrollSpeedRange { 500, 5000 };
inline constexpr TSettingRange HistoryCountRange { 5, 30 };
// Reading aloud: tenths of the engine's range either side of its normal.
inline constexpr TSettingRange SpeechRateRange { -10, 10 };
inline constexpr TSettingRange SpeechPitchRange { -10, 10 };

struct TSettings {
    // VIEWER
    int HisFileCount = 10;
    int HisFolderCount = 10;
    bool ClearFileHis = false; // empty the file history at exit
    bool ClearFolderHis = false; // empty the folder history at exit
    bool AutoLocation = true; // opening a book goes to its reading point
    bool AutoOpenNext = true; // auto-scroll goes on into the next file of the list
    bool SmoothFont = true;
    bool ShowMarkInPage = true;
    int ViewerColor = 10329501; // 0x00BBGGRR around the pages, RGB(157,157,157)
    // PAGE
    int PageColor = 16777215; // paper without a background picture
    bool UseBg = false;
    QString BgFile; // file name within the folder "PagePic"
    int LineSpacing = 6; // pixels
    int ScrollSpeed = 1000; // milliseconds per auto-scroll step
    // TEXTFONT: Name, Size, Color, Bold, Italic, Underline, StrikeOut
    TLineFont TextFont = DefaultTextFont();
    // Quillmere, a section of our own: the three above keep exactly their keys.
    bool ReopenLastBook = false; // start with the most recent book of the file history
    // Unset until a start has chosen it (by the desktop's colours, the first
    // time); written only once set.
    std::optional<bool> NightMode;
    // Reading aloud; written once any differs from its default.
    QString SpeechVoice; // the engine's name for it; empty for its first Chinese voice
    int SpeechRate = 0;
    int SpeechPitch = 0;

    friend bool operator==(const TSettings&, const TSettings&) = default;
};

struct TSettingsLoad {
    TSettings Settings;
    TReadResult Status; // an unreadable file still gives the defaults
};

TSettingsLoad LoadSettingsFile(const QString& path);
// Holds every number to the range of its control.
TSettings ClampSettings(TSettings settings);
TSaveResult SaveSettingsFile(const QString& path, const TSettings& settings);
