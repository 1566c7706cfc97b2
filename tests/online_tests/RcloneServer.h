#pragma once
// Debian's rclone serving a temporary folder over WebDAV on a loopback port,
// with or without a user, for as long as the object lives. Stop and Start
// again keep the port and the folder: a server that went away and came back.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TRcloneServer
{
public:
    explicit TRcloneServer(QString user = {}, QString password = {});
    ~TRcloneServer();

    bool Start();
    void Stop();
    // The address of a folder under the served root.
    QString Url(const QString& folder = QStringLiteral("quillmere/")) const;
    QString Root() const { return FRoot.path(); }
    QString StartError() const { return FError; }

private:
    QTemporaryDir FRoot;
    QString FUser;
    QString FPassword;
    quint16 FPort = 0;
    QProcess FProcess;
    QString FError;
};
