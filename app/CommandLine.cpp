/*
 * Turns argument bytes into cleaned absolute paths, taking relative ones from the current folder.
 * Existing things that are neither a file nor a folder go into a list of their own, for which
 * NotAFileMessage gives the message.
 */
#include "app/CommandLine.h"

#include "common/FileNameBytes.h"

#include <QDir>
#include <QFileInfo>

TCommandLine ReadCommandLine(const QList<QByteArray>& args, const QByteArray& currentFolder, const QString& linkFolder)
{
    TCommandLine line;
    for (const QByteArray& arg : args) {
        if (arg.isEmpty())
            continue;
        const QByteArray absolute = arg.startsWith('/') ? arg : currentFolder + '/' + arg;
        const QString path = OpenablePath(absolute, linkFolder);
        // An empty result from OpenablePath drops the argument without a word.
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        // Reading a FIFO would wait for a writer for ever; a device is no book.
        if (info.exists() && !info.isFile() && !info.isDir()) {
            line.NotFiles << QDir::cleanPath(info.absoluteFilePath());
            continue;
        }
        // A path that does not exist lands here too.
        line.Paths << QDir::cleanPath(info.absoluteFilePath());
    }
    return line;
}

QString NotAFileMessage(const QString& path)
{
    return QStringLiteral("无法打开“%1”：它不是普通文件，也不是文件夹（可能是管道或设备）。")
        .arg(QDir::toNativeSeparators(path));
}
