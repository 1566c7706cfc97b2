/*
 * The sync options tab: off, WebDAV or a folder. Fill loads the config from the settings file, and
 * it asks the keyring for the password asynchronously. Apply writes the config only when it
 * differs from what was loaded, and it stores a changed WebDAV password in the keyring. The
 * connection test runs TestSyncConnection on a QThread held in FTest. Its result comes back as a
 * queued call on the tab's thread, which deletes the thread and emits TestFinished. Keyring
 * answers and the test result both hold a QPointer, so an answer arriving after the tab is gone
 * does nothing.
 */
#include "dialogs/SyncTab.h"

#include "online/SyncFolderTransport.h"
#include "online/SyncWebDav.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <memory>

namespace
{

QLabel* MakeNote(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Server answers and paths are not ours: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

// Builds the transport for the config's mode and lists it once. Any listing error becomes text,
// and a folder not yet made still counts as a success.
QString TestSyncConnection(const TSyncConfig& config, const QString& password, int timeoutMs)
{
    std::unique_ptr<TSyncTransport> transport;
    switch (config.Mode()) {
    case TSyncConfig::TMode::Off:
        return QStringLiteral("同步已关闭");
    case TSyncConfig::TMode::Folder:
        // Surrounding blanks typed into the field are dropped before the path is used.
        transport = std::make_unique<TSyncFolderTransport>(config.Folder.trimmed());
        break;
    case TSyncConfig::TMode::WebDav:
        transport = std::make_unique<TSyncWebDav>(
            QUrl(config.Url.trimmed()), config.User, password, TSyncWebDavOptions { timeoutMs, 8 << 20 });
        break;
    }
    // The listing is only a probe; its entries are not used.
    const TSyncListing listing = transport->List();
    if (listing.Error)
        return SyncErrorText(listing.Error);
    if (listing.FolderMissing)
        return QStringLiteral("连接成功；文件夹还不存在，第一次同步时会建立");
    return QStringLiteral("连接成功");
}

// FKeyring refers to the given keyring. Without one, the tab makes its own desktop keyring and
// owns it through FOwnKeyring.
TSyncTab::TSyncTab(QString settingsFile, TSyncKeyring* keyring, QWidget* parent)
    : QWidget(parent)
    , FSettingsFile(std::move(settingsFile))
    , FOwnKeyring(keyring ? nullptr : std::make_unique<TDesktopKeyring>())
    , FKeyring(keyring ? *keyring : *FOwnKeyring)
{
    setObjectName(QStringLiteral("TabSheetSync"));
    RadioSyncOff = new QRadioButton(QStringLiteral("关闭"), this);
    RadioSyncOff->setObjectName(QStringLiteral("RadioSyncOff"));
    RadioSyncWebDav = new QRadioButton(QStringLiteral("WebDAV"), this);
    RadioSyncWebDav->setObjectName(QStringLiteral("RadioSyncWebDav"));
    RadioSyncFolder = new QRadioButton(QStringLiteral("同步文件夹"), this);
    RadioSyncFolder->setObjectName(QStringLiteral("RadioSyncFolder"));
    auto* group = new QButtonGroup(this);
    for (QRadioButton* radio : { RadioSyncOff, RadioSyncWebDav, RadioSyncFolder })
        group->addButton(radio);
    // Off is checked first, so a tab that is never filled shows sync as off.
    RadioSyncOff->setChecked(true);

    EditSyncUrl = MakeEdit(this, "EditSyncUrl");
    EditSyncUrl->setPlaceholderText(QStringLiteral("https://"));
    EditSyncFolder = MakeEdit(this, "EditSyncFolder");
    EditSyncUser = MakeEdit(this, "EditSyncUser");
    EditSyncPassword = MakeEdit(this, "EditSyncPassword");
    EditSyncPassword->setEchoMode(QLineEdit::Password);
    BtnSyncTest = new QPushButton(QStringLiteral("测试连接"), this);
    BtnSyncTest->setObjectName(QStringLiteral("BtnSyncTest"));
    BtnSyncTest->setAutoDefault(false);
    LabelSyncWarning = MakeNote(this, "LabelSyncWarning");
    LabelSyncKeyring = MakeNote(this, "LabelSyncKeyring");
    LabelSyncResult = MakeNote(this, "LabelSyncResult");

    auto* modes = new QHBoxLayout;
    modes->addWidget(RadioSyncOff);
    modes->addWidget(RadioSyncWebDav);
    modes->addWidget(RadioSyncFolder);
    auto* form = new QFormLayout(this);
    form->setContentsMargins(8, 6, 8, 4);
    form->setVerticalSpacing(3);
    form->addRow(modes);
    form->addRow(QStringLiteral("地址"), EditSyncUrl);
    form->addRow(QStringLiteral("文件夹"), EditSyncFolder);
    form->addRow(QStringLiteral("用户"), EditSyncUser);
    form->addRow(QStringLiteral("密码"), EditSyncPassword);
    auto* test = new QHBoxLayout;
    test->addWidget(BtnSyncTest);
    test->addWidget(LabelSyncResult, 1);
    form->addRow(test);
    form->addRow(LabelSyncWarning);
    form->addRow(LabelSyncKeyring);

    for (QRadioButton* radio : { RadioSyncOff, RadioSyncWebDav, RadioSyncFolder })
        connect(radio, &QRadioButton::toggled, this, &TSyncTab::RadioSyncClick);
    connect(EditSyncUrl, &QLineEdit::textChanged, this, &TSyncTab::EditSyncUrlChange);
    connect(BtnSyncTest, &QPushButton::clicked, this, &TSyncTab::BtnSyncTestClick);
    // Sets the enabled state of the fields for the initial mode.
    RadioSyncClick();
}

TSyncTab::~TSyncTab()
{
    if (!FTest)
        return;
    // The interruption is only a request. wait blocks until TestSyncConnection returns, at worst
    // after its timeout, so the thread never outlives the tab.
    FTest->requestInterruption();
    FTest->wait();
}

void TSyncTab::Fill()
{
    const TSyncConfig config = LoadSyncConfig(FSettingsFile);
    FLoaded = config;
    EditSyncUrl->setText(config.Url);
    EditSyncFolder->setText(config.Folder);
    EditSyncUser->setText(config.User);
    switch (config.Mode()) {
    case TSyncConfig::TMode::Off:
        RadioSyncOff->setChecked(true);
        break;
    case TSyncConfig::TMode::WebDav:
        RadioSyncWebDav->setChecked(true);
        break;
    case TSyncConfig::TMode::Folder:
        RadioSyncFolder->setChecked(true);
        break;
    }
    // With no address or user there is no keyring entry to look up.
    if (config.Url.isEmpty() || config.User.isEmpty())
        return;
    // The keyring may answer after the dialog has closed and the tab is deleted.
    QPointer<TSyncTab> self(this);
    FKeyring.Read(config.KeyringKey(), [self](const TKeyringAnswer& answer) {
        if (!self)
            return;
        self->FLoadedPassword = answer.Password;
        // A password the user already typed while the keyring was answering is not overwritten.
        if (self->EditSyncPassword->text().isEmpty())
            self->EditSyncPassword->setText(answer.Password);
        self->ShowKeyringAnswer(answer);
    });
}

TSyncConfig TSyncTab::Config() const
{
    TSyncConfig config;
    // Enabled is the only mode flag stored; Mode() is derived from it together with the address
    // and folder fields below.
    config.Enabled = !RadioSyncOff->isChecked();
    // The address of the mode not chosen is not kept: the file has no mode of its own.
    if (RadioSyncWebDav->isChecked())
        config.Url = EditSyncUrl->text().trimmed();
    if (RadioSyncFolder->isChecked())
        config.Folder = EditSyncFolder->text().trimmed();
    config.User = EditSyncUser->text().trimmed();
    return config;
}

TSaveResult TSyncTab::Apply()
{
    const TSyncConfig config = Config();
    // Unchanged settings leave the file alone.
    const TSaveResult saved = config == FLoaded ? TSaveResult() : SaveSyncConfig(FSettingsFile, config);
    if (saved)
        FLoaded = config;
    const QString password = EditSyncPassword->text();
    // The keyring is written only for WebDAV with a user, and only when the password differs from
    // the one read or last written.
    if (config.Mode() == TSyncConfig::TMode::WebDav && !config.User.isEmpty() && password != FLoadedPassword) {
        QPointer<TSyncTab> self(this);
        FKeyring.Write(config.KeyringKey(), password, [self](const TKeyringAnswer& answer) {
            if (self)
                self->ShowKeyringAnswer(answer);
        });
        // Updated at once, not in the answer, so a second Apply with the same text does not write
        // again.
        FLoadedPassword = password;
    }
    return saved;
}

void TSyncTab::ShowKeyringAnswer(const TKeyringAnswer& answer)
{
    if (answer.NoKeyring)
        LabelSyncKeyring->setText(QStringLiteral("没有可用的密钥环：密码只保留到本次退出"));
    else if (!answer.Error.isEmpty())
        LabelSyncKeyring->setText(QStringLiteral("密钥环出错：") + answer.Error);
    else
        LabelSyncKeyring->clear();
}

void TSyncTab::RadioSyncClick()
{
    const bool webDav = RadioSyncWebDav->isChecked();
    EditSyncUrl->setEnabled(webDav);
    EditSyncUser->setEnabled(webDav);
    EditSyncPassword->setEnabled(webDav);
    EditSyncFolder->setEnabled(RadioSyncFolder->isChecked());
    // The test button stays off while a test runs, and BtnSyncTestClick turns this call back on
    // when it finishes.
    BtnSyncTest->setEnabled(!RadioSyncOff->isChecked() && !FTest);
    EditSyncUrlChange();
}

void TSyncTab::EditSyncUrlChange()
{
    LabelSyncWarning->clear();
    // The warning applies only to a WebDAV address that has been typed.
    if (!RadioSyncWebDav->isChecked() || EditSyncUrl->text().trimmed().isEmpty())
        return;
    switch (SyncAddressUse(QUrl(EditSyncUrl->text().trimmed()))) {
    case TSyncAddressUse::Secure:
        break;
    case TSyncAddressUse::PlainLocal:
        LabelSyncWarning->setText(QStringLiteral("注意：此地址不加密（http），只宜在本机或家庭网络中使用"));
        break;
    case TSyncAddressUse::Refused:
        LabelSyncWarning->setText(QStringLiteral("此地址不能使用：公网地址必须以 https:// 开头"));
        break;
    }
}

void TSyncTab::BtnSyncTestClick()
{
    // Only one test runs at a time.
    if (FTest)
        return;
    const TSyncConfig config = Config();
    const QString password = EditSyncPassword->text();
    LabelSyncResult->setText(QStringLiteral("正在连接……"));
    BtnSyncTest->setEnabled(false);
    QPointer<TSyncTab> self(this);
    // The worker gets copies of the config and password and touches no widget. Everything that
    // changes the tab happens in the queued call.
    FTest = QThread::create([self, config, password] {
        const QString words = TestSyncConnection(config, password);
        QMetaObject::invokeMethod(
            self.data(),
            [self, words] {
                if (!self)
                    return;
                // The queued call can run before the thread has fully ended; wait makes deleting
                // it afterwards sound.
                self->FTest->wait();
                delete std::exchange(self->FTest, nullptr);
                self->LabelSyncResult->setText(words);
                // FTest is now null, so this re-enables the test button for the current mode.
                self->RadioSyncClick();
                emit self->TestFinished();
            },
            Qt::QueuedConnection);
    });
    FTest->start();
}
