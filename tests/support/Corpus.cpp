/*
 * Finds and unpacks the shared books: the environment or a built-in folder holds them, xz
 * decompresses one into memory, and EncodeText re-encodes text through an ICU converter.
 */
#include "Corpus.h"

#include <QDir>
#include <QProcess>

#include <unicode/ucnv.h>

QString CorpusDir()
{
    // If the variable is unset or empty, the compiled-in path is used; otherwise its value is read
    // in the local 8-bit encoding.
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
    // A failed start, a crash, a non-zero exit or more than 60 seconds all give an empty array.
    if (!xz.waitForFinished(60'000) || xz.exitStatus() != QProcess::NormalExit || xz.exitCode() != 0)
        return {};
    return xz.readAllStandardOutput();
}

QByteArray EncodeText(const QString& text, const char* encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(encoding, &status);
    if (U_FAILURE(status))
        return {};
    const auto* units = reinterpret_cast<const UChar*>(text.utf16());
    QByteArray out(text.size() * 4 + 16, Qt::Uninitialized);
    const int32_t length
        = ucnv_fromUChars(converter, out.data(), int32_t(out.size()), units, int32_t(text.size()), &status);
    // The converter is closed before the status is checked, so a failed conversion still releases
    // it.
    ucnv_close(converter);
    if (U_FAILURE(status))
        return {};
    // Shrinks the buffer to the bytes actually written.
    out.resize(length);
    return out;
}
