#include "online/HttpGet.h"
#include "LocalHttpServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace
{

constexpr qint64 Limit = 1 << 20;

} // namespace

// The server answers on this thread; HttpGet's own event loop lets it.
TEST(HttpGet, BoundedByTimeSizeAndRedirects)
{
    TLocalHttpServer server;
    server.Serve(QStringLiteral("/ok"), "body");
    server.Serve(QStringLiteral("/exact"), QByteArray(Limit, 'e'));
    server.Serve(QStringLiteral("/big"), QByteArray(Limit + 1, 'b'));
    server.Serve(QStringLiteral("/missing"), "gone", 404);
    server.Stall(QStringLiteral("/stall"));
    server.Flood(QStringLiteral("/flood"), 10 << 20);
    server.Redirect(QStringLiteral("/hop"), server.Url(QStringLiteral("/ok")));
    server.Redirect(QStringLiteral("/file"), QStringLiteral("file:///etc/passwd"));
    server.Redirect(QStringLiteral("/loop"), server.Url(QStringLiteral("/loop")));
    // Why a download failed is for developers only; the cases that could also end by
    // the time-out say which limit stopped them.
    const struct {
        QString Path;
        bool Ok;
        qint64 Size;
        const char* Why;
    } cases[] = {
        { QStringLiteral("/ok"), true, 4, "" },
        { QStringLiteral("/exact"), true, Limit, "" },
        { QStringLiteral("/big"), false, 0, "larger" },
        { QStringLiteral("/missing"), false, 0, "" },
        { QStringLiteral("/stall"), false, 0, "timed out" },
        { QStringLiteral("/flood"), false, 0, "larger" },
        { QStringLiteral("/hop"), true, 4, "" },
        { QStringLiteral("/file"), false, 0, "" },
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const TGetResult got = HttpGet(server.Url(c.Path), 300, 3, Limit);
        EXPECT_EQ(got.Ok(), c.Ok) << c.Path.toStdString() << " " << got.Error.toStdString();
        EXPECT_EQ(got.Body.size(), c.Size) << c.Path.toStdString();
        EXPECT_TRUE(got.Error.contains(QLatin1String(c.Why))) << c.Path.toStdString() << " " << got.Error.toStdString();
        EXPECT_LT(clock.elapsed(), 2000) << c.Path.toStdString();
    }

    // With a long time-out, only the redirect limit can end an endless chain quickly.
    QElapsedTimer clock;
    clock.start();
    const TGetResult loop = HttpGet(server.Url(QStringLiteral("/loop")), 10000, 3, Limit);
    EXPECT_FALSE(loop.Ok());
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(HttpGet, OnlyHttpAndHttpsAreFetched)
{
    for (const char* address : { "file:///etc/passwd", "qrc:/icons/app.svg", "data:,hello", "" }) {
        const TGetResult got = HttpGet(QString::fromLatin1(address), 300, 3, Limit);
        EXPECT_FALSE(got.Ok()) << address;
        EXPECT_TRUE(got.Body.isEmpty()) << address;
    }
}
