/*
 * Edits a TSettings through a fixed-size tabbed dialog. Fill copies the settings into the controls
 * while FFilling holds back error messages. The picture list comes from the program folder's
 * PagePic folder, and choosing a picture draws a tiled preview. The colour swatches are plain
 * frames whose left clicks, caught by the event filter, open a colour picker into FPageColor or
 * FViewerColor. OK first checks whether either history box had a number held at a bound. Only then
 * does it write every control back into the settings, turn the background picture off when it
 * cannot be loaded, apply the sync tab and accept.
 */
#include "dialogs/UnitOptions.h"

#include "app/view/PagePublicMsg.h"
#include "app/view/Paper.h"
#include "common/AppPaths.h"
#include "dialogs/Prompter.h"
#include "dialogs/SpeechTab.h"
#include "dialogs/SyncTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace
{

// Looked up under the program folder both for the list and for each picture's path.
const QString PictureFolder = QStringLiteral("PagePic");

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption, int y)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(20, y, 290, 18);
    return box;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QFrame* MakeSwatch(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* swatch = new QFrame(parent);
    swatch->setObjectName(QLatin1String(name));
    swatch->setGeometry(geometry);
    swatch->setFrameShape(QFrame::Panel);
    swatch->setFrameShadow(QFrame::Sunken);
    // Auto-fill makes the palette's Window colour, set by PaintSwatch, the visible swatch colour.
    // The frame has no click signal, so clicks reach the dialog through its event filter.
    swatch->setAutoFillBackground(true);
    swatch->setCursor(Qt::PointingHandCursor);
    return swatch;
}

void PaintSwatch(QFrame* swatch, const QColor& color)
{
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, color);
    swatch->setPalette(palette);
}

// A number typed outside the range is held at the nearer bound instead of
// being thrown away when the box loses focus. The box remembers that it held
// one, so OK can show the corrected number before it is saved.
class THeldSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

    // Called by the spin box when its text is not acceptable as it stands, such as on losing
    // focus. With a minimum of 5, a typed 2 is clamped to 5 and FHeld is set. Text that is not a
    // number is returned unchanged.
    void fixup(QString& input) const override
    {
        bool ok = false;
        const int typed = input.trimmed().toInt(&ok);
        if (!ok)
            return;
        const int held = std::clamp(typed, minimum(), maximum());
        // Or-ed in so that a hold stays recorded through later fixups until TakeHeld clears it;
        // mutable because fixup is const.
        FHeld = FHeld || held != typed;
        input = QString::number(held);
    }

    // Whether a typed number was held at a bound since the last call.
    bool TakeHeld()
    {
        // The text still being typed is read first: a key that presses OK
        // leaves the focus, and the number, where they are.
        interpretText();
        return std::exchange(FHeld, false);
    }

private:
    mutable bool FHeld = false;
};

QSpinBox* MakeSpinEdit(QWidget* parent, const char* name, int y)
{
    auto* spin = new THeldSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    // The store keeps only this range: the box offers exactly what is kept.
    spin->setRange(HistoryCountRange.Min, HistoryCountRange.Max);
    spin->setGeometry(170, y, 60, 22);
    return spin;
}

bool TakeHeld(QSpinBox* spin)
{
    // The cast assumes a box built by MakeSpinEdit; both history boxes are.
    return static_cast<THeldSpinBox*>(spin)->TakeHeld();
}

// Hidden files are left out by QDir already; the system attribute is Windows' own.
bool IsSystemFile(const QString& path)
{
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()));
    // A path whose attributes cannot be read counts as not a system file and stays in the list.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_SYSTEM);
#else
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

TFrmOptions::TFrmOptions(TSettings& settings, TPrompter& prompter, const QString& appDir, QWidget* parent,
    TSyncKeyring* syncKeyring, TSpeaker* speaker)
    : QDialog(parent)
    , FSettings(settings)
    , FPrompter(prompter)
    , FAppDir(appDir)
{
    setObjectName(QStringLiteral("FrmOptions"));
    setWindowTitle(QStringLiteral("设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(352, 266);

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setGeometry(8, 8, 336, 214);
    // The pages are created without a parent; addTab makes the tab widget their parent.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    RzPageControl1->addTab(TabSheet1, QStringLiteral("常规"));
    RzPageControl1->addTab(TabSheet2, QStringLiteral("纸张"));
    RzPageControl1->addTab(TabSheet3, QStringLiteral("阅读器"));
    RzPageControl1->addTab(TabSheet4, QStringLiteral("历史记录"));
    FSyncTab = new TSyncTab(StateDir() + QLatin1String(SettingsFileName), syncKeyring);
    RzPageControl1->addTab(FSyncTab, QStringLiteral("同步"));
    TabSheetSpeech = new TSpeechTab(speaker);
    RzPageControl1->addTab(TabSheetSpeech, QStringLiteral("朗读"));

    RzCheckBox2 = MakeCheckBox(TabSheet1, "RzCheckBox2", QStringLiteral("打开文件时自动定位到上次阅读点"), 20);
    RzCheckBox3 = MakeCheckBox(TabSheet1, "RzCheckBox3", QStringLiteral("滚屏到底部时自动打开文件列表中下一文件"), 46);
    RzCheckBox4 = MakeCheckBox(TabSheet1, "RzCheckBox4", QStringLiteral("使用平滑字体"), 72);
    RzCheckBox7 = MakeCheckBox(TabSheet1, "RzCheckBox7", QStringLiteral("在页面中显示书签"), 98);
    CheckBoxReopenLast = MakeCheckBox(TabSheet1, "CheckBoxReopenLast", QStringLiteral("启动时打开上次阅读的文件"), 124);

    Label1 = MakeLabel(TabSheet2, "Label1", QStringLiteral("颜色"), QRect(20, 18, 36, 16));
    RzPanel1 = MakeSwatch(TabSheet2, "RzPanel1", QRect(60, 14, 60, 22));
    RzCheckBox1 = MakeCheckBox(TabSheet2, "RzCheckBox1", QStringLiteral("使用背景图片"), 46);
    RzComboBox1 = new QComboBox(TabSheet2);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setGeometry(20, 70, 219, 22);
    // Enabled only while the picture check box is ticked, through RzCheckBox1Click.
    RzComboBox1->setEnabled(false);
    RzPanel2 = new QFrame(TabSheet2);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    RzPanel2->setGeometry(20, 100, 219, 69);
    RzPanel2->setFrameShape(QFrame::Panel);
    RzPanel2->setFrameShadow(QFrame::Sunken);
    RzPanel2->setLineWidth(2);
    Image1 = new QLabel(RzPanel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(2, 2, 215, 65);

    Label2 = MakeLabel(TabSheet3, "Label2", QStringLiteral("背景颜色"), QRect(20, 18, 60, 16));
    RzPanel3 = MakeSwatch(TabSheet3, "RzPanel3", QRect(84, 14, 60, 22));

    Label3 = MakeLabel(TabSheet4, "Label3", QStringLiteral("文件-历史记录数量"), QRect(20, 20, 145, 16));
    RzSpinEdit1 = MakeSpinEdit(TabSheet4, "RzSpinEdit1", 17);
    Label4 = MakeLabel(TabSheet4, "Label4", QStringLiteral("文件夹-历史记录数量"), QRect(20, 50, 145, 16));
    RzSpinEdit2 = MakeSpinEdit(TabSheet4, "RzSpinEdit2", 47);
    RzCheckBox5 = MakeCheckBox(TabSheet4, "RzCheckBox5", QStringLiteral("退出时清空文件历史记录"), 86);
    RzCheckBox6 = MakeCheckBox(TabSheet4, "RzCheckBox6", QStringLiteral("退出时清空文件夹历史记录"), 112);

    RzButton1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    RzButton1->setObjectName(QStringLiteral("RzButton1"));
    RzButton1->setGeometry(188, 232, 75, 25);
    RzButton1->setAutoDefault(false);
    RzButton2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    RzButton2->setObjectName(QStringLiteral("RzButton2"));
    RzButton2->setGeometry(269, 232, 75, 25);
    RzButton2->setAutoDefault(false);

    connect(RzCheckBox1, &QCheckBox::toggled, this, &TFrmOptions::RzCheckBox1Click);
    connect(RzComboBox1, &QComboBox::currentIndexChanged, this, &TFrmOptions::RzComboBox1Change);
    // The swatches report clicks through eventFilter, which turns a left-button release into a
    // colour pick.
    RzPanel1->installEventFilter(this);
    RzPanel3->installEventFilter(this);
    connect(RzButton1, &QPushButton::clicked, this, &TFrmOptions::RzButton1Click);
    connect(RzButton2, &QPushButton::clicked, this, &QDialog::reject);

    // The constructor leaves the controls empty. Fill must be called before the dialog is shown,
    // as ShowOptionsDialog does.
    FormCreate();
}

void TFrmOptions::FormCreate()
{
    setFont(QFont(QStringLiteral("宋体"), 9));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmOptions::Fill()
{
    // Filling replays the handlers, but the user is not yet looking: no messages.
    FFilling = true;
    FSyncTab->Fill();
    RzSpinEdit1->setValue(FSettings.HisFileCount);
    RzSpinEdit2->setValue(FSettings.HisFolderCount);
    RzCheckBox5->setChecked(FSettings.ClearFileHis);
    RzCheckBox6->setChecked(FSettings.ClearFolderHis);
    RzCheckBox2->setChecked(FSettings.AutoLocation);
    RzCheckBox3->setChecked(FSettings.AutoOpenNext);
    RzCheckBox4->setChecked(FSettings.SmoothFont);
    RzCheckBox7->setChecked(FSettings.ShowMarkInPage);
    CheckBoxReopenLast->setChecked(FSettings.ReopenLastBook);
    TabSheetSpeech->Fill(FSettings);
    FillPictureList(QDir(FAppDir).filePath(PictureFolder));
    FViewerColor = QColor(RgbFromColorRef(FSettings.ViewerColor));
    PaintSwatch(RzPanel3, FViewerColor);
    FPageColor = QColor(RgbFromColorRef(FSettings.PageColor));
    PaintSwatch(RzPanel1, FPageColor);
    // Ticking runs RzCheckBox1Click, which enables the list and clears the preview because nothing
    // is chosen yet; the loop below then picks the stored name.
    RzCheckBox1->setChecked(FSettings.UseBg);
    for (int i = 0; i < RzComboBox1->count(); ++i) {
        // The first name equal to BgFile, ignoring case, is chosen. When none matches, the list
        // stays without a choice, and OK then stores an empty BgFile.
        if (RzComboBox1->itemText(i).compare(FSettings.BgFile, Qt::CaseInsensitive) == 0) {
            // Shows the picture in the preview even while the list is disabled.
            RzComboBox1->setCurrentIndex(i);
            break;
        }
    }
    FFilling = false;
}

void TFrmOptions::FillPictureList(const QString& folder)
{
    // Clearing and adding items would otherwise run RzComboBox1Change for each one. The blocker
    // lasts to the end of the method, so the final reset is silent too.
    const QSignalBlocker blocker(RzComboBox1);
    RzComboBox1->clear();
    const QDir dir(folder);
    // Only files matching *.bmp are listed. QDir::Files leaves out folders, and without
    // QDir::Hidden hidden files are left out too.
    const QStringList names
        = dir.entryList({ QStringLiteral("*.bmp") }, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Adding to an empty list selects the first item, which the reset after the loop undoes.
    for (const QString& name : names) {
        if (!IsSystemFile(dir.filePath(name)))
            RzComboBox1->addItem(name);
    }
    // A list of names starts with none chosen.
    RzComboBox1->setCurrentIndex(-1);
}

bool TFrmOptions::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on a swatch is consumed; every other event on the swatches passes
    // on to QDialog.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == RzPanel1) {
            RzPanel1Click();
            return true;
        }
        if (watched == RzPanel3) {
            RzPanel3Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmOptions::RzCheckBox1Click()
{
    // Unticking clears the preview but keeps the chosen name, so ticking again shows it.
    RzComboBox1->setEnabled(RzCheckBox1->isChecked());
    if (RzCheckBox1->isChecked())
        RzComboBox1Change();
    else
        Image1->clear();
}

QString TFrmOptions::PicturePath(const QString& fileName) const
{
    // With an empty name the path names the folder, not a file.
    return QDir(FAppDir).filePath(PictureFolder + QLatin1Char('/') + fileName);
}

void TFrmOptions::RzComboBox1Change()
{
    const QString name = RzComboBox1->currentIndex() < 0 ? QString() : RzComboBox1->currentText();
    const QString path = PicturePath(name);
    // A missing file clears the preview without a message; only a file that exists but does not
    // decode is reported.
    if (name.isEmpty() || !QFileInfo(path).isFile()) {
        Image1->clear();
        return;
    }
    const QImage picture = QImageReader(path).read();
    if (picture.isNull()) {
        Image1->clear();
        // While Fill replays the selection no error is shown. OK reports it if the picture is
        // still chosen with the box ticked and LoadBgPicture fails on it.
        if (!FFilling)
            ReportUnreadablePicture(name);
        return;
    }
    QPixmap preview(Image1->size());
    QPainter painter(&preview);
    // A textured brush tiles the picture over the whole preview, so a small picture repeats and a
    // large one shows its top-left part.
    painter.fillRect(preview.rect(), QBrush(picture));
    painter.end();
    Image1->setPixmap(preview);
}

void TFrmOptions::ReportUnreadablePicture(const QString& fileName)
{
    // Remembered so that OK does not report the same picture a second time.
    FReportedPicture = fileName;
    FPrompter.Error(this,
        QStringLiteral("无法读取背景图片，它已损坏或不是图片文件：\r\n")
            + QDir::toNativeSeparators(PicturePath(fileName)));
}

void TFrmOptions::PickSwatchColor(QFrame* swatch, QColor& color)
{
    const std::optional<QColor> picked = FPrompter.PickColor(this, color);
    // A cancelled or invalid pick leaves both the colour and the swatch as they were.
    if (!picked || !picked->isValid())
        return;
    color = *picked;
    PaintSwatch(swatch, color);
}

void TFrmOptions::RzPanel1Click()
{
    PickSwatchColor(RzPanel1, FPageColor);
}

void TFrmOptions::RzPanel3Click()
{
    PickSwatchColor(RzPanel3, FViewerColor);
}

void TFrmOptions::RzButton1Click()
{
    // A number outside the range was corrected: the user sees the corrected
    // number before anything is saved, and OK again saves it.
    const bool held1 = TakeHeld(RzSpinEdit1);
    const bool held2 = TakeHeld(RzSpinEdit2);
    if (held1 || held2) {
        QSpinBox* shown = held1 ? RzSpinEdit1 : RzSpinEdit2;
        RzPageControl1->setCurrentWidget(TabSheet4);
        shown->setFocus(Qt::OtherFocusReason);
        shown->selectAll();
        return;
    }

    TSettings& s = FSettings;
    s.HisFileCount = RzSpinEdit1->value();
    s.HisFolderCount = RzSpinEdit2->value();
    s.ClearFileHis = RzCheckBox5->isChecked();
    s.ClearFolderHis = RzCheckBox6->isChecked();
    s.AutoLocation = RzCheckBox2->isChecked();
    s.AutoOpenNext = RzCheckBox3->isChecked();
    s.SmoothFont = RzCheckBox4->isChecked();
    s.ShowMarkInPage = RzCheckBox7->isChecked();
    s.ReopenLastBook = CheckBoxReopenLast->isChecked();
    TabSheetSpeech->Store(s);
    s.ViewerColor = ColorRefFromRgb(FViewerColor.rgb());
    s.PageColor = ColorRefFromRgb(FPageColor.rgb());
    s.UseBg = RzCheckBox1->isChecked();
    // No chosen picture is stored as an empty name.
    s.BgFile = RzComboBox1->currentIndex() < 0 ? QString() : RzComboBox1->currentText();
    if (s.UseBg) {
        // The paper must not claim a picture it cannot show.
        QImage picture;
        if (!LoadBgPicture(FAppDir, s.BgFile, picture)) {
            s.UseBg = false;
            // A missing file only turns UseBg off. An existing one that fails to load is reported
            // unless the user was already told about that name.
            if (QFileInfo(PicturePath(s.BgFile)).isFile() && FReportedPicture != s.BgFile)
                ReportUnreadablePicture(s.BgFile);
        }
    }
    if (const TSaveResult synced = FSyncTab->Apply(); !synced)
        FPrompter.Error(this, QStringLiteral("同步设置未能保存：") + synced.Error);
    accept();
}

bool ShowOptionsDialog(QWidget* parent, TSettings& settings, TPrompter& prompter, const QString& appDir,
    TSyncKeyring* syncKeyring, TSpeaker* speaker)
{
    TFrmOptions dialog(settings, prompter, appDir, parent, syncKeyring, speaker);
    // Fill runs before exec so the dialog opens showing the current settings.
    dialog.Fill();
    return dialog.exec() == QDialog::Accepted;
}
