#pragma once
// Simplified and Traditional characters folded to one script, character by
// character, so text compared across a change of script matches: a book
// downloaded again in the other script is still the same text. Read from
// OpenCC's two character dictionaries only (a few milliseconds), not from
// the phrase dictionaries TScriptConverter loads, so a comparison that may
// never meet the other script costs next to nothing. A fold is not a
// conversion: "發" and "髮" both fold to "发", which is all a comparison
// needs. Without OpenCC's data every character folds to itself.

#include <QHash>
#include <QString>

class TScriptFold
{
public:
    // dataDir holds "TSCharacters.ocd2" and "STCharacters.ocd2"; empty means
    // OpenCC's own data folder.
    explicit TScriptFold(const QString& dataDir = {});

    bool IsLoaded() const { return !FToSimplified.isEmpty(); }

    char32_t Simplified(char32_t c) const { return FToSimplified.value(c, c); }
    // Every character of text folded to its Simplified form.
    QString Simplified(const QString& text) const;
    // Every character of text in its first Traditional form: what a
    // converted book most likely holds, though a phrase may choose another.
    QString Traditional(const QString& text) const;

private:
    QHash<char32_t, char32_t> FToSimplified;
    QHash<char32_t, char32_t> FToTraditional;
};

// The fold of the program, on OpenCC's own data; made on first use by any thread.
const TScriptFold& SharedScriptFold();
