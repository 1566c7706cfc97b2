/*
 * Ties the settings held in memory to one file path: Load replaces them quietly, Save writes them
 * back, and Apply clamps, compares and then signals.
 */
#include "app/model/ReaderSettings.h"

TReaderSettings::TReaderSettings(QString path, QObject* parent)
    : QObject(parent)
    , FPath(std::move(path))
{
}

TReadResult TReaderSettings::Load()
{
    TSettingsLoad loaded = LoadSettingsFile(FPath);
    FValues = loaded.Settings;
    return loaded.Status;
}

TSaveResult TReaderSettings::Save() const
{
    return SaveSettingsFile(FPath, FValues);
}

void TReaderSettings::Apply(const TSettings& values)
{
    const TSettings now = ClampSettings(values);
    // The comparison comes after clamping, so an out-of-range value that clamps to the current one
    // emits nothing.
    if (now == FValues)
        return;
    const TSettings before = std::exchange(FValues, now);
    emit Changed(before, FValues);
}
