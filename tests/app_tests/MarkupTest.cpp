// Text from outside (a banner list, a file name, a chapter title, a search)
// that holds markup is shown as the very characters it is: a guessed rich
// text would read /dev/zero without end, block on a FIFO or show a local picture.
#include "LocalHttpServer.h"
#include "app/Prompter.h"
#include "app/view/ChapterPanel.h"
#include "app/view/FindBar.h"
#include "common/Gbk.h"
#include "online/AdBanner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace
{

// A folder with a bright red picture: markup that loads it would show red.
class TLocalPicture
{
public:
    TLocalPicture()
    {
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        red.save(Path());
    }
    QString Path() const { return FDir.filePath(QStringLiteral("red.png")); }

private:
    QTemporaryDir FDir;
};

const TLocalPicture& LocalPicture()
{
    static const TLocalPicture picture;
    return picture;
}

struct TMarkupCase {
    const char* Name;
    QString Text;
};

void PrintTo(const TMarkupCase& c, std::ostream* out)
{
    *out << c.Name;
}

std::vector<TMarkupCase> MarkupCases()
{
    return {
        { "EndlessFile", QStringLiteral("free gift<img src=\"/dev/zero\">") },
        { "LocalPicture", QStringLiteral("<img src=\"%1\" width=40 height=40>").arg(LocalPicture().Path()) },
        { "Bold", QStringLiteral("<b>x</b>") },
        { "Link", QStringLiteral("<a href=\"file:///etc/passwd\">点这里</a>") },
        { "Document", QStringLiteral("<!DOCTYPE html><html><body><h1>大</h1></body></html>") },
    };
}

bool HasRed(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
}

// What a tool tip shows of tip: it guesses rich text the way Qt::mightBeRichText does.
QString ShownToolTip(const QString& tip)
{
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

// A label shows text plainly; only then is it safe to draw it.
void ExpectPlainLabel(QLabel* label, const QString& text, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
    EXPECT_FALSE(HasRed(label->grab().toImage()));
}

// Runs show (which opens a modal box) and reads the box it opened.
void ExpectPlainBox(const std::function<void()>& show, const QString& text, const char* what)
{
    SCOPED_TRACE(what);
    bool seen = false;
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        format = box->textFormat();
        shown = box->text();
        // Drawn only when plain: a rich box would hang on /dev/zero. The
        // error icon is red, so only the text is looked at.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (format == Qt::PlainText && label)
            EXPECT_FALSE(HasRed(label->grab().toImage()));
        box->done(0);
    });
    show();
    ASSERT_TRUE(seen);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
}

class MarkupIsShownAsText : public testing::TestWithParam<TMarkupCase>
{
};

} // namespace

TEST_P(MarkupIsShownAsText, BannerLabelsAndHints)
{
    const QString text = GetParam().Text;
    TLocalHttpServer server;
    const QString listPath = QStringLiteral("/AD/AD004.txt");
    const QByteArray gbk = ToGbk(text);
    server.Serve(listPath,
        "v1|3\r\n*\r\n1\r\n" + gbk + "\r\n" + gbk + "\r\nhttp://a.test/1\r\n*\r\n3\r\n" + gbk + "\r\n" + gbk
            + "\r\nhttp://a.test/3\r\n$\r\n");
    QWidget top;
    top.resize(700, 68);
    auto* panel = new QWidget(&top);
    panel->setGeometry(538, 20, 170, 48);
    auto* image = new QLabel(panel);
    auto* urlLabel = new QLabel(&top);
    auto* label = new QLabel(&top);
    top.show();
    QTemporaryDir root;
    TAdBanner banner(
        { panel, image, urlLabel, label }, server.Url(listPath), root.filePath(QStringLiteral("Sup")), nullptr,
        [](const QString&) { return true; }, [](const QString&) {}, nullptr);

    banner.TimerADShowTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.AdList().size() == 2; }, 5000));
    ExpectPlainLabel(urlLabel, text, "RzURLLabelAD");
    EXPECT_EQ(ShownToolTip(urlLabel->toolTip()), text);
    banner.TimerADTimer();
    ExpectPlainLabel(label, text, "LabelAD");
    EXPECT_EQ(ShownToolTip(label->toolTip()), text);
}

TEST_P(MarkupIsShownAsText, MessageBoxes)
{
    const QString text = QStringLiteral("文件不存在\r\n") + GetParam().Text;
    TQtPrompter prompter;
    ExpectPlainBox([&] { prompter.Notice(nullptr, text); }, text, "Notice");
    ExpectPlainBox([&] { prompter.Error(nullptr, text); }, text, "Error");
    ExpectPlainBox([&] { prompter.Question(nullptr, text); }, text, "Question");
}

TEST_P(MarkupIsShownAsText, ChapterTitles)
{
    const QString text = GetParam().Text;
    TChapterPanel panel;
    panel.resize(300, 200);
    panel.SetChapters(
        { { 0, 0 }, { 3, 30 } }, [&](int32_t line) { return line == 0 ? text : QStringLiteral("第二章"); });
    panel.show();
    const QModelIndex title = panel.Model()->index(0, 0);
    EXPECT_EQ(panel.Model()->data(title, Qt::DisplayRole).toString(), text);
    EXPECT_FALSE(HasRed(panel.View()->viewport()->grab().toImage()));
}

TEST_P(MarkupIsShownAsText, FindBar)
{
    const QString text = GetParam().Text;
    TFindBar bar;
    bar.resize(500, 30);
    bar.show();
    bar.OpenBar();
    auto* edit = bar.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    bar.SetCount(0, 0);
    EXPECT_EQ(bar.Query(), text);
    EXPECT_FALSE(HasRed(bar.grab().toImage()));
}

INSTANTIATE_TEST_SUITE_P(Markup, MarkupIsShownAsText, testing::ValuesIn(MarkupCases()),
    [](const testing::TestParamInfo<TMarkupCase>& info) { return std::string(info.param.Name); });
