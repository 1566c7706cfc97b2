#include "app/UiLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallChineseQtTranslations(QTranslator& translator)
{
    // A GTK or portal file dialog follows the desktop's locale, not our catalogue.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_zh_CN pulls in qtbase_zh_CN and the other modules' catalogues.
    if (!translator.load(QStringLiteral("qt_zh_CN"), folder)
        && !translator.load(QStringLiteral("qtbase_zh_CN"), folder))
        return false;
    return QCoreApplication::installTranslator(&translator);
}
