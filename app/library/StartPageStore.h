#pragma once
// The web browser's start page, which the home-page dialog reads and offers
// to replace. On Windows it is the browser's own setting, the value
// "Start Page" under the current user's "SoftWare\MicroSoft\Internet
// Explorer\Main". Other desktops share no such setting, so there it is a
// value of ours under the same key path in the user's settings. Reading never
// creates anything; writing creates the key when it is missing. Only the
// addresses of IsOpenableAddress are ever written.

#include <QString>

#include <memory>

class TStartPageStore
{
public:
    virtual ~TStartPageStore() = default;

    // Empty when the key or the value is missing.
    virtual QString ReadStartPage() = 0;
    // False when the address is refused or could not be written. Nobody is
    // told: the start page is a courtesy, not something the reader needs.
    virtual bool WriteStartPage(const QString& address) = 0;
};

// The value in QSettings: the user's settings of this program in their native
// format, or an INI file of its own.
class TSettingsStartPageStore : public TStartPageStore
{
public:
    TSettingsStartPageStore() = default;
    explicit TSettingsStartPageStore(const QString& iniPath);

    QString ReadStartPage() override;
    bool WriteStartPage(const QString& address) override;

private:
    QString FIniPath; // empty: the user's settings
};

#ifdef _WIN32
class TRegistryStartPageStore : public TStartPageStore
{
public:
    QString ReadStartPage() override;
    bool WriteStartPage(const QString& address) override;
};
#endif

// This platform's store: the browser's registry value on Windows, our settings elsewhere.
std::unique_ptr<TStartPageStore> MakeStartPageStore();
