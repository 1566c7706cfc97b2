#pragma once
// The "同步" tab of the options dialog: off, a WebDAV folder or a synced
// folder; the address or the folder, the user and the password; and a
// connection test whose result is said in plain words. The settings go to
// the "[Sync]" section of "Options.ini" on OK, the password to the keyring
// only (kept for this session when there is no keyring, and the tab says
// so). The test runs on a worker thread; the dialog stays usable.

#include "app/library/SyncSettings.h"
#include "online/SyncKeyring.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QThread;

class TSyncTab : public QWidget
{
    Q_OBJECT
public:
    // settingsFile: "Options.ini"; keyring null: the desktop's own, for this dialog.
    TSyncTab(QString settingsFile, TSyncKeyring* keyring, QWidget* parent = nullptr);
    ~TSyncTab() override;

    void Fill();
    // Saves the section and hands the password to the keyring.
    TSaveResult Apply();
    // The config the controls show.
    TSyncConfig Config() const;

signals:
    // A connection test ended; its words are in LabelSyncResult.
    void TestFinished();

private:
    void RadioSyncClick();
    void EditSyncUrlChange();
    void BtnSyncTestClick();
    void ShowKeyringAnswer(const TKeyringAnswer& answer);

    QString FSettingsFile;
    std::unique_ptr<TSyncKeyring> FOwnKeyring;
    TSyncKeyring& FKeyring;
    TSyncConfig FLoaded;
    QString FLoadedPassword;
    QThread* FTest = nullptr;

    QRadioButton* RadioSyncOff = nullptr;
    QRadioButton* RadioSyncWebDav = nullptr;
    QRadioButton* RadioSyncFolder = nullptr;
    QLineEdit* EditSyncUrl = nullptr;
    QLineEdit* EditSyncFolder = nullptr;
    QLineEdit* EditSyncUser = nullptr;
    QLineEdit* EditSyncPassword = nullptr;
    QPushButton* BtnSyncTest = nullptr;
    QLabel* LabelSyncWarning = nullptr;
    QLabel* LabelSyncKeyring = nullptr;
    QLabel* LabelSyncResult = nullptr;
};

// The words of a connection test of config.
QString TestSyncConnection(const TSyncConfig& config, const QString& password, int timeoutMs = 10000);
