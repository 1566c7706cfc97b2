#pragma once
// File names that are not UTF-8. Archives made on Chinese Windows unpack
// with names in GBK bytes; Qt reads every name as UTF-8, so such a name
// comes back with replacement characters and no file of that name exists.
// The reader opens such a file by its bytes through a link of ours whose
// name is the GBK reading of the file's name: every part of the reader that
// takes a path then works on it, and the name it shows is readable.

#include <QByteArray>
#include <QString>

bool IsValidUtf8(QByteArrayView bytes);
// The name as the user should read it: UTF-8 when the bytes are valid
// UTF-8, otherwise GBK (undecodable bytes become replacement characters).
QString ReadableFileName(QByteArrayView bytes);

// A path Qt can open for the file at rawPath (an absolute path in bytes, as
// the system gives it): the path itself when it is UTF-8, otherwise a link
// made in linkFolder named by ReadableFileName. Empty when no link could be
// made.
QString OpenablePath(const QByteArray& rawPath, const QString& linkFolder);

// For a path Qt made of a name that was not UTF-8 (it holds replacement
// characters and names no file): the one entry of its folder whose name Qt
// reads that way, opened through OpenablePath. The path itself otherwise,
// and when no single entry matches.
QString OpenablePathOfLossyName(const QString& path, const QString& linkFolder);

// Where the reader keeps those links: a cache folder of the user's, kept
// across sessions so a book in the history stays reachable.
QString NameLinkFolder();
