/*
 * Implements the fuzz helpers: an input file kept in memory and rewritten for each run,
 * per-process scratch folders that are removed at exit, a whole-file writer and a byte-array
 * wrapper for the raw input.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>

#include <sys/mman.h>
#include <unistd.h>

TMemoryFile::TMemoryFile()
{
    FFd = memfd_create("fuzz-input", 0);
    Require(FFd >= 0, QStringLiteral("memfd_create failed"));
    // The /proc/self/fd path lets QFile open the memfd by name.
    FPath = QStringLiteral("/proc/self/fd/%1").arg(FFd);
}

TMemoryFile::~TMemoryFile()
{
    if (FFd >= 0)
        close(FFd);
}

void TMemoryFile::Set(const uint8_t* data, size_t size)
{
    // Truncating first keeps a shorter input from leaving the previous input's tail behind.
    Require(ftruncate(FFd, 0) == 0, QStringLiteral("ftruncate failed"));
    size_t done = 0;
    while (done < size) {
        // pwrite may write only part of the data, so the loop resumes at offset done. A return of
        // 0 or -1 aborts.
        const ssize_t wrote = pwrite(FFd, data + done, size - done, off_t(done));
        Require(wrote > 0, QStringLiteral("pwrite failed"));
        done += size_t(wrote);
    }
}

QString ScratchDir(const char* name)
{
    const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    // The process id keeps parallel fuzz workers' folders apart.
    const QString dir = QStringLiteral("%1/quill-fuzz-%2-%3").arg(base, QString::fromLatin1(name)).arg(getpid());
    QDir().mkpath(dir);
    // This static object is destroyed at normal exit and removes every folder handed out.
    static struct TCleanup {
        QStringList Dirs;
        ~TCleanup()
        {
            for (const QString& d : Dirs)
                QDir(d).removeRecursively();
        }
    } cleanup;
    cleanup.Dirs.append(dir);
    return dir;
}

void WriteWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), QStringLiteral("cannot write ") + path);
    Require(file.write(bytes) == bytes.size(), QStringLiteral("short write to ") + path);
}

QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
