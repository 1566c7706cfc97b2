// The chapter list measured: precision and recall against the labelled set
// (the corpus books with their hand-made lists in tests/data/chapters, and
// the generated web-novel style books), per book and style, and the scan
// time beside md5sum of the same file on a 100 MiB novel and on the worst
// cases, 100 MiB of short lines every fourth of which begins with 第 (a
// heading each, or a sentence each). Prints
// one "name: value unit" line per figure and each target as
// "target_...: ratio (limit) met|MISSED". Scan times are the best of three
// runs on a book already in memory.
//
//   chapterbench [--mb N] [--dir FOLDER] [--seed S] [--no-timing] [--details]
//                [--dump FILE] [--timing-only] [--case novel|worst|worst_prose]
//
// --dump writes every scan in full (lists, other candidates, rule scores), so
// two builds can be compared line by line.

#include "BookGenerator.h"
#include "BookOptions.h"
#include "ChapterBookMaker.h"
#include "Corpus.h"
#include "app/library/ChapterList.h"
#include "app/model/TextReader.h"
#include "common/Gbk.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <sys/resource.h>

namespace
{

void Print(const QString& name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name.toUtf8().constData(), value, unit);
    std::fflush(stdout);
}

// Wall and processor time of the best of three runs. The processor time is
// what the figure is judged by: on a machine shared with builds the wall
// clock mostly measures the neighbours.
struct TTimes {
    double WallMs = 1e9;
    double CpuMs = 1e9;
};

double ThreadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double ChildrenCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The best of three runs of run, each timed by the wall clock and cpuClock;
// between runs before each, outside the timing, when given.
TTimes Best(const std::function<void()>& run, const std::function<double()>& cpuClock,
    const std::function<void()>& between = {})
{
    TTimes best;
    for (int i = 0; i < 3; ++i) {
        if (between)
            between();
        QElapsedTimer timer;
        const double cpuBefore = cpuClock();
        timer.start();
        run();
        best.WallMs = std::min(best.WallMs, timer.nsecsElapsed() / 1e6);
        best.CpuMs = std::min(best.CpuMs, cpuClock() - cpuBefore);
    }
    return best;
}

TTimes Md5sum(const QString& path)
{
    return Best(
        [&] {
            QProcess md5sum;
            md5sum.start(QStringLiteral("md5sum"), { path });
            md5sum.waitForFinished(-1);
        },
        ChildrenCpuMs);
}

// Where --dump writes; empty when not asked for.
struct TDump {
    QFile File;
    void Write(const QString& name, const TSourceText& source, const TChapterScan& scan)
    {
        if (!File.isOpen())
            return;
        QString text = QStringLiteral("== %1\n").arg(name);
        const auto put = [&](const char* kind, const TChapterHeading& h) {
            text += QStringLiteral("%1 %2 %3 %4 %5\n")
                        .arg(QLatin1StringView(kind))
                        .arg(h.Line + 1)
                        .arg(ChapterRuleKey(h.Rule))
                        .arg(h.Level)
                        .arg(HeadingTitle(source, h.Line));
        };
        for (const TChapterHeading& h : scan.Headings)
            put("H", h);
        for (const TChapterHeading& h : scan.Candidates)
            put("C", h);
        for (TChapterRule rule : scan.Detected)
            text += QStringLiteral("D %1\n").arg(ChapterRuleKey(rule));
        for (const TChapterRuleHits& hits : scan.Rules)
            text += QStringLiteral("R %1 %2 %3\n").arg(ChapterRuleKey(hits.Rule)).arg(hits.Count).arg(hits.Score);
        File.write(text.toUtf8());
    }
};

std::vector<TExpectedHeading> Found(const QByteArray& bytes, TDump& dump, const QString& name)
{
    const TTextFile file = [&] {
        const QString path = QDir::temp().filePath(QStringLiteral("quillmere-chapterbench-book.txt"));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(bytes);
        out.close();
        TTextFile read = ReadTextFile(path);
        QFile::remove(path);
        return read;
    }();
    const TSourceText text(file.Text);
    const TChapterScan scan = DetectChapters(text);
    dump.Write(name, text, scan);
    std::vector<TExpectedHeading> found;
    for (const TChapterHeading& h : scan.Headings)
        found.push_back({ h.Line + 1, HeadingTitle(text, h.Line) });
    return found;
}

// Each heading found but not expected ("+") and expected but not found ("-").
void PrintMisses(
    const QString& name, const std::vector<TExpectedHeading>& found, const std::vector<TExpectedHeading>& expected)
{
    for (const TExpectedHeading& f : found)
        if (std::find(expected.begin(), expected.end(), f) == expected.end())
            std::printf("  %s + %d %s\n", name.toUtf8().constData(), f.Line, f.Title.toUtf8().constData());
    for (const TExpectedHeading& e : expected)
        if (std::find(found.begin(), found.end(), e) == found.end())
            std::printf("  %s - %d %s\n", name.toUtf8().constData(), e.Line, e.Title.toUtf8().constData());
}

void PrintFigures(const QString& name, const TPrecisionRecall& pr)
{
    std::printf("%s: precision %.1f%% recall %.1f%% (found %d, expected %d, right %d)\n", name.toUtf8().constData(),
        100 * pr.Precision(), 100 * pr.Recall(), pr.Found, pr.Expected, pr.Right);
}

void Target(const char* name, double ratio, double limit)
{
    std::printf("target_%s: %.3f (%.2f) %s\n", name, ratio, limit, ratio <= limit ? "met" : "MISSED");
}

// bytes of short lines in groups of four: first(n) for the n-th group
// (1-based), then three lines of prose.
void WriteShortLines(const QString& path, qint64 bytes, const std::function<QByteArray(int)>& first)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QByteArray prose[]
        = { ToGbk(u"他笑了笑，没有说话。\r\n"), ToGbk(u"“走吧。”\r\n"), ToGbk(u"门外下着雨。\r\n") };
    QByteArray chunk;
    qint64 written = 0;
    for (int n = 1; written < bytes; ++n) {
        chunk += first(n);
        for (const QByteArray& p : prose)
            chunk += p;
        if (chunk.size() > (1 << 20)) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

// Every fourth line a heading.
void WriteWorstCase(const QString& path, qint64 bytes)
{
    WriteShortLines(path, bytes, [](int n) { return ToGbk(QStringLiteral("第%1章 风雨\r\n").arg(n)); });
}

// Every fourth line a sentence that begins with 第 as prose does ("第二天",
// "第一次") or a line that only mentions a chapter: none is a heading, each
// must be read to tell.
void WriteWorstProseCase(const QString& path, qint64 bytes)
{
    const QByteArray starts[] = { ToGbk(u"第二天早上，他又来了。\r\n"), ToGbk(u"第一次见到她的时候，天还没亮。\r\n"),
        ToGbk(u"第三个人没有说话。\r\n"), ToGbk(u"第几回了？他也记不清。\r\n"), ToGbk(u"第五章写完了，他放下笔。\r\n"),
        ToGbk(u"第一章的故事就讲到这里。\r\n") };
    WriteShortLines(path, bytes, [&](int n) { return starts[size_t(n - 1) % std::size(starts)]; });
}

void TimeScan(const QString& label, const QString& path, double limit, const char* target, TDump& dump)
{
    const TTextFile file = ReadTextFile(path);
    const TSourceText text(file.Text);
    dump.Write(label, text, DetectChapters(text));
    // Each list is freed outside the timing: that belongs to the book closed
    // later, not to the scan.
    std::optional<TChapterScan> kept;
    size_t headings = 0;
    const TTimes scan = Best(
        [&] {
            kept = DetectChapters(text);
            headings = kept->Headings.size();
        },
        ThreadCpuMs, [&] { kept.reset(); });
    const TTimes md5 = Md5sum(path);
    Print(label + QStringLiteral("_scan_ms"), scan.WallMs, "ms");
    Print(label + QStringLiteral("_scan_cpu_ms"), scan.CpuMs, "ms");
    Print(label + QStringLiteral("_md5sum_ms"), md5.WallMs, "ms");
    Print(label + QStringLiteral("_md5sum_cpu_ms"), md5.CpuMs, "ms");
    Print(label + QStringLiteral("_headings"), double(headings), "headings");
    std::printf("wall_ratio_%s: %.3f\n", target, scan.WallMs / md5.WallMs);
    Target(target, scan.CpuMs / md5.CpuMs, limit);
}

// Precision and recall of the real books and of the web-novel style books.
void PrintLabelledFigures(TDump& dump, bool details)
{
    // The real books against their hand-made lists.
    TPrecisionRecall classics;
    for (const QString& book : CorpusBooks()) {
        QFile expected(QStringLiteral(QUILL_CHAPTER_DATA "/") + book + QStringLiteral(".txt"));
        const std::vector<TExpectedHeading> found = Found(CorpusText(book), dump, book);
        if (!expected.open(QIODevice::ReadOnly))
            continue;
        const std::vector<TExpectedHeading> wanted = ParseExpected(expected.readAll());
        const TPrecisionRecall pr = Compare(found, wanted);
        if (details)
            PrintMisses(book, found, wanted);
        PrintFigures(QStringLiteral("corpus ") + book, pr);
        classics += pr;
    }
    PrintFigures(QStringLiteral("SET real books"), classics);

    // The web-novel style books, per style.
    const QStringList novels { QString::fromUtf8(CorpusText(QStringLiteral("红岩"))),
        QString::fromUtf8(CorpusText(QStringLiteral("英华之歌"))) };
    std::map<QString, TPrecisionRecall> byStyle;
    TPrecisionRecall web;
    for (const TLabelledBook& book : MakeWebNovelBooks(CorpusProse(novels), 2026)) {
        const std::vector<TExpectedHeading> found = Found(book.Bytes, dump, book.Name);
        const TPrecisionRecall pr = Compare(found, book.Expected);
        if (details)
            PrintMisses(book.Name, found, book.Expected);
        byStyle[book.Style] += pr;
        web += pr;
    }
    for (const auto& [style, pr] : byStyle)
        PrintFigures(QStringLiteral("style ") + style, pr);
    PrintFigures(QStringLiteral("SET web-novel style"), web);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    AddBookOptions(parser, QStringLiteral("quillmere-bench"), QStringLiteral("1"));
    parser.addOption({ QStringLiteral("no-timing"), QStringLiteral("Only precision and recall.") });
    parser.addOption({ QStringLiteral("details"), QStringLiteral("Every heading missed or found wrongly.") });
    parser.addOption(
        { QStringLiteral("dump"), QStringLiteral("Write every scan in full to FILE."), QStringLiteral("FILE") });
    parser.addOption({ QStringLiteral("timing-only"), QStringLiteral("Only the scan times.") });
    parser.addOption({ QStringLiteral("case"), QStringLiteral("Time only this book: novel, worst or worst_prose."),
        QStringLiteral("NAME") });
    parser.addHelpOption();
    parser.process(app);
    const bool details = parser.isSet(QStringLiteral("details"));
    TDump dump;
    if (parser.isSet(QStringLiteral("dump"))) {
        dump.File.setFileName(parser.value(QStringLiteral("dump")));
        if (!dump.File.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(dump.File.fileName()));
            return 2;
        }
    }
    if (!parser.isSet(QStringLiteral("timing-only")))
        PrintLabelledFigures(dump, details);
    if (parser.isSet(QStringLiteral("no-timing")))
        return 0;

    const TBookOptions options = BookOptions(parser);
    const qint64 bytes = options.Bytes;
    const QString dir = options.Dir;
    QDir().mkpath(dir);
    const QString only = parser.value(QStringLiteral("case"));
    const auto wanted = [&](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
    if (wanted("novel")) {
        const QString novel = QDir(dir).filePath(QStringLiteral("book-gbk.txt"));
        if (QFileInfo(novel).size() < bytes)
            WriteBook(novel, bytes, TBookEncoding::Gbk, options.Seed);
        TimeScan(QStringLiteral("novel"), novel, 0.15, "novel_scan_vs_md5sum", dump);
    }
    if (wanted("worst")) {
        const QString worst = QDir(dir).filePath(QStringLiteral("chapter-worst-gbk.txt"));
        if (QFileInfo(worst).size() < bytes)
            WriteWorstCase(worst, bytes);
        TimeScan(QStringLiteral("worst"), worst, 1.0, "worst_scan_vs_md5sum", dump);
    }
    if (wanted("worst_prose")) {
        const QString prose = QDir(dir).filePath(QStringLiteral("chapter-worst-prose-gbk.txt"));
        if (QFileInfo(prose).size() < bytes)
            WriteWorstProseCase(prose, bytes);
        TimeScan(QStringLiteral("worst_prose"), prose, 1.0, "worst_prose_scan_vs_md5sum", dump);
    }
    return 0;
}
