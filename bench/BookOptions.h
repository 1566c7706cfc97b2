#pragma once
// The options every benchmark of generated books takes: the size of a book
// (--mb), the folder the books are kept in (--dir) and the generator's seed
// (--seed).

#include <QCommandLineParser>
#include <QDir>
#include <QString>

#include <cstdint>

struct TBookOptions {
    qint64 Bytes = 0;
    QString Dir;
    uint32_t Seed = 0;
};

inline void AddBookOptions(QCommandLineParser& parser, const QString& folderName, const QString& seed)
{
    parser.addOption(
        { QStringLiteral("mb"), QStringLiteral("Book size in MiB."), QStringLiteral("N"), QStringLiteral("100") });
    parser.addOption({ QStringLiteral("dir"), QStringLiteral("Folder for the generated books."),
        QStringLiteral("FOLDER"), QDir::temp().filePath(folderName) });
    parser.addOption({ QStringLiteral("seed"), QStringLiteral("Generator seed."), QStringLiteral("S"), seed });
}

inline TBookOptions BookOptions(const QCommandLineParser& parser)
{
    return { parser.value(QStringLiteral("mb")).toLongLong() << 20, parser.value(QStringLiteral("dir")),
        parser.value(QStringLiteral("seed")).toUInt() };
}
