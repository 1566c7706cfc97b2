#pragma once
// Collecting the text files of a folder or of a drop for the file list.

#include <QString>
#include <QStringList>

class QCollator;

#include <vector>

// A size that could not be read: the file list shows no size text for it.
constexpr qint64 UnknownFileSize = -1;

struct TListedFile {
    QString Path;
    qint64 Size = 0; // bytes, or UnknownFileSize
};

// The size of a file, read by opening it for reading; UnknownFileSize when it
// is not a regular file or cannot be opened.
qint64 ReadFileSize(const QString& path);

// True for a name ending in ".txt" in any letter case.
bool IsTextFileName(const QString& path);

// Compares two file names the way a file manager lists them: runs of digits
// (any script's decimal digits) and of Chinese numerals (第十二 is 12, 二〇二四
// is 2024) compare by value, a number before any other text, and the rest by
// the collator. The name before its extension is compared first, so 第8卷.txt
// comes before 第8卷 番外.txt. Equal values with different spellings (第1卷, 第一卷, 第01卷)
// are told apart by the collator, then by code points, so the order is total
// and sorting is stable across runs. Negative, zero or positive like strcmp.
int NaturalCompare(const QString& a, const QString& b, const QCollator& collator);

// The folder's "*.txt" files (any letter case), hidden and system entries and
// sub-folders left out, read-only files kept, in natural order of their names
// (NaturalCompare with the user's locale's collation), whatever order the
// directory gives them. Each path is the folder with its trailing separator
// (WithTrailingSeparator) followed by the name.
std::vector<TListedFile> CollectFolderFiles(const QString& folder);

// What a drop (or a command line) brings: its text files first, in drop
// order (not sorted: the user chose it), with sizes read by opening them, then
// the text files of each folder, in drop order of the folders;
// FoldersWithFiles names the folders that brought at least one file. Paths
// of any length are taken as they come.
struct TDropFiles {
    std::vector<TListedFile> Files;
    QStringList FoldersWithFiles;
};
TDropFiles CollectDroppedFiles(const QStringList& paths);

// "0KB", "1KB" up to 1024 bytes, then kilobytes rounded half away from zero
// with the user's locale's thousands separator; empty for UnknownFileSize
// (any negative size).
QString FormatFileSize(qint64 size);
