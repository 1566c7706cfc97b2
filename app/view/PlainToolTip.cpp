#include "app/view/PlainToolTip.h"

#include <QTextDocument>

QString PlainToolTip(const QString& text)
{
    // The same guess the tool tip makes: text it would show plain stays as it is.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
