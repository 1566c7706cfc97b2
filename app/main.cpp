#include "app/UiLanguage.h"
#include "app/UnitFolvane.h"
#include "app/view/TextDrawer.h"

#include <QApplication>
#include <QScreen>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    // Ties the window to packaging/quillmere.desktop (its icon and name) on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));

    QTranslator qtTranslator;
    InstallChineseQtTranslations(qtTranslator);
    RegisterFontSubstitutions();

    TFrmFolvane window;
    // Without a window manager (Xvfb) nothing maximises the window: fill the screen ourselves.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    window.OpenCommandLine(QApplication::arguments().mid(1));
    return QApplication::exec();
}
