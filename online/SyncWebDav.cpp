/*
 * Speaks WebDAV for sync: every call goes through Send, which refuses addresses SyncAddressUse
 * rejects, runs the reply to its end in a local event loop under a size cap, an overall deadline
 * and an interruption poll, and turns network errors and HTTP statuses into error kinds. List uses
 * PROPFIND with Depth 1 and ParsePropfind, Get and Put work on single files under the folder URL,
 * and MakeFolder creates the folder one level at a time with MKCOL. Each request and answer adds
 * an estimate of its bytes to FBytes.
 */
#include "online/SyncWebDav.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>

namespace
{

constexpr int CancelPollMs = 20;

// Asks only for the etag, modification time, length and resource type of each entry, the four
// properties ParsePropfind reads.
const QByteArray PropfindBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/><d:getlastmodified/>"
                                "<d:getcontentlength/><d:resourcetype/></d:prop></d:propfind>";

// Loopback, link-local, the IPv4 private ranges 10/8, 172.16/12 and 192.168/16, the shared range
// 100.64/10 and IPv6 fc00::/7 all count as private.
bool IsPrivateAddress(const QHostAddress& address)
{
    if (address.isLoopback() || address.isLinkLocal())
        return true;
    for (const auto& [net, bits] : { std::pair { "10.0.0.0", 8 }, { "172.16.0.0", 12 }, { "192.168.0.0", 16 },
             { "100.64.0.0", 10 }, { "fc00::", 7 } })
        if (address.isInSubnet(QHostAddress(QString::fromLatin1(net)), bits))
            return true;
    return false;
}

TSyncErrorKind KindOfStatus(int status)
{
    switch (status) {
    case 401:
        return TSyncErrorKind::Unauthorized;
    case 403:
        return TSyncErrorKind::Forbidden;
    // 413 and 507 both mean the server will not take the data, so both map to NoSpace; other
    // statuses are Other.
    case 413:
    case 507:
        return TSyncErrorKind::NoSpace;
    }
    return TSyncErrorKind::Other;
}

TSyncErrorKind KindOfNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::UnknownNetworkError: // what an ignored-by-nobody TLS error can end in
        return TSyncErrorKind::Tls;
    case QNetworkReply::TimeoutError:
        return TSyncErrorKind::Timeout;
    default:
        return TSyncErrorKind::Unreachable;
    }
}

} // namespace

TSyncAddressUse SyncAddressUse(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return TSyncAddressUse::Refused;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return TSyncAddressUse::Secure;
    if (scheme != u"http")
        return TSyncAddressUse::Refused;
    const QString host = url.host().toLower();
    if (host == u"localhost" || host.endsWith(u".local") || host.endsWith(u".lan"))
        return TSyncAddressUse::PlainLocal;
    // A host that is not a literal address gives a null QHostAddress and falls through to Refused.
    const QHostAddress address(host);
    if (!address.isNull() && IsPrivateAddress(address))
        return TSyncAddressUse::PlainLocal;
    return TSyncAddressUse::Refused;
}

TSyncWebDav::TSyncWebDav(const QUrl& folder, const QString& user, const QString& password, TSyncWebDavOptions options)
    : FFolder(folder)
    , FOptions(options)
    , FManager(std::make_unique<QNetworkAccessManager>())
{
    // The trailing slash lets FileUrl append a name: /dav/sync becomes /dav/sync/, and a.txt then
    // lives at /dav/sync/a.txt.
    if (!FFolder.path().endsWith(u'/'))
        FFolder.setPath(FFolder.path() + u'/');
    // No proxy: the desktop's proxy settings are not ours to guess.
    FManager->setProxy(QNetworkProxy::NoProxy);
    // Basic credentials are built once and sent with every request; without a user no
    // Authorization header goes out.
    if (!user.isEmpty())
        FAuthorization = "Basic " + (user + u':' + password).toUtf8().toBase64();
}

TSyncWebDav::~TSyncWebDav() = default;

QUrl TSyncWebDav::FileUrl(const QString& name) const
{
    QUrl url = FFolder;
    url.setPath(FFolder.path() + name);
    return url;
}

TSyncWebDav::TAnswer TSyncWebDav::Send(const QByteArray& verb, const QUrl& url, const QByteArray& body, qint64 maxBytes,
    const QList<std::pair<QByteArray, QByteArray>>& headers)
{
    TAnswer answer;
    // Checked for every URL, the MKCOL levels included, so a refused address is never contacted.
    if (SyncAddressUse(url) == TSyncAddressUse::Refused) {
        answer.Error = { TSyncErrorKind::Insecure, url.toDisplayString(QUrl::RemoveUserInfo) };
        return answer;
    }
    if (QThread::currentThread()->isInterruptionRequested()) {
        // A cancelled round is reported as a Timeout.
        answer.Error = { TSyncErrorKind::Timeout, QStringLiteral("cancelled") };
        return answer;
    }
    QNetworkRequest request(url);
    // Redirects are not followed; a 3xx status comes back to the caller as it stands.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // AlwaysNetwork keeps listings and files from being answered out of a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(FOptions.TimeoutMs);
    if (!FAuthorization.isEmpty())
        request.setRawHeader("Authorization", FAuthorization);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // A PUT always states its length, zero included; other requests only when they carry a body.
    if (!body.isEmpty() || verb == "PUT")
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    FBytes += verb.size() + url.toEncoded().size() + body.size() + 200; // request line and headers, near enough

    const std::unique_ptr<QNetworkReply> reply(FManager->sendCustomRequest(request, verb, body));
    QEventLoop loop;
    const auto fail = [&](TSyncErrorKind kind, const QString& why) {
        if (!answer.Error)
            answer.Error = { kind, why };
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            fail(TSyncErrorKind::TooLarge, url.fileName());
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Reads at most one byte past maxBytes in all, so an oversized answer is seen without
        // being held whole.
        answer.Body += reply->read(maxBytes + 1 - answer.Body.size());
        if (answer.Body.size() > maxBytes)
            fail(TSyncErrorKind::TooLarge, url.fileName());
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out only watches for silence; a server that trickles
    // a byte now and then is stopped by this one.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { fail(TSyncErrorKind::Timeout, url.toString()); });
    deadline.start(FOptions.TimeoutMs);
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested())
            fail(TSyncErrorKind::Timeout, QStringLiteral("cancelled"));
    });
    cancelPoll.start(CancelPollMs);
    if (!reply->isFinished())
        loop.exec();

    // Read even after a failure, so List can tell a 404 apart before looking at the error.
    answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!answer.Error) {
        answer.Body += reply->read(maxBytes + 1 - answer.Body.size());
        if (answer.Body.size() > maxBytes)
            answer.Error = { TSyncErrorKind::TooLarge, url.fileName() };
    }
    // Received body and header bytes are counted even when the answer failed.
    FBytes += answer.Body.size();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        FBytes += name.size() + value.size() + 4;
    // A failure set during the loop wins over the status and the reply's error.
    if (answer.Error)
        return answer;
    // The status is checked before the reply's error, so an HTTP failure gets the kind of its
    // status; status 0 with no error means no HTTP answer came.
    if (answer.Status >= 400)
        answer.Error = { KindOfStatus(answer.Status),
            QStringLiteral("HTTP %1 %2").arg(answer.Status).arg(url.toDisplayString(QUrl::RemoveUserInfo)) };
    else if (reply->error() != QNetworkReply::NoError)
        answer.Error = { KindOfNetworkError(reply->error()), reply->errorString() };
    else if (answer.Status == 0)
        answer.Error = { TSyncErrorKind::Unreachable, url.toDisplayString(QUrl::RemoveUserInfo) };
    return answer;
}

TSyncListing TSyncWebDav::List()
{
    TSyncListing listing;
    const TAnswer answer = Send("PROPFIND", FFolder, PropfindBody, FOptions.MaxListBytes,
        { { "Depth", "1" }, { "Content-Type", "application/xml; charset=utf-8" } });
    // A missing folder is not an error for List: it is reported as FolderMissing before the error
    // that Send set for 404.
    if (answer.Status == 404) {
        listing.FolderMissing = true;
        return listing;
    }
    if (answer.Error) {
        listing.Error = answer.Error;
        return listing;
    }
    // Anything but 207 Multi-Status, a plain 200 included, is refused.
    if (answer.Status != 207) {
        listing.Error = { TSyncErrorKind::Other, QStringLiteral("PROPFIND: HTTP %1").arg(answer.Status) };
        return listing;
    }
    auto files = ParsePropfind(answer.Body);
    if (!files) {
        listing.Error = { TSyncErrorKind::Other, QStringLiteral("PROPFIND: unreadable answer") };
        return listing;
    }
    listing.Files = std::move(*files);
    return listing;
}

TSyncFetch TSyncWebDav::Get(const QString& name, qint64 maxBytes)
{
    TAnswer answer = Send("GET", FileUrl(name), {}, maxBytes);
    // Only 200 counts; a redirect or 204 comes back as Other, and a failed fetch returns no body.
    if (!answer.Error && answer.Status != 200)
        answer.Error = { TSyncErrorKind::Other, QStringLiteral("GET: HTTP %1").arg(answer.Status) };
    return { answer.Error ? QByteArray() : std::move(answer.Body), answer.Error };
}

TSyncError TSyncWebDav::Put(const QString& name, const QByteArray& bytes)
{
    // The answer to a PUT is capped at 64 KiB, since only its status is used.
    const TAnswer answer = Send("PUT", FileUrl(name), bytes, 64 << 10, { { "Content-Type", "text/plain" } });
    if (!answer.Error && (answer.Status < 200 || answer.Status > 299))
        return { TSyncErrorKind::Other, QStringLiteral("PUT: HTTP %1").arg(answer.Status) };
    return answer.Error;
}

TSyncError TSyncWebDav::MakeFolder()
{
    // Each missing level in turn, from the top: MKCOL makes one level only.
    const QStringList parts = FFolder.path().split(u'/', Qt::SkipEmptyParts);
    // Example: for /dav/sync/ it sends MKCOL to /dav/ and then to /dav/sync/.
    QString path = QStringLiteral("/");
    for (const QString& part : parts) {
        path += part + u'/';
        QUrl url = FFolder;
        url.setPath(path);
        const TAnswer answer = Send("MKCOL", url, {}, 64 << 10);
        // 405: it is there already.
        if (answer.Status == 201 || answer.Status == 405 || answer.Status == 301)
            continue;
        // Statuses 201, 405 and 301 are passed over before this check, since Send marks 405 as an
        // error; any other failure stops the walk.
        if (answer.Error)
            return answer.Error;
    }
    return {};
}

// Walks the XML as a stream: each response element starts a fresh entry, the last path segment of
// its href becomes the name, and at its end the entry is kept unless it is a collection or has no
// name. Element names are compared without their namespace, so any prefix for DAV: matches.
std::optional<std::vector<TSyncRemoteFile>> ParsePropfind(const QByteArray& xml)
{
    std::vector<TSyncRemoteFile> files;
    QXmlStreamReader reader(xml);
    TSyncRemoteFile entry;
    QString lastModified;
    bool collection = false;
    bool sawMultistatus = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (name == u"multistatus")
                sawMultistatus = true;
            else if (name == u"response") {
                entry = {};
                lastModified.clear();
                collection = false;
            } else if (name == u"href") {
                const QString href = QUrl::fromPercentEncoding(reader.readElementText().toUtf8());
                // Example: /dav/sync/a.txt gives a.txt; the folder's own href ends in a slash, so
                // its name is empty and it is dropped even without a collection element.
                entry.Name = href.section(u'/', -1);
            } else if (name == u"getetag")
                entry.Tag = reader.readElementText().trimmed();
            else if (name == u"getlastmodified")
                lastModified = reader.readElementText().trimmed();
            else if (name == u"getcontentlength")
                entry.Size = reader.readElementText().trimmed().toLongLong();
            else if (name == u"collection")
                collection = true;
        } else if (reader.isEndElement() && reader.name() == u"response") {
            if (collection || entry.Name.isEmpty())
                continue;
            // Without an etag the tag is the getlastmodified text, a bar and the size, so a change
            // in either still shows.
            if (entry.Tag.isEmpty())
                entry.Tag = lastModified + u'|' + QString::number(entry.Size);
            files.push_back(entry);
        }
    }
    // A parse error or an answer without multistatus gives nullopt; a valid multistatus with no
    // files gives an empty list.
    if (reader.hasError() || !sawMultistatus)
        return std::nullopt;
    return files;
}
