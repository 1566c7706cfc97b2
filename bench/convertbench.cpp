// Measures the script conversion and the picture export on a generated book
// turned into Traditional characters, and prints one "name: value unit" line
// per figure:
// - the command on the page list of a 100,000-page book, and the mapping of
//   all its first-line texts (what a user scrolling the whole list costs);
// - painting a page against converting and painting it;
// - writing one page picture in each format.
//
//   convertbench [--pages N] [--seed S] [--out FOLDER]
//
// With --out the pictures are kept there, each also decoded back and saved as
// PNG, with the first page painted before and after the conversion.

#include "BookGenerator.h"
#include "app/model/PageConversion.h"
#include "app/model/Pagination.h"
#include "app/view/PageListModel.h"
#include "app/view/PagePicture.h"
#include "app/view/PagePublicMsg.h"
#include "app/view/PageRenderer.h"
#include "app/view/TextDrawer.h"
#include "common/CH_Functions.h"
#include "dialogs/PictureWriter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>

#include <array>
#include <cstdio>

namespace
{

void Print(const char* name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

double Ms(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

struct TBook {
    TTextFile Text;
    TPages Pages;
};

// A book of distinct Traditional pages, repeated up to the wanted count
// (converting a whole book of 100,000 pages would take the benchmark long).
TBook MakeTraditionalBook(int pageCount, uint32_t seed, const std::array<TLineFont, 3>& fonts, int spacing)
{
    constexpr int DistinctPages = 1000;
    const QByteArray simplified = MakeBook(qint64(DistinctPages) * LinesPerPage * 80, TBookEncoding::Gbk, seed);
    TBook book;
    const QByteArray traditional = ToTraditional(simplified);
    book.Text = TextFromGbk(traditional.repeated(pageCount / DistinctPages + 2));
    int32_t chars = 0;
    BuildPages(book.Pages, book.Text, fonts[1], fonts[2], spacing, chars);
    while (book.Pages.size() > size_t(pageCount))
        book.Pages.PopBack();
    return book;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({ QStringLiteral("pages"), QStringLiteral("Pages of the book."), QStringLiteral("N"),
        QStringLiteral("100000") });
    parser.addOption(
        { QStringLiteral("seed"), QStringLiteral("Generator seed."), QStringLiteral("S"), QStringLiteral("2026") });
    parser.addOption(
        { QStringLiteral("out"), QStringLiteral("Keep the pictures in this folder."), QStringLiteral("FOLDER") });
    parser.process(app);
    const int pageCount = parser.value(QStringLiteral("pages")).toInt();
    const uint32_t seed = parser.value(QStringLiteral("seed")).toUInt();
    RegisterFontSubstitutions();

    QElapsedTimer load;
    load.start();
    const bool available = ChineseConversionAvailable();
    Print("converter_load_ms", Ms(load), "ms");
    if (!available) {
        std::printf("OpenCC unavailable: %s\n", qPrintable(ChineseConversionError()));
        return 1;
    }

    TAAFont drawer;
    drawer.SetQuality(TAAFont::QualityNone);
    std::array<TLineFont, 3> fonts;
    fonts[1].Name = QStringLiteral("宋体");
    fonts[1].Size = 11;
    MeasureLineFont(fonts[1], drawer);
    fonts[2] = fonts[1];
    TPagePublicMsg msg;
    msg.LineSpacing = 6;
    msg.FileName = QStringLiteral("說話.txt");
    msg.FooterText = QStringLiteral("www.quillmere.example");
    MeasurePageFurniture(msg, drawer);

    TBook book = MakeTraditionalBook(pageCount, seed, fonts, msg.LineSpacing);
    Print("pages", double(book.Pages.size()), "pages");

    // The page list as the reader shows it: fixed columns, uniform rows.
    TPageListModel model;
    QTreeView list;
    list.setModel(&model);
    list.setUniformRowHeights(true);
    list.setRootIsDecorated(false);
    list.header()->setStretchLastSection(false);
    list.setColumnWidth(0, 60);
    list.setColumnWidth(1, 166);
    list.resize(230, 600);
    list.show();
    model.Reset(&book.Pages);
    list.scrollTo(model.index(pageCount / 2, 0));
    list.viewport()->repaint();

    QElapsedTimer command;
    command.start();
    SetConvertMode(book.Pages, ConvertToSimplified);
    model.SetConvertMode(ConvertToSimplified);
    list.viewport()->repaint();
    Print("summaries_command_ms", Ms(command), "ms");

    QElapsedTimer all;
    all.start();
    qsizetype chars = 0;
    for (int row = 0; row < pageCount; ++row)
        chars += model.FirstText(row).size();
    Print("summaries_all_mapped_ms", Ms(all), "ms");
    Print("summaries_all_mapped_us_per_row", Ms(all) * 1000.0 / pageCount, "us");

    // Painting: the same 200 distinct pages, plain and converted on first paint.
    constexpr int Runs = 200;
    QImage image(book.Pages[0].Width, book.Pages[0].Height, QImage::Format_RGB32);
    for (int smooth = 0; smooth < 2; ++smooth) {
        drawer.SetQuality(smooth ? TAAFont::QualitySmooth : TAAFont::QualityNone);
        SetConvertMode(book.Pages, ConvertNone);
        for (int i = 0; i < Runs; ++i)
            ApplyPageConversion(book.Pages[size_t(i)]);
        DrawPage(image, book.Pages[0], 0, fonts, msg, true, true, true, drawer); // warm the font caches
        QElapsedTimer plain;
        plain.start();
        for (int i = 0; i < Runs; ++i) {
            image.fill(Qt::gray);
            DrawPage(image, book.Pages[size_t(i)], i, fonts, msg, true, true, true, drawer);
        }
        const double plainMs = Ms(plain) / Runs;

        SetConvertMode(book.Pages, ConvertToSimplified);
        QElapsedTimer converted;
        converted.start();
        for (int i = 0; i < Runs; ++i) {
            image.fill(Qt::gray);
            ApplyPageConversion(book.Pages[size_t(i)]);
            DrawPage(image, book.Pages[size_t(i)], i, fonts, msg, true, true, true, drawer);
        }
        const double convertedMs = Ms(converted) / Runs;
        Print(smooth ? "paint_smooth_ms" : "paint_plain_ms", plainMs, "ms");
        Print(smooth ? "paint_smooth_converted_ms" : "paint_plain_converted_ms", convertedMs, "ms");
        Print(smooth ? "paint_smooth_converted_ratio" : "paint_plain_converted_ratio", convertedMs / plainMs, "x");
    }

    // The conversion alone: 40 lines of a page not converted before.
    SetConvertMode(book.Pages, ConvertToTraditional);
    QElapsedTimer alone;
    alone.start();
    for (int i = 0; i < Runs; ++i)
        ApplyPageConversion(book.Pages[size_t(i)]);
    Print("page_conversion_us", Ms(alone) * 1000.0 / Runs, "us");

    QTemporaryDir temporary;
    const QString out = parser.isSet(QStringLiteral("out")) ? parser.value(QStringLiteral("out")) : temporary.path();
    QDir().mkpath(out);
    const QImage picture = RenderPagePicture(book.Pages[0], 0, fonts, msg, drawer);
    for (TPicType type : { TPicType::Jpeg, TPicType::Gif, TPicType::Png, TPicType::Bmp }) {
        const QString path = QDir(out).filePath(QStringLiteral("page")) + PicTypeExtension(type);
        QElapsedTimer write;
        write.start();
        const TWriteResult result = WritePicture(picture, path, type);
        const QByteArray name = "export_" + PicTypeName(type).toLower().toLatin1() + "_ms";
        Print(name.constData(), result.Ok() ? Ms(write) : -1, "ms");
        if (parser.isSet(QStringLiteral("out")))
            QImage(path).save(
                QDir(out).filePath(QStringLiteral("decoded-") + PicTypeName(type) + QStringLiteral(".png")));
    }
    if (parser.isSet(QStringLiteral("out"))) {
        SetConvertMode(book.Pages, ConvertNone);
        ApplyPageConversion(book.Pages[0]);
        RenderPagePicture(book.Pages[0], 0, fonts, msg, drawer).save(QDir(out).filePath(u"page-before.png"_qs));
        SetConvertMode(book.Pages, ConvertToSimplified);
        ApplyPageConversion(book.Pages[0]);
        RenderPagePicture(book.Pages[0], 0, fonts, msg, drawer).save(QDir(out).filePath(u"page-converted.png"_qs));
    }
    return chars > 0 ? 0 : 1;
}
