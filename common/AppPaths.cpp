/*
 * Finds, once per run and under one lock, the folder of the program's shipped files and the folder
 * for its state. ProgramDir and StateDir both read the shared TAppDirs: folders set by
 * SetAppDirsForTesting win; otherwise the layout is found from the executable's folder on first
 * use and kept. StateDir then takes the program folder if a file can be created in it, else the
 * user's application data folder, which gets the state files it lacks. FindProgramLayout,
 * ChooseStateDir and CopyMissingStateFiles hold these rules apart from the cache, so they can be
 * called with any folders.
 */
#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace
{

// Shared by ProgramDir, StateDir and SetAppDirsForTesting, each of which holds Lock for every
// access; an empty string means not set or not chosen yet.
struct TAppDirs {
    QMutex Lock;
    QString TestProgramDir;
    QString TestStateDir;
    TProgramLayout Layout; // found on first use
    QString StateDir; // chosen on first use
};

TAppDirs& Dirs()
{
    static TAppDirs dirs;
    return dirs;
}

// Folder permissions lie on Windows (ACLs, virtualised Program Files), so the
// only trustworthy test is to create a file there.
bool CanCreateFileIn(const QString& folder)
{
    if (!QDir(folder).exists())
        return false;
    // Qt replaces the XXXXXX with a unique name, and the probe is removed when it goes out of
    // scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("write-probe-XXXXXX")));
    return probe.open();
}

QString ExecutableDir()
{
    // Without an application object Qt cannot tell; the working folder is the best guess.
    if (!QCoreApplication::instance())
        return QDir::currentPath();
    return QCoreApplication::applicationDirPath();
}

TProgramLayout RealLayout()
{
    return FindProgramLayout(ExecutableDir());
}

} // namespace

QString WithTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    // Trailing separators are cut to one: "C:/Books//" becomes "C:\Books\" on Windows, while a
    // lone root "/" is kept by the size check.
    QString native = QDir::toNativeSeparators(folder);
    const QChar separator = QDir::separator();
    while (native.size() > 1 && native.endsWith(separator))
        native.chop(1);
    if (!native.endsWith(separator))
        native += separator;
    return native;
}

TProgramLayout FindProgramLayout(const QString& executableDir)
{
    // cleanPath folds the "..", so an executable in /usr/bin looks for /usr/share/quillmere.
    const QString installed = QDir::cleanPath(QDir(executableDir).filePath(QLatin1String(InstalledDataDir)));
    if (QFileInfo(installed).isDir())
        return { WithTrailingSeparator(installed), true };
    return { WithTrailingSeparator(executableDir), false };
}

QString ChooseStateDir(const QString& programDir, const QString& fallbackDir)
{
    // A writable program folder is used as it is, with nothing copied.
    if (!programDir.isEmpty() && CanCreateFileIn(programDir))
        return WithTrailingSeparator(programDir);
    // Empty when the fallback cannot be made; StateDir then falls back to the program folder.
    if (fallbackDir.isEmpty() || !QDir().mkpath(fallbackDir))
        return {};
    if (!programDir.isEmpty())
        CopyMissingStateFiles(programDir, fallbackDir);
    return WithTrailingSeparator(fallbackDir);
}

void CopyMissingStateFiles(const QString& fromDir, const QString& toDir)
{
    const QDir from(fromDir);
    const QDir to(toDir);
    // The three fixed files plus each file directly in the program folder's Data; subfolders of
    // Data are not copied.
    QStringList names = { QStringLiteral("Options.ini"), QStringLiteral("Files.his"), QStringLiteral("Folders.his") };
    for (const QString& name : QDir(from.filePath(QStringLiteral("Data"))).entryList(QDir::Files))
        names << QStringLiteral("Data/") + name;
    for (const QString& name : names) {
        // A file toDir already has is never overwritten, so later calls copy only what is new; a
        // failed copy is ignored.
        if (!QFileInfo(from.filePath(name)).isFile() || QFileInfo::exists(to.filePath(name)))
            continue;
        QDir().mkpath(QFileInfo(to.filePath(name)).absolutePath());
        QFile::copy(from.filePath(name), to.filePath(name));
    }
}

QString ProgramDir()
{
    TAppDirs& dirs = Dirs();
    QMutexLocker locker(&dirs.Lock);
    // The test folder answers even when a real layout was already found.
    if (!dirs.TestProgramDir.isEmpty())
        return dirs.TestProgramDir;
    if (dirs.Layout.ProgramDir.isEmpty())
        dirs.Layout = RealLayout();
    return dirs.Layout.ProgramDir;
}

QString StateDir()
{
    TAppDirs& dirs = Dirs();
    QMutexLocker locker(&dirs.Lock);
    if (!dirs.TestStateDir.isEmpty())
        return dirs.TestStateDir;
    // Chosen only on the first call without a test folder; later calls return the kept answer.
    if (dirs.StateDir.isEmpty()) {
        if (dirs.Layout.ProgramDir.isEmpty())
            dirs.Layout = RealLayout();
        // Even a root user must not write state into /usr/share.
        dirs.StateDir = ChooseStateDir(dirs.Layout.Installed ? QString() : dirs.Layout.ProgramDir,
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        // With nowhere to write, saves fail with a message; reads find nothing.
        if (dirs.StateDir.isEmpty())
            dirs.StateDir = dirs.Layout.ProgramDir;
    }
    return dirs.StateDir;
}

void SetAppDirsForTesting(const QString& programDir, const QString& stateDir)
{
    TAppDirs& dirs = Dirs();
    QMutexLocker locker(&dirs.Lock);
    // An empty argument clears the test folder, so the real choice answers again.
    dirs.TestProgramDir = programDir.isEmpty() ? QString() : WithTrailingSeparator(programDir);
    dirs.TestStateDir = stateDir.isEmpty() ? QString() : WithTrailingSeparator(stateDir);
}
