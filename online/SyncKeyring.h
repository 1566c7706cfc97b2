#pragma once
// Where the sync password is kept: the desktop's keyring, never a file. The
// keyring answers later, on the calling thread, so nothing waits for it.
// Without a keyring (no secret service running, a bare session) the password
// is kept in memory for this run only, and the answer says so.

#include <QHash>
#include <QString>

#include <functional>

struct TKeyringAnswer {
    QString Password;
    bool Found = false;
    bool NoKeyring = false; // kept for this session only
    QString Error;
};
using TKeyringDone = std::function<void(const TKeyringAnswer&)>;

class TSyncKeyring
{
public:
    virtual ~TSyncKeyring() = default;
    virtual void Read(const QString& key, TKeyringDone done) = 0;
    virtual void Write(const QString& key, const QString& password, TKeyringDone done) = 0;
};

// The session's memory; as a desktop without a keyring, when told so.
class TMemoryKeyring : public TSyncKeyring
{
public:
    explicit TMemoryKeyring(bool actsAsMissingKeyring = false)
        : FMissing(actsAsMissingKeyring)
    {
    }
    void Read(const QString& key, TKeyringDone done) override;
    void Write(const QString& key, const QString& password, TKeyringDone done) override;

private:
    bool FMissing;
    QHash<QString, QString> FPasswords;
};

// QtKeychain, with the session's memory behind it when no keyring answers.
class TDesktopKeyring : public TSyncKeyring
{
public:
    void Read(const QString& key, TKeyringDone done) override;
    void Write(const QString& key, const QString& password, TKeyringDone done) override;

private:
    TMemoryKeyring FSession { true };
};
