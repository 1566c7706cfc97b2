#include "common/UrlPolicy.h"

#include <QUrl>

bool IsOpenableAddress(const QString& address)
{
    // Strict parsing, and no blanks or control characters anywhere: the text
    // that is checked is the text that is opened, with nothing for a shell to
    // read differently.
    for (const QChar c : address) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (address.isEmpty() || !url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return url.path().contains(QLatin1Char('@'));
    return false;
}
