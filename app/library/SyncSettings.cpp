/*
 * Reads and writes the sync settings in one section of the reader's settings file and derives from
 * them the sync mode and the key to look up in the keyring.
 */
#include "app/library/SyncSettings.h"

#include "common/IniFile.h"

namespace
{

const QString Section = QLatin1String(SyncSettingsSection);

} // namespace

TSyncConfig::TMode TSyncConfig::Mode() const
{
    // A URL takes precedence over a folder; enabled but with both blank counts as Off.
    if (!Enabled)
        return TMode::Off;
    if (!Url.trimmed().isEmpty())
        return TMode::WebDav;
    if (!Folder.trimmed().isEmpty())
        return TMode::Folder;
    return TMode::Off;
}

QString TSyncConfig::KeyringKey() const
{
    // The URL is trimmed, as in Mode, so surrounding spaces do not produce a different key.
    return User + u'@' + Url.trimmed();
}

TSyncConfig LoadSyncConfig(const QString& settingsFile)
{
    TIniFile ini;
    // A failed load is not checked here, so every setting falls back to its default.
    ini.load(settingsFile);
    TSyncConfig config;
    config.Enabled = ini.readBool(Section, QStringLiteral("Enabled"), false);
    config.Url = ini.readString(Section, QStringLiteral("Url"), {});
    config.Folder = ini.readString(Section, QStringLiteral("Folder"), {});
    config.User = ini.readString(Section, QStringLiteral("User"), {});
    return config;
}

TSaveResult SaveSyncConfig(const QString& settingsFile, const TSyncConfig& config)
{
    TIniFile ini;
    // Rewriting from a partial read would drop the reader's own settings.
    const TReadResult read = ini.load(settingsFile);
    // Stops before writing anything if the file cannot be read in full, leaving it untouched.
    if (!read.Ok)
        return { false, read.Error };
    ini.writeBool(Section, QStringLiteral("Enabled"), config.Enabled);
    ini.writeString(Section, QStringLiteral("Url"), config.Url);
    ini.writeString(Section, QStringLiteral("Folder"), config.Folder);
    ini.writeString(Section, QStringLiteral("User"), config.User);
    return ini.save(settingsFile);
}
