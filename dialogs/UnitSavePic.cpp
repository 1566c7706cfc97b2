/*
 * Saves chosen pages of a document as picture files. Pages are moved between an all-pages list and
 * a to-save list. OK checks the input, copies the folder, prefix, type and page order into
 * members, and starts a zero-interval single-shot timer. Each timeout renders and writes one page,
 * then restarts the timer, so the event loop runs between pages and the progress panel repaints.
 * While FSaving is set the dialog cannot be rejected. The first failure stops the run and leaves
 * the dialog open; after the last page the count is reported and the dialog accepts.
 */
#include "dialogs/UnitSavePic.h"

#include "common/FolvaneFun.h"
#include "dialogs/PageCaptionList.h"
#include "dialogs/Prompter.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace
{

// Listed in the type box in this order, so the box's index picks the type here.
constexpr TPicType PicTypes[] = { TPicType::Jpeg, TPicType::Gif, TPicType::Png, TPicType::Bmp };

int DigitCount(int number)
{
    // The width zero-padding uses: 120 pages give 3, so every caption of that document has three
    // digits.
    return int(QString::number(number).size());
}

bool EndsWithSeparator(const QString& folder)
{
    // Both '/' and the native separator count, so a folder typed with backslashes on Windows gets
    // no second separator.
    return folder.endsWith(u'/') || folder.endsWith(QDir::separator());
}

QLabel* CreateLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QPushButton* CreateButton(
    QWidget* parent, const char* name, const QString& text, const QString& hint, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

QListView* CreatePageList(QWidget* parent, const char* name, TPageCaptionList* model, const QRect& geometry)
{
    auto* list = new QListView(parent);
    list->setObjectName(QLatin1String(name));
    list->setGeometry(geometry);
    list->setModel(model);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row has the same height, so the view never measures 36,000 rows.
    list->setUniformItemSizes(true);
    return list;
}

} // namespace

QString PadNumber(int number, int width)
{
    return ZeroPad(QString::number(number), width);
}

QString StripExtension(const QString& name)
{
    const qsizetype dot = name.indexOf(u'.');
    // Cuts at the first dot, so "a.b.txt" gives "a"; a name without a dot comes back whole.
    return dot < 0 ? name : name.left(dot);
}

QString PageCaption(int pageIndex, int pageCount)
{
    // pageIndex counts from zero: PageCaption(8, 120) puts page 9, padded to the 3 digits of 120,
    // between 第 and 页.
    return QStringLiteral("第") + PadNumber(pageIndex + 1, DigitCount(pageCount)) + QStringLiteral("页");
}

QString PictureFileName(const QString& folder, const QString& prefix, int pageIndex, int pageCount, TPicType type)
{
    QString name = folder;
    if (!EndsWithSeparator(name))
        name += u'/';
    // For folder "C:/out", prefix "book", index 8 of 120 and PNG, this is "C:/out/book_" followed
    // by that caption and PicTypeExtension's ending.
    return name + prefix + u'_' + PageCaption(pageIndex, pageCount) + PicTypeExtension(type);
}

// The dialog starts with the lists built and the folder and prefix filled from the source file.
// FWriter defaults to WritePicture, and every page of a run goes through it.
TFrmSavePic::TFrmSavePic(const TSavePicSource& source, TPrompter& prompter, QWidget* parent)
    : QDialog(parent)
    , FSource(source)
    , FPrompter(prompter)
    , FWriter(WritePicture)
{
    setObjectName(QStringLiteral("FrmSavePic"));
    setWindowTitle(QStringLiteral("另存为图片"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFixedSize(452, 316);

    FAllPages = new TPageCaptionList(source.PageCount, this);
    FChosenPages = new TPageCaptionList(source.PageCount, this);

    Label1 = CreateLabel(this, "Label1", QStringLiteral("所有页面"), { 12, 10, 170, 16 });
    RzListBox1 = CreatePageList(this, "RzListBox1", FAllPages, { 12, 28, 170, 188 });
    Label2 = CreateLabel(this, "Label2", QStringLiteral("需要保存的页面"), { 270, 10, 170, 16 });
    RzListBox2 = CreatePageList(this, "RzListBox2", FChosenPages, { 270, 28, 170, 188 });

    BtnAddAll = CreateButton(this, "BtnAddAll", QStringLiteral(">>"), QStringLiteral("添加全部"), { 196, 56, 60, 25 });
    BtnAdd = CreateButton(this, "BtnAdd", QStringLiteral(">"), QStringLiteral("添加已选择"), { 196, 90, 60, 25 });
    BtnDel = CreateButton(this, "BtnDel", QStringLiteral("<"), QStringLiteral("移除已选择"), { 196, 124, 60, 25 });
    BtnDelAll = CreateButton(this, "BtnDelAll", QStringLiteral("<<"), QStringLiteral("移除全部"), { 196, 158, 60, 25 });
    connect(BtnAddAll, &QPushButton::clicked, this, &TFrmSavePic::BtnAddAllClick);
    connect(BtnAdd, &QPushButton::clicked, this, &TFrmSavePic::BtnAddClick);
    connect(BtnDel, &QPushButton::clicked, this, &TFrmSavePic::BtnDelClick);
    connect(BtnDelAll, &QPushButton::clicked, this, &TFrmSavePic::BtnDelAllClick);

    Label3 = CreateLabel(this, "Label3", QStringLiteral("保存路径"), { 12, 231, 70, 16 });
    RzButtonEdit1 = new QLineEdit(this);
    RzButtonEdit1->setObjectName(QStringLiteral("RzButtonEdit1"));
    RzButtonEdit1->setGeometry(84, 228, 356, 22);
    QAction* folderButton
        = RzButtonEdit1->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    folderButton->setObjectName(QStringLiteral("RzButtonEdit1Button"));
    connect(folderButton, &QAction::triggered, this, &TFrmSavePic::RzButtonEdit1ButtonClick);

    Label4 = CreateLabel(this, "Label4", QStringLiteral("文件名前缀"), { 12, 259, 70, 16 });
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setGeometry(84, 256, 170, 22);
    Label5 = CreateLabel(this, "Label5", QStringLiteral("文件类型"), { 270, 259, 60, 16 });
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setGeometry(332, 256, 108, 22);
    for (TPicType type : PicTypes)
        RzComboBox1->addItem(PicTypeName(type));
    RzComboBox1->setCurrentIndex(0);

    BtnOk = CreateButton(this, "BtnOk", QStringLiteral("确定(&O)"), QString(), { 284, 286, 75, 25 });
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmSavePic::BtnOkClick);
    BtnCancel = CreateButton(this, "BtnCancel", QStringLiteral("取消(&C)"), QString(), { 365, 286, 75, 25 });
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmSavePic::reject);

    RzPanel1 = new QFrame(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setFrameShape(QFrame::Panel);
    RzPanel1->setFrameShadow(QFrame::Raised);
    // Auto-fill lets the progress panel hide the lists and buttons beneath it while saving.
    RzPanel1->setAutoFillBackground(true);
    RzPanel1->setGeometry(96, 118, 260, 72);
    Label6 = CreateLabel(RzPanel1, "Label6", QStringLiteral("正在保存，请稍候..."), { 16, 12, 228, 16 });
    RzProgressBar1 = new QProgressBar(RzPanel1);
    RzProgressBar1->setObjectName(QStringLiteral("RzProgressBar1"));
    RzProgressBar1->setGeometry(16, 36, 228, 18);
    RzProgressBar1->setTextVisible(false);
    RzPanel1->hide();

    FSaveTimer = new QTimer(this);
    FSaveTimer->setSingleShot(true);
    // A zero-interval timer runs SaveNextPicture once the event loop is idle, so the panel and
    // progress bar repaint between pages.
    FSaveTimer->setInterval(0);
    connect(FSaveTimer, &QTimer::timeout, this, &TFrmSavePic::SaveNextPicture);

    FormCreate();
    FillPages();
}

void TFrmSavePic::FormCreate()
{
    setFont(QFont(QStringLiteral("宋体"), 9));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmSavePic::FillPages()
{
    std::vector<int> pages(size_t(std::max(FSource.PageCount, 0)));
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i] = int(i);
    FAllPages->SetPages(std::move(pages));
    // Without a source file the prefix and folder stay blank, and CheckInput will ask for a
    // folder.
    if (FSource.FilePath.isEmpty())
        return;
    const QFileInfo file(FSource.FilePath);
    RzEdit1->setText(StripExtension(file.fileName()));
    // The folder is shown with native separators and a trailing one; BtnOkClick converts back and
    // adds '/' when missing.
    RzButtonEdit1->setText(QDir::toNativeSeparators(file.absolutePath() + u'/'));
}

void TFrmSavePic::MoveItems(QListView* source, QListView* dest, bool all)
{
    auto* from = static_cast<TPageCaptionList*>(source->model());
    auto* to = static_cast<TPageCaptionList*>(dest->model());
    std::vector<int> rows;
    // With all set, the selection is ignored and the empty row list is passed together with the
    // flag.
    if (!all)
        for (const QModelIndex& index : source->selectionModel()->selectedIndexes())
            rows.push_back(index.row());
    to->Merge(from->Take(rows, all));
}

void TFrmSavePic::BtnAddClick()
{
    MoveItems(RzListBox1, RzListBox2, false);
}

void TFrmSavePic::BtnDelClick()
{
    MoveItems(RzListBox2, RzListBox1, false);
}

void TFrmSavePic::BtnAddAllClick()
{
    MoveItems(RzListBox1, RzListBox2, true);
}

void TFrmSavePic::BtnDelAllClick()
{
    MoveItems(RzListBox2, RzListBox1, true);
}

void TFrmSavePic::RzButtonEdit1ButtonClick()
{
    const QString current = RzButtonEdit1->text();
    const QString start = QFileInfo(current).isDir() ? current : QString();
    const QString chosen = FPrompter.PickFolder(this, QString(), start);
    const QString held = chosen.isEmpty() ? current : chosen;
    // A cancelled picker keeps the typed text, and the field is rewritten only when the result is
    // an existing folder.
    if (QFileInfo(held).isDir())
        RzButtonEdit1->setText(QDir::toNativeSeparators(held));
}

bool TFrmSavePic::CheckInput()
{
    QString message;
    // Only the first failed check is shown, in the order pages, folder, prefix.
    if (FChosenPages->rowCount() == 0)
        message = QStringLiteral("请添加需要保存的页面");
    else if (RzButtonEdit1->text().isEmpty() || !QFileInfo(RzButtonEdit1->text()).isDir())
        message = QStringLiteral("保存路径不存在");
    else if (!IsValidFileName(RzEdit1->text()))
        message = QStringLiteral("文件名前缀中有不合法字符");
    if (message.isEmpty())
        return true;
    FPrompter.Notice(this, message);
    return false;
}

void TFrmSavePic::BtnOkClick()
{
    // FSaving stops a second run from starting while one is under way.
    if (FSaving || !CheckInput())
        return;
    // Everything a run needs is copied now, so editing the fields during the run does not change
    // it.
    FSaveQueue = FChosenPages->Pages();
    FSaveNext = 0;
    FSaveFolder = QDir::fromNativeSeparators(RzButtonEdit1->text());
    if (!EndsWithSeparator(FSaveFolder))
        FSaveFolder += u'/';
    FSavePrefix = RzEdit1->text();
    // The clamp maps a type box with no choice (index -1) to the first type, JPEG.
    FSaveType = PicTypes[std::clamp(RzComboBox1->currentIndex(), 0, int(std::size(PicTypes)) - 1)];

    FSaving = true;
    RzPanel1->show();
    RzPanel1->raise();
    BtnOk->setEnabled(false);
    BtnCancel->setEnabled(false);
    // The bar counts pages: with 3 pages it goes 1, 2, 3 as each one starts.
    RzProgressBar1->setRange(0, int(FSaveQueue.size()));
    RzProgressBar1->setValue(0);
    FSaveTimer->start();
}

void TFrmSavePic::SaveNextPicture()
{
    // Guards against a timeout arriving after EndSaving or past the queue's end.
    if (!FSaving || FSaveNext >= FSaveQueue.size())
        return;
    const int page = FSaveQueue[FSaveNext];
    RzProgressBar1->setValue(int(FSaveNext) + 1);
    const QString path = PictureFileName(FSaveFolder, FSavePrefix, page, FSource.PageCount, FSaveType);
    const QImage image = FSource.RenderPage ? FSource.RenderPage(page) : QImage();
    // A page that does not render fails like a write error, with no file attempted.
    const TWriteResult result
        = image.isNull() ? TWriteResult { QStringLiteral("无法绘制页面") } : FWriter(image, path, FSaveType);
    if (!result.Ok()) {
        // Pictures written so far stay; the user may correct the folder and try again.
        EndSaving();
        FPrompter.Error(this, QStringLiteral("无法保存文件“%1”：%2").arg(QDir::toNativeSeparators(path), result.Error));
        return;
    }
    // With 3 pages, the third success makes FSaveNext 3, equal to the queue size, so the run ends
    // here instead of restarting the timer.
    if (++FSaveNext < FSaveQueue.size()) {
        FSaveTimer->start();
        return;
    }
    EndSaving();
    // cleanPath drops the trailing separator from the folder shown.
    FPrompter.Notice(this,
        QStringLiteral("已保存 %1 张图片到：\r\n%2")
            .arg(FSaveQueue.size())
            .arg(QDir::toNativeSeparators(QDir::cleanPath(FSaveFolder))));
    accept();
}

void TFrmSavePic::EndSaving()
{
    FSaving = false;
    // Stopping the timer makes sure no queued step runs after an error.
    FSaveTimer->stop();
    RzPanel1->hide();
    BtnOk->setEnabled(true);
    BtnCancel->setEnabled(true);
}

void TFrmSavePic::reject()
{
    // The cancel button is connected to this override, and QDialog's Esc handling and close box go
    // through reject too, so none of them closes the dialog mid-run.
    if (FSaving)
        return;
    QDialog::reject();
}

void ShowSavePicDialog(QWidget* parent, const TSavePicSource& source, TPrompter& prompter)
{
    TFrmSavePic dialog(source, prompter, parent);
    dialog.exec();
}
