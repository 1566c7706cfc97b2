/*
 * Maps each sync error kind to the fixed sentence the status line and the test button show; Detail
 * is not read, so two errors of one kind read alike.
 */
#include "app/library/SyncTransport.h"

QString SyncErrorText(const TSyncError& error)
{
    switch (error.Kind) {
    case TSyncErrorKind::None:
        return QStringLiteral("连接正常");
    case TSyncErrorKind::Unreachable:
        return QStringLiteral("无法连接同步服务器");
    case TSyncErrorKind::Timeout:
        return QStringLiteral("同步服务器响应超时");
    case TSyncErrorKind::Tls:
        return QStringLiteral("服务器的安全证书无效，已拒绝连接");
    case TSyncErrorKind::Unauthorized:
        return QStringLiteral("用户名或密码错误");
    case TSyncErrorKind::Forbidden:
        return QStringLiteral("服务器拒绝访问此文件夹");
    case TSyncErrorKind::NoSpace:
        return QStringLiteral("同步空间已满");
    case TSyncErrorKind::TooLarge:
        return QStringLiteral("服务器返回的数据过大");
    case TSyncErrorKind::Insecure:
        return QStringLiteral("公网地址必须使用 https");
    case TSyncErrorKind::Other:
        return QStringLiteral("同步失败");
    }
    // Reached only for a value outside the named kinds, such as one cast from an integer; the
    // caller then gets an empty text.
    return {};
}
