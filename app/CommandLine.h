#pragma once
// The books named on the command line, taken from the bytes the system
// gave, so a name that is not UTF-8 still reaches its file.

#include <QString>
#include <QStringList>

struct TCommandLine {
    QStringList Paths; // absolute, each one a path Qt can open
    QStringList NotFiles; // named things that are neither a file nor a folder (a FIFO, a device)
};

// args are the arguments after the program name, as bytes; relative ones
// are taken from currentFolder (bytes too).
TCommandLine ReadCommandLine(const QList<QByteArray>& args, const QByteArray& currentFolder, const QString& linkFolder);
// The message for a path that is neither a file nor a folder.
QString NotAFileMessage(const QString& path);
