#pragma once
// Maps Chinese text between Simplified and Traditional characters by OpenCC's
// dictionaries, phrase by phrase where they know the phrase ("头发" becomes
// "頭髮", not "頭發"). The dictionaries are read once into the working form
// (code page 936), so a line is mapped without leaving it; a character whose
// mapping the working form cannot hold keeps its original bytes, so nothing
// turns into "?", and bytes that form no character stay as they are. When
// OpenCC or its data is missing, text comes back unchanged.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

enum class TChineseScript { Simplified, Traditional };

// One pair of OpenCC converters. Each direction is loaded on its first use,
// once, whichever thread asks first; afterwards any thread may convert.
class TScriptConverter
{
public:
    // configDir holds "t2s.json" and "s2t.json" with their dictionaries; empty
    // means OpenCC's own data folder.
    explicit TScriptConverter(const QString& configDir = {});
    ~TScriptConverter();
    TScriptConverter(const TScriptConverter&) = delete;
    TScriptConverter& operator=(const TScriptConverter&) = delete;

    // Loads the direction if it is not loaded yet.
    bool IsAvailable(TChineseScript to) const;
    // Why the direction could not be loaded; empty when it was.
    QString LoadError(TChineseScript to) const;

    QByteArray Convert(QByteArrayView text, TChineseScript to) const;

private:
    struct TDirection;
    const TDirection& Direction(TChineseScript to) const;

    QString FConfigDir;
    std::unique_ptr<TDirection> FToSimplified;
    std::unique_ptr<TDirection> FToTraditional;
};

// The converter of the program, on OpenCC's own data.
const TScriptConverter& SharedScriptConverter();

QByteArray ToSimplified(QByteArrayView text);
QByteArray ToTraditional(QByteArrayView text);

// True when both directions of the shared converter could be loaded.
bool ChineseConversionAvailable();
// Why they could not; empty when they could.
QString ChineseConversionError();
