#pragma once
// A small HTTP/1.1 server on 127.0.0.1 inside the test process. Each path is
// given what to answer: a body, a redirect, silence (a server that stalls) or
// an endless-seeming flood. It runs on the test's thread, so a test that waits
// for a download thread must spin the event loop (QTest::qWaitFor).

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

class TLocalHttpServer : public QObject
{
public:
    TLocalHttpServer();

    // The full address of path on this server.
    QString Url(const QString& path) const;

    void Serve(const QString& path, const QByteArray& body, int status = 200);
    void Redirect(const QString& path, const QString& location);
    // Accepts the request and never answers.
    void Stall(const QString& path);
    // Sends bytes of filler without announcing the length.
    void Flood(const QString& path, qint64 bytes);
    // Announces announced bytes, sends sent of them, and closes the connection.
    void Drop(const QString& path, qint64 announced, qint64 sent);

    // Requests seen for path so far.
    int Requests(const QString& path) const { return FRequests.value(path); }

private:
    struct TRoute {
        enum TKind { Answer, Redirect, Stall, Flood, Drop } Kind = Answer;
        QByteArray Body;
        int Status = 200;
        QString Location;
        qint64 FloodBytes = 0;
        qint64 Announced = 0;
    };

    void Accept();
    void Answer(QTcpSocket* socket);

    QTcpServer FServer;
    QHash<QString, TRoute> FRoutes;
    QHash<QString, int> FRequests;
};
