#pragma once
// The options dialog: general behaviour, the paper, the reading area's colour
// and the history sizes, on four tabs. It edits a TSettings only on OK; the
// caller then applies the settings to the window and saves them.

#include "app/model/SettingsStore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TPrompter;
class TSyncKeyring;
class TSyncTab;
class TSpeaker;
class TSpeechTab;

class TFrmOptions : public QDialog
{
    Q_OBJECT
public:
    // appDir is the program folder, holding "PagePic".
    // syncKeyring: where the sync password lives; null for the desktop's own.
    // speaker lists the voices of the 朗读 tab and says its sample.
    TFrmOptions(TSettings& settings, TPrompter& prompter, const QString& appDir, QWidget* parent = nullptr,
        TSyncKeyring* syncKeyring = nullptr, TSpeaker* speaker = nullptr);

    // Fills the controls from the settings given at construction.
    void Fill();
    // The "*.bmp" files of folder, ordinary and read-only ones, in the order
    // the folder lists them; hidden and system files and folders are left out.
    void FillPictureList(const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void RzCheckBox1Click();
    void RzComboBox1Change();
    void RzPanel1Click();
    void RzPanel3Click();
    void RzButton1Click();
    void PickSwatchColor(QFrame* swatch, QColor& color);
    QString PicturePath(const QString& fileName) const;
    void ReportUnreadablePicture(const QString& fileName);

    TSettings& FSettings;
    TPrompter& FPrompter;
    QString FAppDir;
    QColor FPageColor; // RzPanel1
    QColor FViewerColor; // RzPanel3
    bool FFilling = false;
    QString FReportedPicture; // the unreadable picture the user was last told of

    QTabWidget* RzPageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr;
    TSpeechTab* TabSheetSpeech = nullptr;
    QCheckBox* RzCheckBox2 = nullptr;
    QCheckBox* RzCheckBox3 = nullptr;
    QCheckBox* RzCheckBox4 = nullptr;
    QCheckBox* RzCheckBox7 = nullptr;
    QCheckBox* CheckBoxReopenLast = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* RzPanel1 = nullptr;
    QCheckBox* RzCheckBox1 = nullptr;
    QComboBox* RzComboBox1 = nullptr;
    QFrame* RzPanel2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* RzPanel3 = nullptr;
    QLabel* Label3 = nullptr;
    QSpinBox* RzSpinEdit1 = nullptr;
    QLabel* Label4 = nullptr;
    QSpinBox* RzSpinEdit2 = nullptr;
    QCheckBox* RzCheckBox5 = nullptr;
    QCheckBox* RzCheckBox6 = nullptr;
    QPushButton* RzButton1 = nullptr;
    QPushButton* RzButton2 = nullptr;
    TSyncTab* FSyncTab = nullptr;
};

// Shows the dialog modally. On OK the edited values are in settings and the
// result is true: history sizes and clearing, reading-point restore,
// next-file opening, smooth text, the bookmark symbol, ViewerColor,
// PageColor, UseBg (off when the chosen picture cannot be read), BgFile and
// the voice, rate and pitch of reading aloud. On cancel settings is untouched
// and the result is false.
bool ShowOptionsDialog(QWidget* parent, TSettings& settings, TPrompter& prompter, const QString& appDir,
    TSyncKeyring* syncKeyring = nullptr, TSpeaker* speaker = nullptr);
