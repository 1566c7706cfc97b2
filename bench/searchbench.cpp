// Chapter detection and full-text search over a generated book, beside
// md5sum of the same file (the cost of merely reading it once), printed one
// "name: value unit" line per figure. Each figure is the best of three runs
// on a book already in memory.
//
//   searchbench [--mb N] [--dir FOLDER] [--seed S]

#include "BenchFigures.h"
#include "BookGenerator.h"
#include "BookOptions.h"
#include "app/library/ChapterList.h"
#include "app/library/TextSearch.h"
#include "app/model/TextReader.h"
#include "common/Gbk.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <functional>

namespace
{

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    AddBookOptions(parser, QStringLiteral("quillmere-bench"), QStringLiteral("1"));
    parser.addHelpOption();
    parser.process(app);
    const TBookOptions options = BookOptions(parser);
    const qint64 bytes = options.Bytes;
    const uint32_t seed = options.Seed;
    const QString dir = options.Dir;
    QDir().mkpath(dir);
    // The same book openbench writes, so the two share one file.
    const QString path = QDir(dir).filePath(QStringLiteral("book-gbk.txt"));
    if (QFileInfo(path).size() < bytes)
        WriteBook(path, bytes, TBookEncoding::Gbk, seed);

    TTextFile file = ReadTextFile(path);
    if (file.Encoding < 0) {
        std::fprintf(stderr, "searchbench: cannot read %s\n", qPrintable(path));
        return 1;
    }
    const TSourceTextPtr text = std::make_shared<const TSourceText>(std::move(file.Text));
    Print("book_mb", text->Text.size() / 1048576.0, "MiB");
    Print("source_lines", double(text->LineCount()), "lines");
    Print("md5sum_ms", Md5sumMs(path), "ms");

    TChapterScan scan;
    Print("chapter_detection_ms", BestMs([&] { scan = DetectChapters(*text); }), "ms");
    Print("chapter_headings", double(HeadingsOf(scan, scan.Detected).size()), "headings");

    const struct {
        const char* Name;
        QString Query;
    } queries[] = {
        { "search_absent_hanzi", QStringLiteral("林黛玉") },
        { "search_rare_phrase", QStringLiteral("江湖夜雨") },
        { "search_common_char", QStringLiteral("的") },
        { "search_ascii_letters", QStringLiteral("Chapter") },
    };
    for (const auto& q : queries) {
        const QByteArray needle = NeedleOf(q.Query);
        size_t found = 0;
        const double ms = BestMs([&] { found = FindMatches(*text, needle).size(); });
        const QByteArray name = QByteArray(q.Name);
        Print((name + "_ms").constData(), ms, "ms");
        Print((name + "_matches").constData(), double(found), "matches");
    }
    return 0;
}
