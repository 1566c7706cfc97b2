/*
 * Serves canned HTTP/1.1 answers on a loopback port picked by the system, all on the thread that
 * owns the object. The route setters fill a table keyed by path, and tests call them before any
 * request arrives. Accept hooks each new socket to Answer. Answer gathers the request bytes in a
 * property on the socket until the blank line that ends the headers, counts the path, and writes
 * whatever the route's kind asks for. A later route for the same path replaces the earlier one,
 * and a path with no route gets an empty 404.
 */
#include "LocalHttpServer.h"

#include <QTcpSocket>

TLocalHttpServer::TLocalHttpServer()
{
    // Listening on port 0, the default, lets the system choose a free port. Url reads it back
    // through serverPort, so no test hard-codes a port.
    FServer.listen(QHostAddress::LocalHost);
    connect(&FServer, &QTcpServer::newConnection, this, &TLocalHttpServer::Accept);
}

QString TLocalHttpServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path);
}

void TLocalHttpServer::Serve(const QString& path, const QByteArray& body, int status)
{
    TRoute route;
    route.Body = body;
    route.Status = status;
    // insert replaces any route already set for this path, so the last setter called for a path
    // wins.
    FRoutes.insert(path, route);
}

void TLocalHttpServer::Redirect(const QString& path, const QString& location)
{
    TRoute route;
    route.Kind = TRoute::Redirect;
    route.Location = location;
    FRoutes.insert(path, route);
}

void TLocalHttpServer::Stall(const QString& path)
{
    TRoute route;
    route.Kind = TRoute::Stall;
    FRoutes.insert(path, route);
}

void TLocalHttpServer::Flood(const QString& path, qint64 bytes)
{
    TRoute route;
    route.Kind = TRoute::Flood;
    route.FloodBytes = bytes;
    FRoutes.insert(path, route);
}

void TLocalHttpServer::Drop(const QString& path, qint64 announced, qint64 sent)
{
    TRoute route;
    route.Kind = TRoute::Drop;
    route.Announced = announced;
    // Drop reuses FloodBytes for the count actually sent, while Announced holds the Content-Length
    // it claims.
    route.FloodBytes = sent;
    FRoutes.insert(path, route);
}

void TLocalHttpServer::Accept()
{
    // Takes every pending connection in one call, since several may queue before the slot runs.
    while (QTcpSocket* socket = FServer.nextPendingConnection()) {
        // Parenting each socket to the server ends its life with the server even if the peer never
        // disconnects. deleteLater on disconnect frees it sooner.
        socket->setParent(this);
        // readyRead can fire several times for one request, so Answer must cope with partial data.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TLocalHttpServer::Answer(QTcpSocket* socket)
{
    // Request bytes arrive in pieces. They build up in a dynamic property on the socket itself, so
    // no table per connection is needed.
    QByteArray request = socket->property("Request").toByteArray() + socket->readAll();
    socket->setProperty("Request", request);
    // Waits for the end of the headers. The Answered flag stops a second reply when more bytes,
    // such as a request body, arrive after the first answer.
    if (!request.contains("\r\n\r\n") || socket->property("Answered").toBool())
        return;
    socket->setProperty("Answered", true);
    // Takes the target from the request line: "GET /dav/ HTTP/1.1" splits into three words, and
    // word 1 is "/dav/". A line with no second word gives an empty path, which falls through to
    // the 404.
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() >= 2 ? QString::fromLatin1(words[1]) : QString();
    // Counted before the route lookup, so Requests also counts paths that got a 404 and paths that
    // stall.
    FRequests[path] += 1;
    const auto found = FRoutes.constFind(path);
    if (found == FRoutes.constEnd()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const TRoute& route = found.value();
    switch (route.Kind) {
    case TRoute::Stall:
        // Leaves the socket open and silent; only the client's own time-out ends this request.
        return;
    case TRoute::Redirect:
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + route.Location.toUtf8()
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
    case TRoute::Flood:
        // No Content-Length is sent, so the client can learn the size only by reading until the
        // connection closes.
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        socket->write(QByteArray(route.FloodBytes, 'x'));
        break;
    case TRoute::Drop:
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(route.Announced) + "\r\n\r\n");
        socket->write(QByteArray(route.FloodBytes, 'x'));
        socket->flush();
        // Sends fewer bytes than announced and then drops the connection at once, so the client
        // sees a body cut short. flush first hands the written bytes to the socket.
        socket->abort();
        return;
    case TRoute::Answer:
        socket->write("HTTP/1.1 " + QByteArray::number(route.Status) + " Status\r\nContent-Length: "
            + QByteArray::number(route.Body.size()) + "\r\nConnection: close\r\n\r\n" + route.Body);
        break;
    }
    // Closes once the queued bytes are written, which matches the Connection: close each of these
    // answers declares.
    socket->disconnectFromHost();
}
