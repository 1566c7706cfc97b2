/*
 * Returns an empty string while bookPath is still a file, and otherwise the notice followed by the
 * path in native separators.
 */
#include "app/library/EncodingChoiceCheck.h"

#include <QDir>
#include <QFileInfo>

QString EncodingChoiceRefusal(const QString& bookPath)
{
    if (QFileInfo(bookPath).isFile())
        return {};
    return QStringLiteral("文件已被删除或移走，编码未更改\r\n") + QDir::toNativeSeparators(bookPath);
}
