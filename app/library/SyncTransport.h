#pragma once
// Where the device files of all machines meet: a WebDAV folder or a folder a
// sync client keeps in step. A transport lists the folder, fetches a file,
// puts this machine's own file and creates the folder; each call ends within
// the transport's time-out and reports what went wrong in a kind the status
// line can name. Calls run on a worker thread, never the window's.

#include <QByteArray>
#include <QString>

#include <vector>

enum class TSyncErrorKind {
    None,
    Unreachable, // no connection, refused, dropped
    Timeout,
    Tls, // certificate or handshake: never ignored
    Unauthorized, // 401
    Forbidden, // 403
    NoSpace, // 507, or a full disk
    TooLarge, // past a size cap
    Insecure, // plain http to a public address
    Other,
};

struct TSyncError {
    TSyncErrorKind Kind = TSyncErrorKind::None;
    QString Detail; // for the curious: status line, path, system message

    explicit operator bool() const { return Kind != TSyncErrorKind::None; }
};

// The error in plain words for the status line and the test button.
QString SyncErrorText(const TSyncError& error);

struct TSyncRemoteFile {
    QString Name; // file name only
    QString Tag; // changes whenever the content does: ETag, or modification time and size
    qint64 Size = -1; // -1 when the listing does not say
};

struct TSyncListing {
    std::vector<TSyncRemoteFile> Files;
    bool FolderMissing = false;
    TSyncError Error;
};

struct TSyncFetch {
    QByteArray Body;
    TSyncError Error;
};

class TSyncTransport
{
public:
    virtual ~TSyncTransport() = default;

    virtual TSyncListing List() = 0;
    // At most maxBytes; a larger file is a TooLarge error.
    virtual TSyncFetch Get(const QString& name, qint64 maxBytes) = 0;
    virtual TSyncError Put(const QString& name, const QByteArray& bytes) = 0;
    virtual TSyncError MakeFolder() = 0;
    // Bytes sent and received so far, headers included where known.
    virtual qint64 BytesMoved() const { return 0; }
};
