/*
 * Tests the save-as-picture dialog and its helpers: caption and file name rules, moving pages
 * between the two lists, the checks before a save starts, the saved file in each format, and how
 * the save loop behaves while running and when a write fails. The SavePic fixture lays out a book
 * of one repeated GBK line with fixed fonts and page furniture. It gives the dialog a source whose
 * RenderPage calls RenderPagePicture, the same call the tests use to get the expected image.
 * Widgets are found by object name, and prompts go to a fake prompter whose log the tests read.
 * Save spins the event loop until IsSaving turns false.
 */
#include "dialogs/UnitSavePic.h"

#include "app/model/PageConversion.h"
#include "app/model/Pagination.h"
#include "app/view/PagePicture.h"
#include "app/view/PagePublicMsg.h"
#include "app/view/PageRenderer.h"
#include "common/CH_Functions.h"
#include "common/Gbk.h"
#include "gui_tests/FakePrompter.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gif_lib.h>

#include <array>
#include <cmath>

#include <gtest/gtest.h>

namespace
{

// The line repeated on every page; the conversion test relies on it looking different once
// converted.
const QString LineText = QStringLiteral("說話開門見山天地玄黃");

// Mean difference per channel of two pictures of the same size.
double MeanError(const QImage& a, const QImage& b)
{
    // Both pictures become three bytes per pixel, so each row is 3 * width bytes. a and b must
    // have the same size, because rows and widths are taken from x alone.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < 3 * x.width(); ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    // Averages over every channel value. For example, one channel off by 30 in a 10 by 10 picture
    // gives 30 / 300 = 0.1.
    return sum / (3.0 * x.width() * x.height());
}

// The first frame of a GIF file as giflib reads it, and its palette size.
QImage ReadGif(const QString& path, int* paletteSize)
{
    int error = 0;
    // giflib opens by a path in the file system's encoding. If opening fails, the result is a null
    // image and paletteSize is left untouched.
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        return {};
    QImage image;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        const SavedImage& frame = gif->SavedImages[0];
        // A frame's own colour map takes priority over the global one.
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        *paletteSize = map ? map->ColorCount : 0;
        image = QImage(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
        for (int y = 0; map && y < frame.ImageDesc.Height; ++y)
            for (int x = 0; x < frame.ImageDesc.Width; ++x) {
                // Each raster byte is an index into the palette; row y, column x is at y * Width +
                // x, counted from the image's top-left corner.
                const GifColorType c = map->Colors[frame.RasterBits[y * frame.ImageDesc.Width + x]];
                image.setPixel(x, y, qRgb(c.Red, c.Green, c.Blue));
            }
    }
    // The file is closed on every path after a successful open, including when slurping failed.
    DGifCloseFile(gif, &error);
    return image;
}

class SavePic : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // Fonts[1] and Fonts[2] are the two fonts BuildPages takes, here the same measured font.
        // Fonts[0] keeps its defaults.
        Fonts[1].Name = QStringLiteral("宋体");
        Fonts[1].Size = 11;
        MeasureLineFont(Fonts[1], AAFont);
        Fonts[2] = Fonts[1];
        Msg.LineSpacing = 4;
        Msg.FileName = QStringLiteral("说话.txt");
        Msg.FooterText = QStringLiteral("www.quillmere.example");
        Msg.PageColor = 0xD8E8F0;
        MeasurePageFurniture(Msg, AAFont);
        // A solid red 48 by 48 mark, so the bookmark test can look for pure red where the mark
        // would be drawn.
        QImage mark(48, 48, QImage::Format_RGB32);
        mark.fill(Qt::red);
        Msg.MarkBitmap = mark;
    }

    TPages Build(int pageCount, const QString& line, TTextFile& text)
    {
        QByteArray gbk;
        // Enough lines for pageCount pages of LinesPerPage lines each, as GBK text with CRLF line
        // ends.
        for (int i = 0; i < pageCount * LinesPerPage; ++i)
            gbk += ToGbk(line) + "\r\n";
        text = TextFromGbk(gbk);
        TPages pages;
        // BuildPages reports the character count through this out parameter; the tests do not use
        // it.
        int32_t totalChars = 0;
        BuildPages(pages, text, Fonts[1], Fonts[2], Msg.LineSpacing, totalChars);
        return pages;
    }

    void Open(int pageCount)
    {
        FPages = Build(pageCount, LineText, FText);
        Source.PageCount = pageCount;
        Source.FilePath = FDir.filePath(QStringLiteral("三国.演义.txt"));
        // Captures this and renders from FPages, so later changes to FPages, such as a bookmark or
        // a conversion, show up in what the dialog saves.
        Source.RenderPage = [this](int i) { return Picture(FPages, i); };
    }

    QImage Picture(const TPages& pages, int i) { return RenderPagePicture(pages[size_t(i)], i, Fonts, Msg, AAFont); }

    // The test owns the dialog through unique_ptr and shows it without a modal loop, so it can
    // keep driving the dialog while it is open.
    std::unique_ptr<TFrmSavePic> ShowDialog()
    {
        auto dialog = std::make_unique<TFrmSavePic>(Source, Prompter);
        dialog->show();
        return dialog;
    }

    template <typename T> static T* Find(QWidget* dialog, const char* name)
    {
        // Looks a child up by object name; these names are the only link between the tests and the
        // dialog's layout.
        return dialog->findChild<T*>(QLatin1String(name));
    }

    static QStringList Rows(QWidget* dialog, const char* list)
    {
        QAbstractItemModel* model = Find<QListView>(dialog, list)->model();
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r)
            rows << model->data(model->index(r, 0)).toString();
        return rows;
    }

    static void Select(QWidget* dialog, const char* list, std::initializer_list<int> rows)
    {
        auto* view = Find<QListView>(dialog, list);
        view->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0), QItemSelectionModel::Select);
    }

    static void Click(QWidget* dialog, const char* button)
    {
        QTest::mouseClick(Find<QPushButton>(dialog, button), Qt::LeftButton);
    }

    // Sets folder, prefix and type, clicks OK and waits until the loop ends.
    void Save(TFrmSavePic* dialog, const QString& folder, const QString& prefix, const QString& type)
    {
        Find<QLineEdit>(dialog, "RzButtonEdit1")->setText(folder);
        Find<QLineEdit>(dialog, "RzEdit1")->setText(prefix);
        auto* types = Find<QComboBox>(dialog, "RzComboBox1");
        // Picks the type by its visible text, so the names passed must match the combo box items
        // exactly.
        types->setCurrentIndex(types->findText(type));
        Click(dialog, "BtnOk");
        // Clicking OK starts a loop that lets the event loop run between pages. The test must spin
        // events until IsSaving is false, for up to 20 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->IsSaving(); }, 20000));
    }

    // Lists regular files only, sorted by name, so lists compare in a fixed order.
    QStringList Written(const QString& folder) const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir FDir;
    TAAFont AAFont;
    std::array<TLineFont, 3> Fonts;
    TPagePublicMsg Msg;
    TTextFile FText;
    TPages FPages;
    TSavePicSource Source;
    TPrompterLog Log;
    // Every notice, error and folder pick the dialog asks for is recorded in Log.
    TFakePrompter Prompter { &Log };
};

} // namespace

TEST(SavePicNames, CaptionsArePaddedToTheDigitsOfThePageCount)
{
    const struct {
        int Index;
        int Count;
        const char16_t* Caption;
    } cases[] = {
        { 0, 1, u"第1页" },
        { 8, 9, u"第9页" },
        { 0, 10, u"第01页" },
        { 9, 10, u"第10页" },
        { 6, 120, u"第007页" },
        { 119, 120, u"第120页" },
        { 0, 36000, u"第00001页" },
    };
    // The 1-based page number is padded to the digit count of the page total. For index 6 of 120,
    // page 7 is padded to three digits: 007.
    for (const auto& c : cases)
        EXPECT_EQ(PageCaption(c.Index, c.Count), QString::fromUtf16(c.Caption)) << c.Index << "/" << c.Count;
    // A number longer than the width is kept whole.
    EXPECT_EQ(PadNumber(123, 2), u"123"_qs);
    // Cuts at the first dot, so a name with two dots keeps only the part before both; a name
    // without a dot is unchanged.
    EXPECT_EQ(StripExtension(u"三国.演义.txt"_qs), u"三国"_qs);
    EXPECT_EQ(StripExtension(u"README"_qs), u"README"_qs);
}

TEST(SavePicNames, FolderWithOrWithoutTrailingSeparatorGivesTheSameName)
{
    // A separator is added only when the folder lacks one, and the caption follows the prefix
    // after an underscore.
    EXPECT_EQ(PictureFileName(u"/out"_qs, u"Book"_qs, 6, 120, TPicType::Jpeg), u"/out/Book_第007页.jpg"_qs);
    EXPECT_EQ(PictureFileName(u"/out/"_qs, u"Book"_qs, 6, 120, TPicType::Jpeg), u"/out/Book_第007页.jpg"_qs);
    // An empty prefix still keeps the underscore.
    EXPECT_EQ(PictureFileName(u"/out"_qs, QString(), 0, 10, TPicType::Png), u"/out/_第01页.png"_qs);
    EXPECT_EQ(PictureFileName(u"/out"_qs, u"b"_qs, 0, 1, TPicType::Gif), u"/out/b_第1页.gif"_qs);
    EXPECT_EQ(PictureFileName(u"/out"_qs, u"b"_qs, 0, 1, TPicType::Bmp), u"/out/b_第1页.bmp"_qs);
}

TEST_F(SavePic, ListsEveryPageAndStartsFromTheBooksNameAndFolder)
{
    Source.PageCount = 10;
    Source.FilePath = FDir.filePath(QStringLiteral("三国.演义.txt"));
    auto dialog = ShowDialog();
    EXPECT_EQ(dialog->windowTitle(), u"另存为图片"_qs);
    const QStringList rows = Rows(dialog.get(), "RzListBox1");
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows.front(), u"第01页"_qs);
    EXPECT_EQ(rows.back(), u"第10页"_qs);
    EXPECT_TRUE(Rows(dialog.get(), "RzListBox2").isEmpty());
    EXPECT_EQ(Find<QLineEdit>(dialog.get(), "RzEdit1")->text(), u"三国"_qs);
    // The folder field starts at the book's own folder with a trailing separator, shown in native
    // form.
    EXPECT_EQ(QDir::fromNativeSeparators(Find<QLineEdit>(dialog.get(), "RzButtonEdit1")->text()), FDir.path() + u'/');
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "RzComboBox1")->currentText(), u"JPEG"_qs);
    // JPEG is preselected among four types.
    EXPECT_EQ(Find<QComboBox>(dialog.get(), "RzComboBox1")->count(), 4);
    // The progress panel stays hidden until a save starts.
    EXPECT_FALSE(Find<QFrame>(dialog.get(), "RzPanel1")->isVisible());

    Source.PageCount = 1;
    // A new dialog picks up the changed PageCount; a one-page book gets an unpadded caption.
    EXPECT_EQ(Rows(ShowDialog().get(), "RzListBox1"), QStringList { u"第1页"_qs });
}

TEST_F(SavePic, BookOf36000PagesListsAndMovesEveryCaption)
{
    Source.PageCount = 36000;
    auto dialog = ShowDialog();
    QStringList rows = Rows(dialog.get(), "RzListBox1");
    // 36000 pages need five digits, so the first caption carries four leading zeros.
    ASSERT_EQ(rows.size(), 36000);
    EXPECT_EQ(rows[0], u"第00001页"_qs);
    EXPECT_EQ(rows[35999], u"第36000页"_qs);
    // Moving every page at once must empty the left list and keep the last caption last.
    Click(dialog.get(), "BtnAddAll");
    EXPECT_TRUE(Rows(dialog.get(), "RzListBox1").isEmpty());
    rows = Rows(dialog.get(), "RzListBox2");
    ASSERT_EQ(rows.size(), 36000);
    EXPECT_EQ(rows[35999], u"第36000页"_qs);
}

TEST_F(SavePic, MovesBackAndForthKeepPageOrder)
{
    Source.PageCount = 10;
    auto dialog = ShowDialog();
    // Rows 7 and 2 are pages 8 and 3; the right list orders them by page, not by the order they
    // were selected.
    Select(dialog.get(), "RzListBox1", { 7, 2 });
    Click(dialog.get(), "BtnAdd");
    EXPECT_EQ(Rows(dialog.get(), "RzListBox2"), (QStringList { u"第03页"_qs, u"第08页"_qs }));
    // The left list has lost pages 3 and 8, so row 7 is now page 10.
    Select(dialog.get(), "RzListBox1", { 0, 7 }); // 第01页 and 第10页
    Click(dialog.get(), "BtnAdd");
    EXPECT_EQ(
        Rows(dialog.get(), "RzListBox2"), (QStringList { u"第01页"_qs, u"第03页"_qs, u"第08页"_qs, u"第10页"_qs }));
    Select(dialog.get(), "RzListBox2", { 1, 3 }); // 第03页 and 第10页 go back
    Click(dialog.get(), "BtnDel");
    EXPECT_EQ(Rows(dialog.get(), "RzListBox2"), (QStringList { u"第01页"_qs, u"第08页"_qs }));
    EXPECT_EQ(Rows(dialog.get(), "RzListBox1"),
        (QStringList { u"第02页"_qs, u"第03页"_qs, u"第04页"_qs, u"第05页"_qs, u"第06页"_qs, u"第07页"_qs, u"第09页"_qs,
            u"第10页"_qs }));
    Click(dialog.get(), "BtnAddAll");
    EXPECT_EQ(Rows(dialog.get(), "RzListBox2").size(), 10);
    EXPECT_EQ(Rows(dialog.get(), "RzListBox2")[9], u"第10页"_qs);
    Select(dialog.get(), "RzListBox2", { 4 });
    // Removing one page and then all of them puts all ten back in page order, with the page
    // removed first at row 4 again.
    Click(dialog.get(), "BtnDel");
    Click(dialog.get(), "BtnDelAll");
    EXPECT_EQ(Rows(dialog.get(), "RzListBox1").size(), 10);
    EXPECT_EQ(Rows(dialog.get(), "RzListBox1")[4], u"第05页"_qs);
    EXPECT_TRUE(Rows(dialog.get(), "RzListBox2").isEmpty());
}

TEST_F(SavePic, RefusesToStartUntilPagesFolderAndPrefixAreFit)
{
    // Two pages are set up, but no case gets as far as writing one.
    Open(2);
    const QString missing = FDir.filePath(QStringLiteral("gone"));
    const struct {
        const char* Name;
        bool ChoosePages;
        QString Folder;
        QString Prefix;
        QString Message;
    } cases[] = {
        { "no page chosen", false, FDir.path(), u"a"_qs, u"请添加需要保存的页面"_qs },
        { "folder missing", true, missing, u"a"_qs, u"保存路径不存在"_qs },
        { "folder empty", true, QString(), u"a"_qs, u"保存路径不存在"_qs },
        { "question mark in prefix", true, FDir.path(), u"a?b"_qs, u"文件名前缀中有不合法字符"_qs },
        { "slash in prefix", true, FDir.path(), u"a/b"_qs, u"文件名前缀中有不合法字符"_qs },
    };
    for (const auto& c : cases) {
        Log.Notices.clear();
        auto dialog = ShowDialog();
        // Only the case without pages leaves the right list empty; the others move every page so
        // that only the folder or the prefix is at fault.
        if (c.ChoosePages)
            Click(dialog.get(), "BtnAddAll");
        Save(dialog.get(), c.Folder, c.Prefix, u"PNG"_qs);
        // Each case gives exactly one notice, and the dialog stays open with nothing written.
        EXPECT_EQ(Log.Notices, QStringList { c.Message }) << c.Name;
        EXPECT_TRUE(dialog->isVisible()) << c.Name;
        EXPECT_EQ(Written(FDir.path()), QStringList()) << c.Name;
    }
}

TEST_F(SavePic, EmptyPrefixAndEitherFormOfTheFolderGiveTheSameFiles)
{
    Open(10);
    const QString out = FDir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    // The same two pages are saved with and without a trailing separator. Both runs must give the
    // same names, and the second run overwrites the first run's files.
    for (const QString& folder : { out, out + u'/' }) {
        auto dialog = ShowDialog();
        Select(dialog.get(), "RzListBox1", { 0, 9 });
        Click(dialog.get(), "BtnAdd");
        Save(dialog.get(), folder, QString(), u"PNG"_qs);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        // An empty prefix gives names that start with the underscore.
        EXPECT_EQ(Written(out), (QStringList { u"_第01页.png"_qs, u"_第10页.png"_qs })) << folder.toStdString();
    }
    EXPECT_TRUE(Log.Errors.isEmpty());
}

TEST_F(SavePic, FinishedSaveSaysHowManyPicturesWentWhere)
{
    Open(3);
    const QString out = FDir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    // The notice gives the count and the folder in native separators, with no trailing separator
    // even when the folder was typed with one.
    const QString said = u"已保存 %1 张图片到：\r\n"_qs + QDir::toNativeSeparators(out);
    const struct {
        QString Folder;
        int Row; // -1: all pages
        QString Notice;
    } cases[] = {
        { out, -1, said.arg(3) },
        { out + u'/', 1, said.arg(1) },
    };
    for (const auto& c : cases) {
        Log.Notices.clear();
        auto dialog = ShowDialog();
        if (c.Row < 0) {
            Click(dialog.get(), "BtnAddAll");
        } else {
            Select(dialog.get(), "RzListBox1", { c.Row });
            Click(dialog.get(), "BtnAdd");
        }
        Save(dialog.get(), c.Folder, u"p"_qs, u"PNG"_qs);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(Log.Notices, QStringList { c.Notice }) << c.Folder.toStdString();
    }
}

namespace
{

struct TFormatCase {
    const char* Type;
    const char* Extension;
    QByteArray ReaderFormat; // empty: read with giflib
    // Exact formats must decode equal to the rendering; the others are only held to MaxMeanError.
    bool Exact;
    // The average allowed difference per channel, on the 0 to 255 scale of each byte.
    double MaxMeanError;
};

void PrintTo(const TFormatCase& c, std::ostream* os)
{
    *os << c.Type;
}

class SavePicFormat : public SavePic, public testing::WithParamInterface<TFormatCase>
{
};

} // namespace

// Each picture decodes back to the page as the reading area draws it: PNG and
// BMP exactly, JPEG and GIF within what their compression loses.
TEST_P(SavePicFormat, WritesAPictureThatDecodesBackToTheRendering)
{
    const TFormatCase& c = GetParam();
    Open(3);
    // Page 2 is bookmarked so the saved picture is compared with a rendering of the bookmarked
    // page.
    FPages.SetBookmarked(1, true);
    // The caption has one digit because the book has three pages.
    const QString expectedName = u"三国_第2页"_qs + QLatin1String(c.Extension);
    // An older file of the same name is replaced.
    QFile old(FDir.filePath(expectedName));
    // A file already there under that name must be replaced by the saved picture.
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a picture");
    old.close();

    auto dialog = ShowDialog();
    Select(dialog.get(), "RzListBox1", { 1 });
    Click(dialog.get(), "BtnAdd");
    Save(dialog.get(), FDir.path(), u"三国"_qs, QLatin1String(c.Type));
    ASSERT_EQ(dialog->result(), QDialog::Accepted);

    const QString path = FDir.filePath(expectedName);
    const QImage rendering = Picture(FPages, 1);
    // The picture is five pixels narrower and five pixels shorter than the page's width and
    // height.
    ASSERT_EQ(rendering.size(), QSize(FPages[1].Width - 5, FPages[1].Height - 5));
    QImage decoded;
    if (c.ReaderFormat.isEmpty()) {
        int paletteSize = 0;
        // GIF is read with giflib, and its palette must have between 1 and 256 entries.
        decoded = ReadGif(path, &paletteSize);
        EXPECT_GT(paletteSize, 0);
        EXPECT_LE(paletteSize, 256);
    } else {
        QImageReader reader(path);
        // Checks that the file content really is the named format.
        EXPECT_EQ(reader.format(), c.ReaderFormat);
        decoded = reader.read();
    }
    ASSERT_FALSE(decoded.isNull()) << path.toStdString();
    EXPECT_EQ(decoded.size(), rendering.size());
    if (c.Exact)
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB888), rendering);
    // Even the exact formats go through this bound, since it is checked for every case.
    EXPECT_LT(MeanError(decoded, rendering), c.MaxMeanError);
}

// JPEG may differ by a mean of up to 6 and GIF by up to 1; PNG and BMP must match exactly. Each
// instance is named after its type.
INSTANTIATE_TEST_SUITE_P(SavePic, SavePicFormat,
    testing::Values(TFormatCase { "JPEG", ".jpg", "jpeg", false, 6.0 }, TFormatCase { "GIF", ".gif", {}, false, 1.0 },
        TFormatCase { "PNG", ".png", "png", true, 0.001 }, TFormatCase { "BMP", ".bmp", "bmp", true, 0.001 }),
    [](const testing::TestParamInfo<TFormatCase>& info) { return std::string(info.param.Type); });

TEST_F(SavePic, BmpIsAnUncompressed24BitBitmap)
{
    Open(1);
    const QString path = FDir.filePath(QStringLiteral("page.bmp"));
    ASSERT_TRUE(WritePicture(Picture(FPages, 0), path, TPicType::Bmp).Ok());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 54 bytes cover the 14-byte BMP file header and the 40-byte info header that follows it.
    const QByteArray header = file.read(54);
    ASSERT_EQ(header.left(2), "BM");
    // Reads a little-endian 16-bit field. Offset 28 holds bits per pixel, and offset 30 is the low
    // half of the compression field.
    const auto word = [&](int at) { return uchar(header[at]) | uchar(header[at + 1]) << 8; };
    EXPECT_EQ(word(28), 24) << "bits per pixel";
    EXPECT_EQ(word(30), 0) << "BI_RGB, no compression";
}

TEST_F(SavePic, BookmarkedPagePictureHasNoMark)
{
    Open(1);
    FPages.SetBookmarked(0, true);
    // The area where the 48 by 48 mark sits at 12,12. The on-screen drawing has pure red at 20,20
    // inside it.
    const QRect markArea(12, 12, 48, 48);
    QImage screen(FPages[0].Width, FPages[0].Height, QImage::Format_RGB32);
    DrawPage(screen, FPages[0], 0, Fonts, Msg, true, true, true, AAFont);
    ASSERT_EQ(screen.pixel(20, 20), qRgb(255, 0, 0)) << "the reading area does show the mark";
    const QImage picture = Picture(FPages, 0);
    // No pixel of that area may be the mark's red in the saved picture.
    for (int y = markArea.top(); y <= markArea.bottom(); ++y)
        for (int x = markArea.left(); x <= markArea.right(); ++x)
            ASSERT_NE(picture.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
}

// The conversion follows painting: a page shown since the command is saved
// converted, a page not shown since is saved in its earlier script.
TEST_F(SavePic, PageNotPaintedSinceAConversionIsSavedInItsOldScript)
{
    Open(2);
    TTextFile simplifiedText;
    // The expected first page is the same text converted to simplified form by a GBK round trip
    // and laid out again.
    const TPages simplified = Build(2, FromGbk(ToSimplified(ToGbk(LineText))), simplifiedText);
    // Rendered before the mode changes, so this is the page in its old script.
    const QImage secondBefore = Picture(FPages, 1);
    SetConvertMode(FPages, ConvertToSimplified);
    // Only page 0 applies the conversion, as if only it had been painted since.
    ApplyPageConversion(FPages[0]); // the page the reading area painted

    auto dialog = ShowDialog();
    Click(dialog.get(), "BtnAddAll");
    Save(dialog.get(), FDir.path(), u"b"_qs, u"PNG"_qs);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const QImage first(FDir.filePath(u"b_第1页.png"_qs));
    const QImage second(FDir.filePath(u"b_第2页.png"_qs));
    EXPECT_EQ(first.convertToFormat(QImage::Format_RGB888), Picture(simplified, 0));
    EXPECT_EQ(second.convertToFormat(QImage::Format_RGB888), secondBefore);
    // Confirms the check above means something: the second page would look different if it had
    // been converted.
    EXPECT_NE(Picture(simplified, 1), secondBefore);
}

TEST_F(SavePic, WhileSavingThePanelShowsTheButtonsRestAndTheDialogStaysResponsive)
{
    Open(3);
    struct TSeen {
        bool PanelShown, OkEnabled, CancelEnabled;
        int Progress;
    };
    std::vector<TSeen> seen;
    int eventsBetweenPages = 0;
    TFrmSavePic* dialog = nullptr;
    // Runs inside the save loop once per page. It records the dialog's state and tries to close
    // the dialog the way a user might mid-save.
    Source.RenderPage = [&](int i) {
        seen.push_back({ Find<QFrame>(dialog, "RzPanel1")->isVisible(), Find<QPushButton>(dialog, "BtnOk")->isEnabled(),
            Find<QPushButton>(dialog, "BtnCancel")->isEnabled(),
            Find<QProgressBar>(dialog, "RzProgressBar1")->value() });
        // Counts only if the event loop turns before the next page.
        QTimer::singleShot(0, [&] { ++eventsBetweenPages; });
        // Closing is refused in mid-loop.
        dialog->reject();
        // Escape is pressed as well as reject being called; neither may end the save, which still
        // finishes Accepted.
        QTest::keyClick(dialog, Qt::Key_Escape);
        return Picture(FPages, i);
    };
    const auto owner = ShowDialog();
    // Set only after construction; the renderer lambda, built earlier, captures this pointer by
    // reference.
    dialog = owner.get();
    Click(dialog, "BtnAddAll");
    Save(dialog, FDir.path(), u"p"_qs, u"BMP"_qs);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(seen.size(), 3u);
    for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_TRUE(seen[k].PanelShown) << k;
        EXPECT_FALSE(seen[k].OkEnabled) << k;
        EXPECT_FALSE(seen[k].CancelEnabled) << k;
        // Progress already counts the page being rendered, so it reads 1, 2, 3.
        EXPECT_EQ(seen[k].Progress, int(k) + 1) << k;
    }
    // At least two zero-time timers fired, so the event loop turned between pages.
    EXPECT_GE(eventsBetweenPages, 2);
    EXPECT_EQ(Written(FDir.path()).size(), 3);
}

TEST_F(SavePic, CancelClosesWithoutWriting)
{
    Open(2);
    auto dialog = ShowDialog();
    Click(dialog.get(), "BtnAddAll");
    Click(dialog.get(), "BtnCancel");
    // Cancel with pages chosen closes the dialog as Rejected and writes nothing.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Written(FDir.path()), QStringList());
}

TEST_F(SavePic, FolderButtonAsksThePrompterAndKeepsTheFolderWhenCancelled)
{
    Open(1);
    const QString chosen = FDir.filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    // Three answers, given in order: a folder that exists, an empty string for a cancelled pick,
    // and a folder that does not exist.
    std::deque<QString> answers { chosen, QString(), FDir.filePath(QStringLiteral("nowhere")) };
    Prompter.FolderAnswers = &answers;
    auto dialog = ShowDialog();
    auto* edit = Find<QLineEdit>(dialog.get(), "RzButtonEdit1");
    // The folder button is an action on the line edit, found by its own object name.
    auto* button = dialog->findChild<QAction*>(QStringLiteral("RzButtonEdit1Button"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    EXPECT_EQ(QDir::fromNativeSeparators(edit->text()), chosen);
    button->trigger(); // cancelled
    EXPECT_EQ(QDir::fromNativeSeparators(edit->text()), chosen);
    button->trigger(); // a folder that does not exist
    EXPECT_EQ(QDir::fromNativeSeparators(edit->text()), chosen);
    ASSERT_EQ(Log.Picks.size(), 3u);
    // The first pick starts at the current folder with its trailing separator; the second starts
    // at the folder chosen before.
    EXPECT_EQ(QDir::fromNativeSeparators(Log.Picks[0].Folder), FDir.path() + u'/');
    EXPECT_EQ(QDir::fromNativeSeparators(Log.Picks[1].Folder), chosen);
    EXPECT_TRUE(Log.Picks[0].Title.isEmpty());

    edit->setText(FDir.filePath(QStringLiteral("gone")));
    answers.push_back(QString());
    button->trigger();
    // When the typed folder does not exist, the prompt opens with no folder preselected.
    EXPECT_TRUE(Log.Picks.back().Folder.isEmpty()) << "a folder that does not exist is not preselected";
}

// A write that fails (here: a folder that is a regular file, what a folder
// removed after the check or a locked file gives) stops the loop at that page,
// names the file and the reason, keeps what was written and lets the user
// correct and try again.
TEST_F(SavePic, WriteErrorStopsAtThatPageAndKeepsTheFilesWritten)
{
    Open(5);
    const QString blocker = FDir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString out = FDir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));

    auto dialog = ShowDialog();
    int calls = 0;
    // The replacement writer sends page 3 under a regular file, so that write fails while pages 1
    // and 2 succeed.
    dialog->SetWriter([&](const QImage& image, const QString& path, TPicType type) {
        ++calls;
        if (path.endsWith(u"第3页.png"))
            return WritePicture(image, blocker + u"/x.png"_qs, type);
        return WritePicture(image, path, type);
    });
    Click(dialog.get(), "BtnAddAll");
    Save(dialog.get(), out, u"p"_qs, u"PNG"_qs);

    // Three calls: the loop stops at the failing page and never tries pages 4 and 5.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Written(out), (QStringList { u"p_第1页.png"_qs, u"p_第2页.png"_qs }));
    ASSERT_EQ(Log.Errors.size(), 1);
    EXPECT_TRUE(Log.Errors[0].contains(QDir::toNativeSeparators(out + u"/p_第3页.png"_qs)))
        << Log.Errors[0].toStdString();
    // The error must be longer than the path plus a few characters, so it carries a reason as well
    // as the name.
    EXPECT_GT(Log.Errors[0].size(), QDir::toNativeSeparators(out + u"/p_第3页.png"_qs).size() + 4) << "with a reason";
    EXPECT_TRUE(Log.Notices.isEmpty()) << "a stopped save never says it finished";
    EXPECT_TRUE(dialog->isVisible());
    // After the failure the panel hides and both buttons are enabled again, ready for another try.
    EXPECT_FALSE(Find<QFrame>(dialog.get(), "RzPanel1")->isVisible());
    EXPECT_TRUE(Find<QPushButton>(dialog.get(), "BtnOk")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(dialog.get(), "BtnCancel")->isEnabled());

    // Once the cause is gone, the same dialog saves all pages.
    dialog->SetWriter(WritePicture);
    Save(dialog.get(), out, u"p"_qs, u"PNG"_qs);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Written(out).size(), 5);
}

TEST(PictureWriter, WriteUnderARegularFileReportsWhyAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QImage image(20, 10, QImage::Format_RGB888);
    image.fill(Qt::white);
    for (TPicType type : { TPicType::Jpeg, TPicType::Gif, TPicType::Png, TPicType::Bmp }) {
        // Each format's writer must fail under a regular file and give a non-empty reason.
        const TWriteResult result = WritePicture(image, blocker + u"/x"_qs + PicTypeExtension(type), type);
        EXPECT_FALSE(result.Ok()) << PicTypeName(type).toStdString();
        EXPECT_FALSE(result.Error.isEmpty());
    }
    // Only the blocker remains in the folder: no partial file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { u"blocker"_qs });
}
