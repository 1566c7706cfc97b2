#include "Corpus.h"

#include <QDir>
#include <QProcess>

QString CorpusDir()
{
    const QByteArray fromEnvironment = qgetenv("QUILL_CORPUS_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(QUILL_CORPUS_DIR) : QString::fromLocal8Bit(fromEnvironment);
}

QStringList CorpusBooks()
{
    QStringList books = QDir(CorpusDir()).entryList({ QStringLiteral("*.txt.xz") }, QDir::Files, QDir::Name);
    for (QString& book : books)
        book.chop(int(qstrlen(".txt.xz")));
    return books;
}

QByteArray CorpusText(const QString& book)
{
    QProcess xz;
    xz.start(QStringLiteral("xz"), { QStringLiteral("-dc"), CorpusDir() + QLatin1Char('/') + book + ".txt.xz" });
    if (!xz.waitForFinished(60'000) || xz.exitStatus() != QProcess::NormalExit || xz.exitCode() != 0)
        return {};
    return xz.readAllStandardOutput();
}
