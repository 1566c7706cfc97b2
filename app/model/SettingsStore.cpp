/*
 * Maps TSettings to the INI file and back, key by key, through TIniFile. LoadSettingsFile reads
 * each key with the matching field of a default-constructed TSettings as its fallback, then passes
 * the whole set through ClampSettings. SaveSettingsFile starts from the file's current contents
 * and overwrites the program's keys. The section names are shared constants, but most key names
 * are written out once per direction and must stay matched. NightMode and the three speech keys
 * are the only ones whose writing depends on their values.
 */
#include "app/model/SettingsStore.h"

#include "common/IniFile.h"

namespace
{

const QString Viewer = QStringLiteral("VIEWER");
const QString Page = QStringLiteral("PAGE");
const QString TextFont = QStringLiteral("TEXTFONT");
// VIEWER, PAGE and TEXTFONT each hold a key of this name; the section tells them apart.
const QString Color = QStringLiteral("Color");
// Own names the section for the keys that are not in the three shared sections.
const QString Own = QStringLiteral("Quillmere");
const QString NightMode = QStringLiteral("NightMode");

} // namespace

// Colour 0 is black in the 0x00BBGGRR form the other colours use. The TSettings default for
// TextFont comes from here, so it is also the load fallback.
TLineFont DefaultTextFont()
{
    TLineFont font;
    font.Name = QString::fromUtf16(DefaultFontName);
    font.Size = 11;
    font.Color = 0;
    font.MaxBytes = MaxLineBytes;
    return font;
}

TSettingsLoad LoadSettingsFile(const QString& path)
{
    TSettingsLoad result;
    TIniFile ini;
    // The status is only handed back. The reads below run either way, so the caller always gets a
    // complete TSettings.
    result.Status = ini.load(path);

    TSettings& s = result.Settings;
    // Each read below falls back to the matching field of d.
    const TSettings d;
    s.HisFileCount = ini.readInteger(Viewer, QStringLiteral("HisFileCount"), d.HisFileCount);
    s.HisFolderCount = ini.readInteger(Viewer, QStringLiteral("HisFolderCount"), d.HisFolderCount);
    s.ClearFileHis = ini.readBool(Viewer, QStringLiteral("ClearFileHis"), d.ClearFileHis);
    s.ClearFolderHis = ini.readBool(Viewer, QStringLiteral("ClearFolderHis"), d.ClearFolderHis);
    s.AutoLocation = ini.readBool(Viewer, QStringLiteral("AutoLocation"), d.AutoLocation);
    s.AutoOpenNext = ini.readBool(Viewer, QStringLiteral("AutoOpenNext"), d.AutoOpenNext);
    s.SmoothFont = ini.readBool(Viewer, QStringLiteral("SmoothFont"), d.SmoothFont);
    s.ShowMarkInPage = ini.readBool(Viewer, QStringLiteral("ShowMarkInPage"), d.ShowMarkInPage);
    s.ViewerColor = ini.readInteger(Viewer, Color, d.ViewerColor);

    s.PageColor = ini.readInteger(Page, Color, d.PageColor);
    s.UseBg = ini.readBool(Page, QStringLiteral("UseBg"), d.UseBg);
    s.BgFile = ini.readString(Page, QStringLiteral("BgFile"), d.BgFile);
    s.LineSpacing = ini.readInteger(Page, QStringLiteral("LineSpacing"), d.LineSpacing);
    s.ScrollSpeed = ini.readInteger(Page, QStringLiteral("ScrollSpeed"), d.ScrollSpeed);

    TLineFont& f = s.TextFont;
    f.Name = ini.readString(TextFont, QStringLiteral("Name"), d.TextFont.Name);
    // The size is taken as written in the file; the clamp at the end holds it between 8 and 24.
    f.Size = ini.readInteger(TextFont, QStringLiteral("Size"), d.TextFont.Size);
    f.Color = ini.readInteger(TextFont, Color, d.TextFont.Color);
    f.Bold = ini.readBool(TextFont, QStringLiteral("Bold"), d.TextFont.Bold);
    f.Italic = ini.readBool(TextFont, QStringLiteral("Italic"), d.TextFont.Italic);
    f.Underline = ini.readBool(TextFont, QStringLiteral("Underline"), d.TextFont.Underline);
    f.StrikeOut = ini.readBool(TextFont, QStringLiteral("StrikeOut"), d.TextFont.StrikeOut);
    s.ReopenLastBook = ini.readBool(Own, QStringLiteral("ReopenLastBook"), d.ReopenLastBook);
    // No key, or no number in it, leaves the choice to the start.
    if (const std::optional<int> night = ParseIniInteger(ini.readString(Own, NightMode, QString())))
        s.NightMode = *night != 0;
    s.SpeechVoice = ini.readString(Own, QStringLiteral("SpeechVoice"), d.SpeechVoice);
    s.SpeechRate = ini.readInteger(Own, QStringLiteral("SpeechRate"), d.SpeechRate);
    s.SpeechPitch = ini.readInteger(Own, QStringLiteral("SpeechPitch"), d.SpeechPitch);
    // Clamping is done last and covers every read above. For example, Size=40 becomes 24,
    // ScrollSpeed=100 becomes 500 and HisFileCount=0 becomes 5.
    s = ClampSettings(s);
    return result;
}

// The settings are taken by value, so the caller's copy is untouched. Colours, flags, names and
// NightMode pass through unchanged.
TSettings ClampSettings(TSettings s)
{
    s.HisFileCount = HistoryCountRange.clamp(s.HisFileCount);
    s.HisFolderCount = HistoryCountRange.clamp(s.HisFolderCount);
    s.LineSpacing = LineSpacingRange.clamp(s.LineSpacing);
    s.ScrollSpeed = ScrollSpeedRange.clamp(s.ScrollSpeed);
    s.TextFont.Size = FontSizeRange.clamp(s.TextFont.Size);
    s.SpeechRate = SpeechRateRange.clamp(s.SpeechRate);
    s.SpeechPitch = SpeechPitchRange.clamp(s.SpeechPitch);
    return s;
}

TSaveResult SaveSettingsFile(const QString& path, const TSettings& s)
{
    // What the file held is the base, so keys of others survive; a file that
    // cannot be read is replaced by ours alone.
    TIniFile ini;
    if (!ini.load(path).Ok)
        ini = TIniFile();
    ini.writeInteger(Viewer, QStringLiteral("HisFileCount"), s.HisFileCount);
    ini.writeInteger(Viewer, QStringLiteral("HisFolderCount"), s.HisFolderCount);
    ini.writeBool(Viewer, QStringLiteral("ClearFileHis"), s.ClearFileHis);
    ini.writeBool(Viewer, QStringLiteral("ClearFolderHis"), s.ClearFolderHis);
    ini.writeBool(Viewer, QStringLiteral("AutoLocation"), s.AutoLocation);
    ini.writeBool(Viewer, QStringLiteral("AutoOpenNext"), s.AutoOpenNext);
    ini.writeBool(Viewer, QStringLiteral("SmoothFont"), s.SmoothFont);
    ini.writeBool(Viewer, QStringLiteral("ShowMarkInPage"), s.ShowMarkInPage);
    ini.writeInteger(Viewer, Color, s.ViewerColor);

    ini.writeInteger(Page, Color, s.PageColor);
    ini.writeBool(Page, QStringLiteral("UseBg"), s.UseBg);
    ini.writeString(Page, QStringLiteral("BgFile"), s.BgFile);
    ini.writeInteger(Page, QStringLiteral("LineSpacing"), s.LineSpacing);
    ini.writeInteger(Page, QStringLiteral("ScrollSpeed"), s.ScrollSpeed);

    const TLineFont& f = s.TextFont;
    ini.writeString(TextFont, QStringLiteral("Name"), f.Name);
    ini.writeInteger(TextFont, QStringLiteral("Size"), f.Size);
    ini.writeInteger(TextFont, Color, f.Color);
    ini.writeBool(TextFont, QStringLiteral("Bold"), f.Bold);
    ini.writeBool(TextFont, QStringLiteral("Italic"), f.Italic);
    ini.writeBool(TextFont, QStringLiteral("Underline"), f.Underline);
    ini.writeBool(TextFont, QStringLiteral("StrikeOut"), f.StrikeOut);
    ini.writeBool(Own, QStringLiteral("ReopenLastBook"), s.ReopenLastBook);
    // An unset NightMode writes nothing, so a NightMode key already in the file stays as it was.
    if (s.NightMode)
        ini.writeBool(Own, NightMode, *s.NightMode);
    // The reading-aloud keys appear once chosen; from then on they are kept
    // up to date like every other key.
    const TSettings d;
    // The last test keeps the keys written once they exist. For example, if the file holds
    // SpeechRate=3 and the user resets all three speech settings to their defaults, the values
    // equal d, but the key is non-empty, so rate 0 is still written. A key present with an empty
    // value counts as absent.
    const bool spoken = s.SpeechVoice != d.SpeechVoice || s.SpeechRate != d.SpeechRate || s.SpeechPitch != d.SpeechPitch
        || !ini.readString(Own, QStringLiteral("SpeechRate"), QString()).isEmpty();
    if (spoken) {
        ini.writeString(Own, QStringLiteral("SpeechVoice"), s.SpeechVoice);
        ini.writeInteger(Own, QStringLiteral("SpeechRate"), s.SpeechRate);
        ini.writeInteger(Own, QStringLiteral("SpeechPitch"), s.SpeechPitch);
    }
    // The result of the write is passed straight back to the caller.
    return ini.save(path);
}
