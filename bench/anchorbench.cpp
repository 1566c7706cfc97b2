// The cost of carrying a book's marks and reading point over to a new
// edition of it, beside md5sum of the new file (the cost of merely reading it
// once), printed one "name: value unit" line per figure. The earlier edition
// is a generated GBK book with two marks and a reading point; the new one
// has a site's header line on top, an advertisement line every thousand
// lines, LF instead of CR LF, UTF-8 with a signature and a chapter more. The
// carry-over is timed as the reader runs it when the new edition first
// opens: reading the state files, finding every position in the new text,
// best of three (and the first run alone, which loads the script fold). Also
// timed: the same edition in Traditional characters; an edition whose later
// chapters moved far, found by one pass over the whole text; a book of the
// same name that is another book; and opening the new edition again, when
// its own record is read and no anchor is looked at.
//
//   anchorbench [--mb N] [--dir FOLDER] [--seed S]

#include "BenchFigures.h"
#include "BookGenerator.h"
#include "BookOptions.h"
#include "app/library/AnchorStore.h"
#include "app/library/BookDocument.h"
#include "app/library/BookPlaceStore.h"
#include "app/library/BookmarkStore.h"
#include "app/library/NewEdition.h"
#include "app/model/Pagination.h"
#include "app/model/TextReader.h"
#include "common/CH_Functions.h"
#include "common/Gbk.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <functional>

namespace
{

void Target(const char* name, double ratio, double limit)
{
    std::printf("target_%s: %.3f (%.2f) %s\n", name, ratio, limit, ratio <= limit ? "met" : "MISSED");
    std::fflush(stdout);
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

TLineFont BenchFont()
{
    TLineFont font;
    font.Width = 640;
    font.Height = 16;
    return font;
}

bool LayOut(TPages& pages, const QString& path)
{
    const TTextFile text = ReadTextFile(path);
    int32_t chars = 0;
    return text.Encoding >= 0 && BuildPages(pages, text, BenchFont(), BenchFont(), 4, chars);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    AddBookOptions(parser, QStringLiteral("quillmere-anchorbench"), QStringLiteral("1"));
    parser.addHelpOption();
    parser.process(app);
    const TBookOptions options = BookOptions(parser);
    const qint64 bytes = options.Bytes;
    const uint32_t seed = options.Seed;
    const QDir dir(options.Dir);
    QDir().mkpath(dir.path());
    QDir().mkpath(dir.filePath(QStringLiteral("other")));
    QDir().mkpath(dir.filePath(QStringLiteral("Data")));
    const QString oldPath = dir.filePath(QStringLiteral("book.txt"));
    const QString newPath = dir.filePath(QStringLiteral("new/book.txt"));
    const QString otherPath = dir.filePath(QStringLiteral("other/book.txt"));
    QDir().mkpath(dir.filePath(QStringLiteral("new")));
    const TEditionFiles files { dir.filePath(QStringLiteral("Data/Mark.dat")),
        dir.filePath(QStringLiteral("Data/Places.dat")), dir.filePath(QStringLiteral("Data/Anchors.dat")) };
    for (const QString& file : { files.MarkFile, files.PlaceFile, files.AnchorFile })
        QFile::remove(file);

    // The earlier edition, read and marked.
    const QByteArray old = MakeBook(bytes, TBookEncoding::Gbk, seed);
    if (!WriteAll(oldPath, old)) {
        std::fprintf(stderr, "anchorbench: cannot write %s\n", qPrintable(oldPath));
        return 1;
    }
    TPages oldPages;
    if (!LayOut(oldPages, oldPath)) {
        std::fprintf(stderr, "anchorbench: cannot lay out %s\n", qPrintable(oldPath));
        return 1;
    }
    const size_t count = oldPages.size();
    oldPages.SetBookmarked(count / 5, true);
    oldPages.SetBookmarked(count * 4 / 5, true);
    const int reading = int(count * 3 / 5) + 1;
    const QString oldKey = FileDigest(oldPath);
    StoreBookPlace(files.PlaceFile, { oldKey, qint64(old.size()), 20, newPath });
    StoreBookmarks(files.MarkFile, oldKey, BuildMarkValue(oldPages, reading));
    StoreBookAnchors(files.AnchorFile, MakeBookAnchors(oldKey, oldPages, reading, 20));
    oldPages = TPages();

    // The new edition, in UTF-8 with a signature, and another book of the same name.
    const QByteArray more = MakeBook(1 << 20, TBookEncoding::Gbk, seed + 1);
    const QByteArray newText = SiteEdition(old, more);
    if (!WriteAll(newPath, QByteArray("\xEF\xBB\xBF") + FromGbk(newText).toUtf8())
        || !WriteAll(otherPath, MakeBook(bytes, TBookEncoding::Gbk, seed + 2))) {
        std::fprintf(stderr, "anchorbench: cannot write the new editions\n");
        return 1;
    }
    Print("book_mb", QFileInfo(newPath).size() / 1048576.0, "MiB");
    const double md5 = Md5sumMs(newPath);
    Print("md5sum_ms", md5, "ms");

    TPages newPages;
    if (!LayOut(newPages, newPath)) {
        std::fprintf(stderr, "anchorbench: cannot lay out %s\n", qPrintable(newPath));
        return 1;
    }
    const QString newKey = QStringLiteral("00000000000000000000000000000001");
    TCarriedPlace carried;
    const auto carry
        = [&] { carried = CarryFromEarlierEdition(files, newPath, QFileInfo(newPath).size(), newKey, newPages); };
    QElapsedTimer first;
    first.start();
    carry();
    Print("carry_over_first_ms", first.nsecsElapsed() / 1e6, "ms");
    const double carryMs = BestMs(carry);
    Print("carry_over_ms", carryMs, "ms");
    Print("carried_positions", double(carried.Record.count(u'/')), "positions");
    Target("carry_over_vs_md5sum", carryMs / md5, 0.10);

    // Opened again: the record under its own key is read, nothing searched.
    StoreBookmarks(files.MarkFile, newKey, carried.Record);
    TBookRecord again;
    const double againMs
        = BestMs([&] { again = ReadBookRecord(files.MarkFile, files.PlaceFile, newPath, newKey, newPages); });
    Print("open_with_record_ms", againMs, "ms");
    Print("open_with_record_vs_md5sum", againMs / md5, "ratio");
    newPages = TPages();

    // The same edition in Traditional characters.
    {
        const QString tradPath = dir.filePath(QStringLiteral("trad/book.txt"));
        QDir().mkpath(dir.filePath(QStringLiteral("trad")));
        if (!WriteAll(tradPath, QByteArray("\xEF\xBB\xBF") + FromGbk(ToTraditional(newText)).toUtf8())) {
            std::fprintf(stderr, "anchorbench: cannot write %s\n", qPrintable(tradPath));
            return 1;
        }
        TPages tradPages;
        if (!LayOut(tradPages, tradPath)) {
            std::fprintf(stderr, "anchorbench: cannot lay out %s\n", qPrintable(tradPath));
            return 1;
        }
        const double tradMd5 = Md5sumMs(tradPath);
        TCarriedPlace trad;
        const double tradMs = BestMs(
            [&] { trad = CarryFromEarlierEdition(files, tradPath, QFileInfo(tradPath).size(), newKey, tradPages); });
        Print("md5sum_traditional_ms", tradMd5, "ms");
        Print("carry_over_traditional_ms", tradMs, "ms");
        Print("carried_positions_traditional", double(trad.Record.count(u'/')), "positions");
        Target("carry_over_traditional_vs_md5sum", tradMs / tradMd5, 0.10);
        if (!trad.Found)
            return 1;
    }

    // Chapters from half way to seven tenths moved to the end: the reading
    // point and the later mark are found by the pass over the whole text.
    {
        const QString movedPath = dir.filePath(QStringLiteral("moved/book.txt"));
        QDir().mkpath(dir.filePath(QStringLiteral("moved")));
        const qsizetype from = old.indexOf("\r\n", old.size() / 2) + 2;
        const qsizetype to = old.indexOf("\r\n", old.size() * 7 / 10) + 2;
        if (!WriteAll(movedPath, old.left(from) + old.mid(to) + old.mid(from, to - from))) {
            std::fprintf(stderr, "anchorbench: cannot write %s\n", qPrintable(movedPath));
            return 1;
        }
        TPages movedPages;
        if (!LayOut(movedPages, movedPath)) {
            std::fprintf(stderr, "anchorbench: cannot lay out %s\n", qPrintable(movedPath));
            return 1;
        }
        const double movedMd5 = Md5sumMs(movedPath);
        TCarriedPlace moved;
        const double movedMs = BestMs([&] {
            moved = CarryFromEarlierEdition(files, movedPath, QFileInfo(movedPath).size(), newKey, movedPages);
        });
        Print("md5sum_moved_ms", movedMd5, "ms");
        Print("carry_over_moved_ms", movedMs, "ms");
        Print("carried_positions_moved", double(moved.Record.count(u'/')), "positions");
        Target("carry_over_moved_vs_md5sum", movedMs / movedMd5, 0.10);
        if (!moved.Found)
            return 1;
    }

    // No position is found in another book; what that costs at most.
    TPages otherPages;
    if (!LayOut(otherPages, otherPath)) {
        std::fprintf(stderr, "anchorbench: cannot lay out %s\n", qPrintable(otherPath));
        return 1;
    }
    const double otherMd5 = Md5sumMs(otherPath);
    TCarriedPlace none;
    const double otherMs = BestMs(
        [&] { none = CarryFromEarlierEdition(files, otherPath, QFileInfo(otherPath).size(), newKey, otherPages); });
    Print("md5sum_other_book_ms", otherMd5, "ms");
    Print("carry_over_other_book_ms", otherMs, "ms");
    Print("other_book_found", none.Found ? 1 : 0, "");
    Target("other_book_vs_md5sum", otherMs / otherMd5, 0.10);
    return carried.Found && !none.Found ? 0 : 1;
}
