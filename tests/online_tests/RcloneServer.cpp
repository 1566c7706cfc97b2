/*
 * Runs an external rclone process that serves a temporary folder over WebDAV on a loopback port
 * fixed at construction. Start launches the process and polls the port until it accepts a
 * connection. Stop terminates it, and the destructor calls Stop, so the process ends with the
 * object.
 */
#include "RcloneServer.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace
{

// Binds a probe to a free port and returns its number. The probe closes on return, so the port is
// free again but nothing reserves it.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

TRcloneServer::TRcloneServer(QString user, QString password)
    : FUser(std::move(user))
    , FPassword(std::move(password))
    , FPort(FreePort())
{
}

TRcloneServer::~TRcloneServer()
{
    Stop();
}

bool TRcloneServer::Start()
{
    QStringList arguments { QStringLiteral("serve"), QStringLiteral("webdav"), FRoot.path(), QStringLiteral("--addr"),
        QStringLiteral("127.0.0.1:%1").arg(FPort), QStringLiteral("--config"), QStringLiteral("/dev/null") };
    if (!FUser.isEmpty())
        arguments << QStringLiteral("--user") << FUser << QStringLiteral("--pass") << FPassword;
    // Merged channels let a failed start report everything the process printed through a single
    // readAll.
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(QStringLiteral("rclone"), arguments);
    if (!FProcess.waitForStarted(5000)) {
        FError = QStringLiteral("rclone did not start: ") + FProcess.errorString();
        return false;
    }
    // Polls about every 50 ms for up to ten seconds. It stops early if the process has exited,
    // because then nothing will ever listen.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, FPort);
        if (socket.waitForConnected(200))
            return true;
        if (FProcess.state() != QProcess::Running)
            break;
        QThread::msleep(50);
    }
    FError = QStringLiteral("rclone is not listening: ") + QString::fromLocal8Bit(FProcess.readAll());
    return false;
}

void TRcloneServer::Stop()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.terminate();
    // Falls back to kill when the polite terminate is ignored for five seconds; the second wait
    // lets the kill take effect.
    if (!FProcess.waitForFinished(5000))
        FProcess.kill();
    FProcess.waitForFinished(5000);
}

QString TRcloneServer::Url(const QString& folder) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(FPort).arg(folder);
}
