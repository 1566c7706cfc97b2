/*
 * Keeps sync passwords in a hash in memory or in the desktop keyring through QtKeychain jobs. The
 * desktop Read and Write start a job that deletes itself and calls done when it finishes. When the
 * job's error means no keyring is usable, the same request goes to an in-memory keyring whose
 * answers are marked session-only.
 */
#include "online/SyncKeyring.h"

#include <qt6keychain/keychain.h>

namespace
{

const QString Service = QStringLiteral("Quillmere sync");

// Only these three errors count as having no keyring; any other error is passed on with its text.
bool NoKeyring(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError;
}

} // namespace

void TMemoryKeyring::Read(const QString& key, TKeyringDone done)
{
    const auto found = FPasswords.constFind(key);
    // Found tells a missing key apart from one stored with an empty password.
    done({ found == FPasswords.constEnd() ? QString() : *found, found != FPasswords.constEnd(), FMissing, {} });
}

void TMemoryKeyring::Write(const QString& key, const QString& password, TKeyringDone done)
{
    FPasswords.insert(key, password);
    done({ password, true, FMissing, {} });
}

void TDesktopKeyring::Read(const QString& key, TKeyringDone done)
{
    auto* job = new QKeychain::ReadPasswordJob(Service);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [this, job, key, done] {
        if (job->error() == QKeychain::NoError) {
            done({ job->textData(), true, false, {} });
        } else if (job->error() == QKeychain::EntryNotFound) {
            done({ {}, false, false, {} });
        } else if (NoKeyring(job->error())) {
            // The session store remembers what was written to it earlier in this run, so later
            // reads still find the password.
            FSession.Read(key, done);
        } else {
            done({ {}, false, false, job->errorString() });
        }
    });
    job->start();
}

void TDesktopKeyring::Write(const QString& key, const QString& password, TKeyringDone done)
{
    auto* job = new QKeychain::WritePasswordJob(Service);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, job, [this, job, key, password, done] {
        if (job->error() == QKeychain::NoError)
            done({ password, true, false, {} });
        else if (NoKeyring(job->error()))
            FSession.Write(key, password, done);
        else
            done({ {}, false, false, job->errorString() });
    });
    job->start();
}
