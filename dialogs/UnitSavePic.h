#pragma once
// Saves chosen pages of the open book as picture files, one file per page.
// The dialog knows the book only through what it is given: the page count,
// the book's path and a routine that renders a page, so it works the same
// on any document object and in tests.

#include "dialogs/PictureWriter.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QTimer;
class TPageCaptionList;
class TPrompter;

struct TSavePicSource {
    int PageCount = 0;
    // The open book: the file-name prefix and the target folder start from it.
    QString FilePath;
    // The page's picture, (Width - 5) x (Height - 5), no bookmark glyph, no shadow.
    std::function<QImage(int pageIndex)> RenderPage;
};

using TPictureWriter = std::function<TWriteResult(const QImage& image, const QString& path, TPicType type)>;

// The decimal text of number with "0" in front until it has width characters.
QString PadNumber(int number, int width);
// The part of name before its first "."; name itself without one.
QString StripExtension(const QString& name);
// "第" + the page's number padded to the digits of the page count + "页".
QString PageCaption(int pageIndex, int pageCount);
// folder (a separator added when it has none at its end) + prefix + "_" +
// the page caption + the type's extension.
QString PictureFileName(const QString& folder, const QString& prefix, int pageIndex, int pageCount, TPicType type);

class TFrmSavePic : public QDialog
{
    Q_OBJECT
public:
    TFrmSavePic(const TSavePicSource& source, TPrompter& prompter, QWidget* parent = nullptr);

    // Replaces the file writer, so a test can make a write fail.
    void SetWriter(TPictureWriter writer) { FWriter = std::move(writer); }
    bool IsSaving() const { return FSaving; }

    // Closing is refused while pictures are being written.
    void reject() override;

private:
    void FormCreate();
    void FillPages();
    void MoveItems(QListView* source, QListView* dest, bool all);
    bool CheckInput();
    void BtnAddClick();
    void BtnDelClick();
    void BtnAddAllClick();
    void BtnDelAllClick();
    void RzButtonEdit1ButtonClick();
    void BtnOkClick();
    void SaveNextPicture();
    void EndSaving();

    QLabel* Label1 = nullptr;
    QListView* RzListBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QListView* RzListBox2 = nullptr;
    QPushButton* BtnAddAll = nullptr;
    QPushButton* BtnAdd = nullptr;
    QPushButton* BtnDel = nullptr;
    QPushButton* BtnDelAll = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* RzButtonEdit1 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* RzEdit1 = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* RzComboBox1 = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;
    QFrame* RzPanel1 = nullptr;
    QLabel* Label6 = nullptr;
    QProgressBar* RzProgressBar1 = nullptr;

    TSavePicSource FSource;
    TPrompter& FPrompter;
    TPictureWriter FWriter;
    TPageCaptionList* FAllPages = nullptr;
    TPageCaptionList* FChosenPages = nullptr;
    // One page is written per turn of the event loop, so the progress bar
    // repaints and the dialog stays responsive without a nested loop.
    QTimer* FSaveTimer = nullptr;
    bool FSaving = false;
    std::vector<int> FSaveQueue;
    size_t FSaveNext = 0;
    QString FSaveFolder;
    QString FSavePrefix;
    TPicType FSaveType = TPicType::Jpeg;
};

// Shows the dialog modally and frees it when it closes.
void ShowSavePicDialog(QWidget* parent, const TSavePicSource& source, TPrompter& prompter);
