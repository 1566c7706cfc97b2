/*
 * Loading keeps lines as read and skips only blank ones, while saving and adding admit only
 * storable entries. AddFolderHistoryEntry first brings the folder to its FolderHistoryEntry form,
 * then hands it to AddHistoryEntry, so both duplicate checks compare the same form.
 */
#include "app/library/HistoryStore.h"

#include <QDir>
#include <QLocale>

#include <algorithm>

namespace
{

// An empty string counts as blank, since all_of over no characters is true.
bool IsBlankEntry(const QString& text)
{
    return std::all_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

// Each entry is written as one CR LF line, so a line break inside an entry would come back as two
// entries on reload.
bool IsStorableEntry(const QString& text)
{
    return !IsBlankEntry(text) && !text.contains(u'\r') && !text.contains(u'\n');
}

} // namespace

THistoryLoad LoadHistoryFile(const QString& path)
{
    THistoryLoad result;
    result.Status = ForEachFileLine(path, [&](QByteArrayView line) {
        // Once the cap is reached, the callback ignores every later line.
        if (result.Entries.size() >= MaxHistoryEntriesLoaded)
            return;
        QString entry = NarrowToString(line);
        if (!IsBlankEntry(entry))
            result.Entries.append(std::move(entry));
    });
    return result;
}

TSaveResult SaveHistoryFile(const QString& path, const QStringList& entries)
{
    QString text;
    // Entries that cannot be stored are left out of the file, and the list itself is not changed.
    for (const QString& entry : entries)
        if (IsStorableEntry(entry))
            text += entry + QStringLiteral("\r\n");
    return WriteFileAtomically(path, StringToNarrow(text));
}

bool SameHistoryEntry(const QString& a, const QString& b)
{
    const QLocale locale;
    return locale.toLower(a) == locale.toLower(b);
}

void TrimHistory(QStringList& entries, int maxCount)
{
    // A negative count empties the list: with maxCount -5, keep is 0.
    const qsizetype keep = std::max(maxCount, 0);
    if (entries.size() > keep)
        entries.resize(keep);
}

bool AddHistoryEntry(QStringList& entries, const QString& entry, int maxCount)
{
    if (!IsStorableEntry(entry))
        return false;
    // Older copies are removed before the prepend, so the casing just given wins. Adding "b.txt"
    // to ["a.txt", "B.TXT"] gives ["b.txt", "a.txt"].
    entries.removeIf([&](const QString& listed) { return SameHistoryEntry(listed, entry); });
    entries.prepend(entry);
    TrimHistory(entries, maxCount);
    return true;
}

QString FolderHistoryEntry(const QString& folder)
{
    QString entry = QDir::toNativeSeparators(folder);
    if (!entry.endsWith(QDir::separator()))
        entry += QDir::separator();
    return entry;
}

bool AddFolderHistoryEntry(QStringList& entries, const QString& folder, int maxCount)
{
    if (!IsStorableEntry(folder))
        return false;
    const QString entry = FolderHistoryEntry(folder);
    // Listed entries are compared in their normalised form too, so a listed "/Books" matches an
    // added "/books" where the separator is '/'.
    entries.removeIf([&](const QString& listed) { return SameHistoryEntry(FolderHistoryEntry(listed), entry); });
    return AddHistoryEntry(entries, entry, maxCount);
}
