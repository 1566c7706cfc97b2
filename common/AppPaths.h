#pragma once
// Where the program's files are. ProgramDir holds the pictures shipped with
// the program: the folder of the executable, or, for a copy installed in the
// Linux way (bin/quillmere beside share/quillmere/), that share folder.
// StateDir is where the settings, histories and bookmarks live: an installed
// copy always keeps them per user, in the user's application data folder; a
// portable folder keeps them beside the executable while it can be written,
// otherwise in that user folder, created when first asked for. Both end with
// the platform's separator and use it throughout, so a file name can be
// appended directly. The choices are made once per run.
//
// Tests point both folders elsewhere with SetAppDirsForTesting; there is no
// environment variable or other outside switch.

#include <QString>

QString ProgramDir();
QString StateDir();

// Until called again with empty strings, ProgramDir and StateDir answer these
// folders (a trailing separator is added when missing). StateDir is not created.
void SetAppDirsForTesting(const QString& programDir, const QString& stateDir);

// The folder with the platform's separators and exactly one trailing
// separator; empty stays empty.
QString WithTrailingSeparator(const QString& folder);

// The folder an installed copy keeps its pictures in, relative to the folder
// of its executable.
inline constexpr char InstalledDataDir[] = "../share/quillmere";

// The rule behind ProgramDir: the installed data folder when it exists beside
// executableDir, otherwise executableDir itself; with a trailing separator.
// Installed tells the two apart.
struct TProgramLayout {
    QString ProgramDir;
    bool Installed = false;
};
TProgramLayout FindProgramLayout(const QString& executableDir);

// The rule behind StateDir: programDir when a file can be created in it,
// otherwise fallbackDir, which is created when missing and gets a copy of the
// state files the program folder already holds. Both answers carry a trailing
// separator; empty when neither folder is usable. An installed copy passes an
// empty programDir: its folder belongs to the system, not the user.
QString ChooseStateDir(const QString& programDir, const QString& fallbackDir);

// Copies the settings, the histories and the files of "Data" that toDir does
// not have yet, so a reader whose folder became read-only keeps its state.
void CopyMissingStateFiles(const QString& fromDir, const QString& toDir);
