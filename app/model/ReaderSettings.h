#pragma once
// The one owner of the reader's settings while it runs. Every value it holds
// is within the range of its control, whether it came from "Options.ini" or
// from a dialog; the window and the dialogs read it and change it only
// through Apply, which tells everyone what changed.

#include "app/model/SettingsStore.h"

#include <QObject>

class TReaderSettings : public QObject
{
    Q_OBJECT
public:
    explicit TReaderSettings(QString path, QObject* parent = nullptr);

    const QString& Path() const { return FPath; }
    const TSettings& Values() const { return FValues; }

    // Replaces the values by the file's (defaults where it has none); quiet.
    TReadResult Load();
    TSaveResult Save() const;
    // Takes the values, held to their ranges, and signals Changed when any differs.
    void Apply(const TSettings& values);

signals:
    void Changed(const TSettings& before, const TSettings& now);

private:
    QString FPath;
    TSettings FValues;
};
