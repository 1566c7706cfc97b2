#include "online/ClearFolderFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void ClearFolderFiles(const QString& folder)
{
    const QDir dir(folder);
    // QDir::System brings in links whose target is gone; QDir::Files alone would leave them.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            continue;
        QFile::remove(path);
    }
}
