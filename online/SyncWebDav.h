#pragma once
// The shared folder on a WebDAV server: PROPFIND lists it with ETags (or the
// modification time and size when a server gives no ETag), GET fetches a
// device file, PUT stores ours, MKCOL creates the folder. Every request ends
// within the time-out, holds at most its size cap, follows no redirect, and
// fails on any TLS error. Only https is used, except for loopback and
// private-network addresses. A transport runs its requests to the end in the
// calling thread (a sync worker, never the window's); asking that thread to
// stop ends a request at once.

#include "app/library/SyncTransport.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <memory>

// What an address may be used for. Plain http only inside the machine or the
// home network, and then with a warning in the settings.
enum class TSyncAddressUse { Refused, Secure, PlainLocal };
TSyncAddressUse SyncAddressUse(const QUrl& url);

struct TSyncWebDavOptions {
    int TimeoutMs = 15000; // each request, start to end
    qint64 MaxListBytes = 8 << 20;
};

class TSyncWebDav : public TSyncTransport
{
public:
    // folder: the address of the shared folder; user and password may be empty.
    TSyncWebDav(const QUrl& folder, const QString& user, const QString& password, TSyncWebDavOptions options = {});
    ~TSyncWebDav() override;

    TSyncListing List() override;
    TSyncFetch Get(const QString& name, qint64 maxBytes) override;
    TSyncError Put(const QString& name, const QByteArray& bytes) override;
    TSyncError MakeFolder() override;
    qint64 BytesMoved() const override { return FBytes; }

private:
    struct TAnswer {
        int Status = 0;
        QByteArray Body;
        TSyncError Error;
    };
    TAnswer Send(const QByteArray& verb, const QUrl& url, const QByteArray& body, qint64 maxBytes,
        const QList<std::pair<QByteArray, QByteArray>>& headers = {});
    QUrl FileUrl(const QString& name) const;

    QUrl FFolder;
    QByteArray FAuthorization;
    TSyncWebDavOptions FOptions;
    std::unique_ptr<QNetworkAccessManager> FManager;
    qint64 FBytes = 0;
};

// The entries of a PROPFIND answer, other than the folder itself; nothing
// when the answer is not a multistatus document.
std::optional<std::vector<TSyncRemoteFile>> ParsePropfind(const QByteArray& xml);
