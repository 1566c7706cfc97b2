#pragma once
// "quillmere --list-chapters FILE": the chapter list the chapter tab would
// show for a book (the automatic one, or the reader's correction kept for
// it), without a window: one heading a line, its 1-based source line, a tab
// and the title, in UTF-8. Readers check a download with it.

#include <QByteArray>
#include <QString>

inline constexpr char ListChaptersOption[] = "--list-chapters";

struct TListChaptersResult {
    int ExitCode = 0; // 0 listed; 2 the book cannot be read
    QByteArray Out; // the list, UTF-8
    QString Error; // why the book cannot be read
};

// stateDir holds "Data/Encoding.dat" and "Data/Chapters.dat" (the reader's
// choices for the book); it may be empty.
TListChaptersResult ListChapters(const QString& path, const QString& stateDir);

// What main runs for the option: arguments after it, output on stdout and
// stderr; the exit code.
int RunListChapters(const QStringList& arguments, const QString& stateDir);
