// Opens generated books in the real main window, offscreen, and prints one
// "name: value unit" line per figure, with md5sum of the same file measured in
// the same run as the reference for the open times.
//
// The targets follow, each as "target_...: ratio x (limit ...) met|MISSED".
// Books whose peak memory counts, and the small books timed from an empty
// start, are opened each in a fresh process of this benchmark (--case).
//
//   openbench [--mb N] [--dir FOLDER] [--seed S] [--large] [--edition-case]
//
// --large adds the 1 GiB GBK book and the 200 MiB book of empty lines.
// --edition-case times only the open of a new edition of a book read before.

#include "BenchFigures.h"
#include "BookGenerator.h"
#include "BookOptions.h"
#include "app/UnitFolvane.h"
#include "app/model/PageModel.h"
#include "app/view/PagePublicMsg.h"
#include "app/view/PageRenderer.h"
#include "app/view/PageView.h"
#include "app/view/TextDrawer.h"
#include "common/AppPaths.h"
#include "common/EncodingDetect.h"
#include "common/Gbk.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <memory>

namespace
{

// Peak resident memory of this process so far, in MiB.
double PeakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// One figure against its limit: the ratio and whether it is met.
void PrintTarget(const char* name, double ratio, double limit, const char* unit = "x")
{
    std::printf("%s: %.2f %s (limit %.2f) %s\n", name, ratio, unit, limit, ratio <= limit ? "met" : "MISSED");
    std::fflush(stdout);
}

QString EnsureBook(const QString& dir, const char* name, qint64 bytes, TBookEncoding encoding, uint32_t seed)
{
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (QFileInfo(path).size() < bytes)
        WriteBook(path, bytes, encoding, seed);
    // Read it once, so every measurement starts from the page cache.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        while (!file.read(1 << 24).isEmpty()) { }
    return path;
}

// A book of empty lines, CR LF each: the most pages a byte can make.
QString EnsureEmptyLines(const QString& dir, qint64 bytes)
{
    const QString path = QDir(dir).filePath(QStringLiteral("book-empty-lines.txt"));
    if (QFileInfo(path).size() != bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            const QByteArray chunk = QByteArray("\r\n").repeated(1 << 19);
            for (qint64 done = 0; done < bytes; done += chunk.size())
                file.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - done));
        }
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        while (!file.read(1 << 24).isEmpty()) { }
    return path;
}

struct TCaseResult {
    bool Ok = false;
    double OpenMs = 0;
    double FirstPageMs = 0; // from the process's start
    double PeakMb = 0;
    double BaselineMb = 0;
};

// Opens one book in a fresh process of this benchmark, so the peak memory and
// the start-up time are that book's alone.
TCaseResult RunCase(const QString& path)
{
    QProcess child;
    // No path: the empty start alone, the window shown and painted without a book.
    child.start(QCoreApplication::applicationFilePath(),
        path.isEmpty() ? QStringList { QStringLiteral("--empty-case") }
                       : QStringList { QStringLiteral("--case"), path });
    child.waitForFinished(-1);
    TCaseResult result;
    result.Ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 2)
            continue;
        const double value = parts[1].toDouble();
        if (parts[0] == "open_ms:")
            result.OpenMs = value;
        else if (parts[0] == "first_page_ms:")
            result.FirstPageMs = value;
        else if (parts[0] == "peak_rss_mb:")
            result.PeakMb = value;
        else if (parts[0] == "baseline_rss_mb:")
            result.BaselineMb = value;
    }
    return result;
}

// Open call to the first page on screen.
double OpenMs(TFrmFolvane& window, TPageView& area, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    window.OpenTextFile(path, false, [&done](bool) { done = true; });
    // A long read ends on the reading thread; the window's events run meanwhile.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    area.viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

struct TOpenFigures {
    double Md5Ms = 0;
    double OpenMs = 0;
    double Ratio() const { return OpenMs / Md5Ms; }
};

// md5sum of the book, then its open in the window, printed under name.
TOpenFigures OpenBesideMd5sum(TFrmFolvane& window, TPageView& area, const QString& path, const char* name)
{
    TOpenFigures figures;
    figures.Md5Ms = Md5sumMs(path);
    figures.OpenMs = OpenMs(window, area, path);
    Print(("md5sum_" + QByteArray(name) + "_ms").constData(), figures.Md5Ms, "ms");
    Print(("open_" + QByteArray(name) + "_ms").constData(), figures.OpenMs, "ms");
    Print(("open_" + QByteArray(name) + "_ratio_to_md5sum").constData(), figures.Ratio(), "x");
    return figures;
}

// What the encoding detection of an unmarked book costs: its start, middle
// and end read and judged. For a book found to be GBK, the scan of the whole
// text for what GB18030 would read differently follows as a second figure.
struct TDetectionFigures {
    double DetectMs = 0;
    double ScanMs = 0;
};

TDetectionFigures DetectionMs(const QString& path)
{
    TDetectionFigures figures;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return figures;
    const qint64 size = file.size();
    QElapsedTimer timer;
    timer.start();
    const QByteArray head = file.read(DetectionPartBytes);
    QByteArray inner[2];
    for (int i = 0; i < 2; ++i) {
        file.seek(((i == 0 ? size / 2 : size) - DetectionPartBytes) & ~qint64(1));
        inner[i] = file.read(DetectionPartBytes);
    }
    const QByteArrayView parts[2] = { inner[0], inner[1] };
    const TDetectedEncoding encoding = DetectEncoding(head, parts);
    figures.DetectMs = timer.nsecsElapsed() / 1e6;
    if (encoding == TDetectedEncoding::Gbk) {
        file.seek(0);
        const QByteArray text = file.readAll();
        timer.restart();
        FindGb18030Evidence(text);
        figures.ScanMs = timer.nsecsElapsed() / 1e6;
    }
    return figures;
}

void PrintDetection(const QString& path, const char* name, double openMs)
{
    const TDetectionFigures figures = DetectionMs(path);
    Print(("detect_" + QByteArray(name) + "_ms").constData(), figures.DetectMs, "ms");
    PrintTarget(("target_detect_" + QByteArray(name) + "_share_of_open").constData(), figures.DetectMs / openMs, 0.05);
    if (figures.ScanMs > 0) {
        Print(("gb18030_scan_" + QByteArray(name) + "_ms").constData(), figures.ScanMs, "ms");
        Print(("gb18030_scan_" + QByteArray(name) + "_share_of_open").constData(), figures.ScanMs / openMs, "x");
    }
}

double PaintMs(TFrmFolvane& window, bool smooth)
{
    TAAFont drawer;
    drawer.SetQuality(smooth ? TAAFont::QualitySmooth : TAAFont::QualityNone);
    const TOnePage& page = window.Pages()[1];
    const std::array<TLineFont, 3> fonts { TLineFont {}, window.LineFont(1), window.LineFont(2) };
    QImage image(page.Width, page.Height, QImage::Format_RGB32);
    constexpr int Runs = 40;
    DrawPage(image, page, 1, fonts, PagePublicMsg, true, true, true, drawer); // warm the font caches
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Runs; ++i) {
        image.fill(Qt::gray);
        DrawPage(image, page, 1, fonts, PagePublicMsg, true, true, true, drawer);
    }
    return timer.nsecsElapsed() / 1e6 / Runs;
}

} // namespace

// A shown reader window on a state folder of its own, without an
// advertisement list: the benchmark measures the reader alone.
// Sets a bookmark without the count-down a reader sees.
class TConfirmingPrompter : public TQtPrompter
{
public:
    bool ConfirmSetMark(QWidget*) override { return true; }
};

struct TBenchReader {
    QTemporaryDir State;
    std::unique_ptr<TFrmFolvane> Window;
    TPageView* Area = nullptr;

    TBenchReader()
    {
        SetAppDirsForTesting(State.path(), State.path());
        RegisterFontSubstitutions();
        Window = std::make_unique<TFrmFolvane>(
            std::make_unique<TConfirmingPrompter>(), std::make_unique<TPlatformShell>(), QString());
        Window->resize(1280, 900);
        Window->show();
        QCoreApplication::processEvents();
        Area = Window->findChild<TPageView*>(QStringLiteral("ScrollBoxPages"));
    }
};

// The child of RunCase without a book: the empty window on screen.
int RunEmptyStart(const QElapsedTimer& sinceStart)
{
    TBenchReader reader;
    reader.Area->viewport()->repaint();
    Print("first_page_ms", sinceStart.nsecsElapsed() / 1e6, "ms");
    return 0;
}

// The child of RunCase: an empty start, one book opened, its figures printed.
int RunOneBook(const QString& path, const QElapsedTimer& sinceStart)
{
    TBenchReader reader;
    TFrmFolvane& window = *reader.Window;
    TPageView& area = *reader.Area;
    const double baseline = PeakRssMb();
    const double open = OpenMs(window, area, path);
    Print("first_page_ms", sinceStart.nsecsElapsed() / 1e6, "ms");
    Print("open_ms", open, "ms");
    Print("baseline_rss_mb", baseline, "MiB");
    Print("peak_rss_mb", PeakRssMb(), "MiB");
    if (window.Pages().empty())
        return 1;
    // Every page is reachable, also where the pages are taller than an int counts.
    const int pages = static_cast<int>(window.Pages().size());
    window.findChild<QToolButton*>(QStringLiteral("RzToolButton3"))->click();
    QCoreApplication::processEvents();
    area.viewport()->repaint();
    const TPageBox last = *window.PageBox(int(window.Pages().size()) - 1);
    Print("content_height_px", double(last.Top + last.Height), "px");
    Print("last_page_button_reaches_page", window.CurPage(), "");
    Print("last_page_shown", area.PageAt(QPoint(area.ClientWidth() / 2, area.ClientHeight() / 2)) == pages - 1, "");
    return 0;
}

// Chooses encodings for the open book as the reader does, from the menu: the
// time until the new decoding's first page is on screen, and the longest the
// window's thread went without running its events meanwhile.
int RunEncodingChoice(const QString& path)
{
    TBenchReader reader;
    TFrmFolvane& window = *reader.Window;
    TPageView& area = *reader.Area;
    OpenMs(window, area, path);
    if (window.Pages().empty())
        return 1;
    window.GoToPage(int(window.Pages().size()) / 2);
    for (const char* action : { "M_EncodingBig5", "M_EncodingAuto" }) {
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0;
        qint64 longestGap = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        ticks.start(5);
        const quint64 before = window.Document().Serial();
        window.findChild<QAction*>(QString::fromLatin1(action))->trigger();
        while (window.Document().Serial() == before && window.IsReading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        area.viewport()->repaint();
        const double firstPage = clock.nsecsElapsed() / 1e6;
        longestGap = std::max(longestGap, clock.elapsed() - lastTick);
        const QByteArray name = QByteArray(action).mid(int(qstrlen("M_Encoding"))).toLower();
        Print(("choose_" + name + "_first_page_ms").constData(), firstPage, "ms");
        Print(("choose_" + name + "_input_held_ms").constData(), firstPage, "ms");
        Print(("choose_" + name + "_longest_window_stall_ms").constData(), double(longestGap), "ms");
    }
    return 0;
}

// The text of the page being read, as it would be shown.
QString PageText(const TFrmFolvane& window)
{
    const TOnePage& page = window.Pages()[size_t(window.CurPage() - 1)];
    QByteArray text;
    for (int i = 0; i < page.Lines.count(); ++i)
        text += page.Lines.at(i);
    return FromGbk(text).remove(u' ').remove(u'　');
}

// A book read to a reading point with two bookmarks, then downloaded again
// from a site (header line, advertisements, LF, UTF-8 with a signature, a
// chapter more) and opened: the open beside md5sum of the new file, the same
// open again once the new edition has its own record, and whether the reader
// landed on the text they left.
int RunEditionCase(const QString& dir, qint64 bytes, uint32_t seed)
{
    const QString gbk = EnsureBook(dir, "book-gbk.txt", bytes, TBookEncoding::Gbk, seed);
    const QString elsewhere = EnsureBook(dir, "book-small-1024.txt", 1 << 10, TBookEncoding::Gbk, seed);
    QDir().mkpath(QDir(dir).filePath(QStringLiteral("edition")));
    const QString path = QDir(dir).filePath(QStringLiteral("edition/book.txt"));
    QFile::remove(path);
    if (!QFile::copy(gbk, path))
        return 1;

    TBenchReader reader;
    TFrmFolvane& window = *reader.Window;
    TPageView& area = *reader.Area;
    OpenMs(window, area, path);
    const int pages = int(window.Pages().size());
    QAction* setMark = window.findChild<QAction*>(QStringLiteral("M_SetMark"));
    for (const int page : { pages / 5, pages * 4 / 5 }) {
        window.GoToPage(page);
        setMark->trigger();
    }
    window.GoToPage(pages * 3 / 5);
    area.viewport()->repaint();
    const QString reading = PageText(window).left(40);
    // Leaving the book writes its record, with the text around each position.
    OpenMs(window, area, elsewhere);

    QFile old(gbk);
    if (!old.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray oldText = old.readAll();
    // Each round a new edition with another chapter at its end, so each first
    // open finds no record of its own; the best of the rounds counts.
    constexpr int Rounds = 3;
    double md5 = 1e9;
    double firstOpen = 1e9;
    double again = 1e9;
    bool landed = true;
    int marks = 2;
    for (int round = 0; round < Rounds; ++round) {
        const QByteArray edition = SiteEdition(oldText, MakeBook(1 << 20, TBookEncoding::Gbk, seed + 1 + round));
        QFile file(path);
        const QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + FromGbk(edition).toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(utf8) != utf8.size())
            return 1;
        file.close();
        md5 = std::min(md5, Md5sumMs(path));
        firstOpen = std::min(firstOpen, OpenMs(window, area, path));
        landed = landed && window.CurPage() > 0 && PageText(window).contains(reading);
        marks = std::min(marks, int(window.Document().MarkedPages().size()));
        OpenMs(window, area, elsewhere);
        again = std::min(again, OpenMs(window, area, path));
        OpenMs(window, area, elsewhere);
    }
    Print("edition_md5sum_ms", md5, "ms");
    Print("edition_first_open_ms", firstOpen, "ms");
    Print("edition_open_with_record_ms", again, "ms");
    Print("edition_reading_point_on_its_text", landed ? 1 : 0, "");
    Print("edition_marks_carried", marks, "marks");
    // What the first open costs more than an open with a record: the anchors.
    PrintTarget("target_edition_carry_over_ratio_to_md5sum", std::max(0.0, firstOpen - again) / md5, 0.10);
    return landed && marks == 2 ? 0 : 1;
}

// A book in a fresh process against md5sum of it, and its peak memory against its size.
void PrintCase(const char* name, const QString& path, double openLimit, double memoryLimit)
{
    const double md5 = Md5sumMs(path);
    const TCaseResult result = RunCase(path);
    const double megabytes = QFileInfo(path).size() / 1048576.0;
    if (!result.Ok) {
        std::printf("target_%s: the book could not be opened\n", name);
        return;
    }
    Print((QByteArray(name) + "_md5sum_ms").constData(), md5, "ms");
    Print((QByteArray(name) + "_open_ms").constData(), result.OpenMs, "ms");
    PrintTarget((QByteArray("target_") + name + "_open_ratio_to_md5sum").constData(), result.OpenMs / md5, openLimit);
    if (memoryLimit > 0)
        PrintTarget((QByteArray("target_") + name + "_peak_above_baseline_per_file_size").constData(),
            (result.PeakMb - result.BaselineMb) / megabytes, memoryLimit);
}

int main(int argc, char* argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    AddBookOptions(parser, QStringLiteral("quillmere-bench"), QStringLiteral("2026"));
    parser.addOption({ QStringLiteral("large"), QStringLiteral("Add the 1 GiB book and the book of empty lines.") });
    parser.addOption({ QStringLiteral("case"), QStringLiteral("Open this one book and print its figures."),
        QStringLiteral("FILE") });
    parser.addOption({ QStringLiteral("empty-case"), QStringLiteral("Show the empty window and print the time.") });
    parser.addOption({ QStringLiteral("edition-case"),
        QStringLiteral("Read a book, mark it, open a new edition of it and print the times.") });
    parser.addOption({ QStringLiteral("encoding-case"),
        QStringLiteral("Open this book, choose Big5 and then automatic detection, and print the times."),
        QStringLiteral("FILE") });
    parser.process(app);
    if (parser.isSet(QStringLiteral("empty-case")))
        return RunEmptyStart(sinceStart);
    if (parser.isSet(QStringLiteral("case")))
        return RunOneBook(parser.value(QStringLiteral("case")), sinceStart);
    if (parser.isSet(QStringLiteral("encoding-case")))
        return RunEncodingChoice(parser.value(QStringLiteral("encoding-case")));
    const TBookOptions options = BookOptions(parser);
    const qint64 bytes = options.Bytes;
    const uint32_t seed = options.Seed;
    const QString dir = options.Dir;
    QDir().mkpath(dir);
    if (parser.isSet(QStringLiteral("edition-case")))
        return RunEditionCase(dir, bytes, seed);

    const QString gbk = EnsureBook(dir, "book-gbk.txt", bytes, TBookEncoding::Gbk, seed);
    const QString utf16 = EnsureBook(dir, "book-utf16le.txt", bytes, TBookEncoding::Utf16Le, seed);
    const QString utf8 = EnsureBook(dir, "book-utf8.txt", bytes, TBookEncoding::Utf8, seed);
    const QString utf8NoMark = EnsureBook(dir, "book-utf8-nomark.txt", bytes, TBookEncoding::Utf8NoMark, seed);
    const QString big5 = EnsureBook(dir, "book-big5.txt", bytes, TBookEncoding::Big5, seed);

    TBenchReader reader;
    TFrmFolvane& window = *reader.Window;
    TPageView& area = *reader.Area;
    const double baseline = PeakRssMb();

    const double md5Gbk = Md5sumMs(gbk);
    const double openGbk = OpenMs(window, area, gbk);
    const double peak = PeakRssMb();
    Print("md5sum_ms", md5Gbk, "ms");
    Print("open_ms", openGbk, "ms");
    Print("open_ratio_to_md5sum", openGbk / md5Gbk, "x");
    Print("baseline_rss_mb", baseline, "MiB");
    Print("peak_rss_mb", peak, "MiB");
    Print("peak_above_baseline_per_file_size", (peak - baseline) / (bytes / 1048576.0), "x");
    Print("pages", double(window.Pages().size()), "pages");

    // The page list draws its rows a frame after the first page: that frame
    // belongs to the open, not to the paint and scroll figures below.
    area.viewport()->repaint();
    window.repaint();
    Print("paint_smooth_ms", PaintMs(window, true), "ms");
    Print("paint_plain_ms", PaintMs(window, false), "ms");

    const int renders = area.RenderCount();
    const int step = window.LineFont(1).Height + PagePublicMsg.LineSpacing;
    constexpr int Steps = 50;
    QElapsedTimer scroll;
    scroll.start();
    for (int i = 0; i < Steps; ++i) {
        area.SetVertPosition(area.VertPosition() + step);
        area.viewport()->repaint();
    }
    Print("scroll_repaint_ms", scroll.nsecsElapsed() / 1e6 / Steps, "ms");
    Print("scroll_pages_rendered", double(area.RenderCount() - renders), "pages");

    // Re-layout of the open book after a font-size change, keeping the place.
    window.GoToPage(static_cast<int>(window.Pages().size() / 2));
    area.viewport()->repaint();
    auto* size = window.findChild<QSlider*>(QStringLiteral("TrackBarFontSize"));
    QElapsedTimer relayout;
    relayout.start();
    size->setValue(size->value() + 1);
    Print("relayout_ms", relayout.nsecsElapsed() / 1e6, "ms");

    const TOpenFigures utf16Open = OpenBesideMd5sum(window, area, utf16, "utf16");
    const TOpenFigures utf8Open = OpenBesideMd5sum(window, area, utf8, "utf8");
    // The same book without its signature: the encoding is found by validating it.
    const TOpenFigures utf8NoMarkOpen = OpenBesideMd5sum(window, area, utf8NoMark, "utf8_nomark");
    Print("open_utf8_nomark_ratio_to_signed", utf8NoMarkOpen.OpenMs / utf8Open.OpenMs, "x");
    const TOpenFigures big5Open = OpenBesideMd5sum(window, area, big5, "big5");
    Print("open_big5_ratio_to_gbk", big5Open.OpenMs / openGbk, "x");
    PrintDetection(gbk, "gbk", openGbk);
    PrintDetection(utf8NoMark, "utf8_nomark", utf8NoMarkOpen.OpenMs);
    PrintDetection(big5, "big5", big5Open.OpenMs);

    // The targets, each as a ratio to md5sum of the same file in this run.
    PrintTarget("target_gbk_open_ratio_to_md5sum", openGbk / md5Gbk, 1.6);
    // From outside: process start to the first page, less an empty start.
    const TCaseResult emptyStart = RunCase(QString());
    const TCaseResult outside = RunCase(gbk);
    const double md5Outside = Md5sumMs(gbk);
    if (emptyStart.Ok && outside.Ok) {
        Print("gbk_from_outside_ms", outside.FirstPageMs - emptyStart.FirstPageMs, "ms");
        PrintTarget("target_gbk_from_outside_ratio_to_md5sum",
            (outside.FirstPageMs - emptyStart.FirstPageMs) / md5Outside, 1.8);
    } else {
        std::printf("target_gbk_from_outside_ratio_to_md5sum: the book could not be opened\n");
    }
    PrintTarget("target_utf8_open_ratio_to_md5sum", utf8Open.Ratio(), 2.0);
    PrintTarget("target_utf16_open_ratio_to_md5sum", utf16Open.Ratio(), 2.0);
    for (const qint64 small : { qint64(1) << 10, qint64(2) << 20 }) {
        const QString name = QStringLiteral("book-small-%1.txt").arg(small);
        const QString path = EnsureBook(dir, qPrintable(name), small, TBookEncoding::Gbk, seed);
        const QByteArray label = "target_first_page_from_empty_start_" + QByteArray::number(small) + "_bytes";
        // A start takes tens of milliseconds, so one busy moment of the
        // machine is a large part of it: the median of several starts counts.
        constexpr int Starts = 7;
        std::vector<double> times;
        for (int i = 0; i < Starts; ++i)
            if (const TCaseResult result = RunCase(path); result.Ok)
                times.push_back(result.FirstPageMs);
        if (times.size() != size_t(Starts)) {
            std::printf("%s: the book could not be opened\n", label.constData());
            continue;
        }
        std::sort(times.begin(), times.end());
        Print((label.mid(7) + "_min_ms").constData(), times.front(), "ms");
        Print((label.mid(7) + "_max_ms").constData(), times.back(), "ms");
        PrintTarget((label + "_median").constData(), times[Starts / 2], 60, "ms");
    }
    if (!parser.isSet(QStringLiteral("large"))) {
        std::printf("target_gbk_1gib, target_empty_lines_200mib: skipped (run with --large)\n");
        return 0;
    }
    PrintCase("gbk_1gib", EnsureBook(dir, "book-gbk-1gib.txt", qint64(1) << 30, TBookEncoding::Gbk, seed), 2.0, 1.3);
    PrintCase("empty_lines_200mib", EnsureEmptyLines(dir, qint64(200) << 20), 3.0, 2.0);
    return 0;
}
