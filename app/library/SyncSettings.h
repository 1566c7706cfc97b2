#pragma once
// Where this machine syncs to: the "[Sync]" section of "Options.ini"
// ("Enabled", "Url" for a WebDAV folder, "Folder" for a synced folder,
// "User"). The password is never in a file: it lives in the desktop's
// keyring. The section is read and written on its own, so the reader's
// display settings and this section never overwrite each other.

#include "common/AtomicFile.h"

#include <QString>

inline constexpr char SyncSettingsSection[] = "Sync";

struct TSyncConfig {
    enum class TMode { Off, WebDav, Folder };
    bool Enabled = false;
    QString Url;
    QString Folder;
    QString User;

    // A WebDAV address wins over a folder when a hand-edited file names both.
    TMode Mode() const;
    // The keyring entry of the password: one per server and user.
    QString KeyringKey() const;

    friend bool operator==(const TSyncConfig&, const TSyncConfig&) = default;
};

TSyncConfig LoadSyncConfig(const QString& settingsFile);
// Writes the section and keeps every other section and key of the file.
TSaveResult SaveSyncConfig(const QString& settingsFile, const TSyncConfig& config);
