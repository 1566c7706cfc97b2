#pragma once
// Helpers shared by the fuzz targets: a file that holds the input without
// touching the disk, and a check that stops the run with a readable reason.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Stops the run (libFuzzer keeps the input) when a rule is broken.
inline void Require(bool holds, const QString& what)
{
    if (holds)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", qPrintable(what));
    std::abort();
}

inline void Require(const QString& broken)
{
    Require(broken.isEmpty(), broken);
}

// A regular file in memory, rewritten for every input; its path works with
// QFile like any other.
class TMemoryFile
{
public:
    TMemoryFile();
    ~TMemoryFile();
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;

    void Set(const uint8_t* data, size_t size);
    QString Path() const { return FPath; }

private:
    int FFd = -1;
    QString FPath;
};

// A folder of its own in memory-backed temporary space, removed at exit.
QString ScratchDir(const char* name);

// Writes bytes to path, replacing the file.
void WriteWhole(const QString& path, const QByteArray& bytes);

QByteArray Bytes(const uint8_t* data, size_t size);
