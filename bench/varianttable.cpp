// Makes every book of the corpus into each imperfect download (UTF-16
// without a signature, a stray byte, Big5 with its extension rows, late
// GB18030, a few bytes of Big5, ...), reads it as the reader does, and prints
// one table row per variant: books, wrong detections, characters lost.
//
//   varianttable [BOOK...]

#include "BookVariants.h"
#include "Corpus.h"
#include "app/model/TextReader.h"
#include "common/Gbk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Book names given on the command line replace the corpus; with none, every corpus book is
    // used.
    QStringList books = app.arguments().mid(1);
    if (books.isEmpty())
        books = CorpusBooks();
    // Totals for one variant: Wrong counts books whose detected encoding differs, and Lost and
    // Chars add up lost and expected characters for the "of" column.
    struct TRow {
        int Books = 0;
        int Wrong = 0;
        qint64 Lost = 0;
        qint64 Chars = 0;
    };
    // Indexed like AllBookVariants, so rows[v] always pairs with AllBookVariants()[v].
    std::vector<TRow> rows(AllBookVariants().size());
    QTemporaryDir dir;
    // Every variant goes through the same file, truncated each time, so ReadTextFile reads it from
    // disk as the reader would.
    const QString path = dir.filePath(QStringLiteral("book.txt"));
    QElapsedTimer timer;
    timer.start();
    for (const QString& name : books) {
        const QByteArray book = CorpusText(name);
        // An unreadable book is reported and skipped, adding to no row.
        if (book.isEmpty()) {
            std::fprintf(stderr, "%s: cannot be read\n", qPrintable(name));
            continue;
        }
        for (size_t v = 0; v < rows.size(); ++v) {
            const TBookVariant variant = AllBookVariants()[v];
            const TVariantFile file = MakeBookVariant(variant, book);
            QFile out(path);
            // A failed or short write ends the run with status 1 before any table is printed.
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.Bytes) != file.Bytes.size())
                return 1;
            out.close();
            const TTextFile read = ReadTextFile(path);
            // With no Text from the variant, the expected characters are its working form decoded
            // by FromGbk, the same decoding applied to what was read.
            const QString expected = file.Text.isEmpty() ? FromGbk(file.WorkingForm) : file.Text;
            TRow& row = rows[v];
            ++row.Books;
            const bool wrong = read.Encoding != file.Encoding;
            row.Wrong += wrong;
            const qsizetype lost = LostCharacters(expected, FromGbk(read.Text));
            row.Lost += lost;
            row.Chars += expected.size();
            // Each book that goes wrong gets an indented line, printed before the table.
            if (wrong || lost > 0)
                std::printf("  %s %s: encoding %d (expected %d), %lld characters lost\n", BookVariantName(variant),
                    qPrintable(name), read.Encoding, file.Encoding, qlonglong(lost));
        }
    }
    std::printf("| Variant | Books | Wrong detection | Characters lost |\n|---|---|---|---|\n");
    for (size_t v = 0; v < rows.size(); ++v)
        std::printf("| %s | %d | %d | %lld of %lld |\n", BookVariantName(AllBookVariants()[v]), rows[v].Books,
            rows[v].Wrong, qlonglong(rows[v].Lost), qlonglong(rows[v].Chars));
    // The time spans making, writing and reading every variant of every book.
    std::printf("varianttable_seconds: %.1f s\n", timer.elapsed() / 1000.0);
    return 0;
}
