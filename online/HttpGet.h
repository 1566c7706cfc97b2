#pragma once
// One bounded HTTP GET, run to its end in the calling thread (a download
// thread, never the user-interface thread). Whatever the server does, the
// call ends within the time-out, holds at most maxBytes, follows only a few
// redirects and only to http or https, and gives up at once when the calling
// thread is asked to stop.

#include <QByteArray>
#include <QString>

struct TDownloadLimits {
    int TimeoutMs = 15000; // the whole request, redirects included
    int MaxRedirects = 3;
    qint64 MaxListBytes = 1 << 20;
    qint64 MaxPicBytes = 4 << 20;
};

struct TGetResult {
    QByteArray Body;
    QString Error; // empty when the whole body arrived with a success status

    bool Ok() const { return Error.isEmpty(); }
};

// The body of address, or why there is none. Runs a local event loop; the
// calling thread's interruption request (QThread::requestInterruption) aborts it.
TGetResult HttpGet(const QString& address, int timeoutMs, int maxRedirects, qint64 maxBytes);
