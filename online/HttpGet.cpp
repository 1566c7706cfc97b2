/*
 * Runs one GET to its end on the calling thread, with its own network manager and a local event
 * loop. Handlers on the reply count redirects, check the declared length and the bytes read, and
 * abort through one shared fail routine that keeps the first reason. Two timers add an overall
 * deadline and a poll for the thread's interruption request. After the loop, the network error,
 * the unread remainder and the HTTP status are checked in that order, and any failure leaves the
 * body empty.
 */
#include "online/HttpGet.h"

#include "online/AdList.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace
{

// How often a running request looks whether its thread has been told to stop.
constexpr int CancelPollMs = 20;

} // namespace

TGetResult HttpGet(const QString& address, int timeoutMs, int maxRedirects, qint64 maxBytes)
{
    TGetResult result;
    if (!IsWebLink(address)) {
        result.Error = QStringLiteral("not an http or https address");
        return result;
    }
    if (QThread::currentThread()->isInterruptionRequested()) {
        result.Error = QStringLiteral("cancelled");
        return result;
    }

    QNetworkAccessManager manager;
    // No proxy: the desktop's proxy settings are not ours to guess, and tests talk to 127.0.0.1 only.
    manager.setProxy(QNetworkProxy::NoProxy);
    // StrictMode turns a malformed address into an invalid URL instead of a tolerantly repaired
    // one.
    QNetworkRequest request(QUrl(address.trimmed(), QUrl::StrictMode));
    // With this policy each redirect waits until redirectAllowed is emitted, so the redirected
    // handler below decides every hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    request.setTransferTimeout(timeoutMs);
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    // Only the first reason is kept, so a later handler cannot overwrite it; abort ends the reply,
    // and the loop then quits through finished.
    const auto fail = [&](const QString& why) {
        if (result.Error.isEmpty())
            result.Error = why;
        reply->abort();
    };
    // Counted here as well: with redirects verified by the caller, Qt does not hold to the maximum.
    int redirects = 0;
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        if (++redirects > maxRedirects)
            fail(QStringLiteral("more than %1 redirects").arg(maxRedirects));
        else if (!IsWebLink(target.toString()))
            fail(QStringLiteral("redirected to an address that is not http or https"));
        else
            emit reply->redirectAllowed();
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            fail(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Reads at most one byte past maxBytes in all: with maxBytes 100 and 90 bytes held it asks
        // for 11, so going over is seen without buffering an oversized body.
        result.Body += reply->read(maxBytes + 1 - result.Body.size());
        if (result.Body.size() > maxBytes)
            fail(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    // The transfer time-out only watches for silence; a server that trickles
    // a byte now and then is stopped by this one.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { fail(QStringLiteral("timed out")); });
    // Counts from here for the whole request, redirects included, unlike the transfer time-out set
    // above.
    deadline.start(timeoutMs);
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested())
            fail(QStringLiteral("cancelled"));
    });
    cancelPoll.start(CancelPollMs);

    // exec is entered only while the reply still runs, since quit is connected to finished alone.
    if (!reply->isFinished())
        loop.exec();

    if (result.Ok() && reply->error() != QNetworkReply::NoError)
        result.Error = reply->errorString();
    if (result.Ok()) {
        // Picks up bytes left after the last readyRead, under the same one-byte-over limit.
        result.Body += reply->read(maxBytes + 1 - result.Body.size());
        if (result.Body.size() > maxBytes)
            result.Error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
    }
    // A missing status reads as 0, so a reply with no HTTP answer also fails here, but only when
    // no earlier reason was set.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (result.Ok() && (status < 200 || status > 299))
        result.Error = QStringLiteral("HTTP status %1").arg(status);
    if (!result.Ok())
        result.Body.clear();
    return result;
}
