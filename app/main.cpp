#include "app/UiLanguage.h"
#include "app/UnitFolvane.h"
#include "app/library/ChapterListCommand.h"
#include "app/view/TextDrawer.h"
#include "common/AppPaths.h"
#include "common/TerminationSignals.h"

#include <QApplication>
#include <QScreen>
#include <QSessionManager>
#include <QTranslator>

int main(int argc, char* argv[])
{
    // Answered without a window, so it runs where there is no display.
    if (argc >= 2 && qstrcmp(argv[1], ListChaptersOption) == 0) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
        return RunListChapters(QCoreApplication::arguments().mid(2), StateDir());
    }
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
    // A logout, a shutdown or a kill saves what the close box saves.
    TTerminationSignals termination;
    QObject::connect(&termination, &TTerminationSignals::Requested, &window, [&window] {
        window.SaveSessionQuietly();
        QApplication::quit();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
        [&window](QSessionManager&) { window.SaveSessionQuietly(); });

    const QStringList paths = QApplication::arguments().mid(1);
    if (paths.isEmpty())
        window.OpenLastBookWhenAsked();
    else
        window.OpenCommandLine(paths);
    // Closed while the first book was still being read: nothing is left to run.
    if (window.IsClosed())
        return 0;
    return QApplication::exec();
}
