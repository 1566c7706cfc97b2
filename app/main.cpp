#include "app/CommandLine.h"
#include "app/Prompter.h"
#include "app/UiLanguage.h"
#include "app/UnitFolvane.h"
#include "app/library/ChapterListCommand.h"
#include "app/view/TextDrawer.h"
#include "common/AppPaths.h"
#include "common/FileNameBytes.h"
#include "common/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QTranslator>

#include <unistd.h>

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
        // An open box runs its own event loop: nobody will answer it now.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
        QApplication::quit();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
        [&window](QSessionManager&) { window.SaveSessionQuietly(); });

    // QApplication took its own options out of argv; the rest are names in the system's bytes.
    QList<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args << QByteArray(argv[i]);
    // Opened from the event loop: a box the open shows (a book too large) is
    // then inside it, and a signal ends the program while the box is up.
    QTimer::singleShot(0, &window, [&window, args] {
        if (window.IsClosed())
            return;
        if (args.isEmpty()) {
            window.OpenLastBookWhenAsked();
            return;
        }
        QByteArray current(4096, '\0');
        current = ::getcwd(current.data(), size_t(current.size())) ? QByteArray(current.constData()) : QByteArray(".");
        const TCommandLine line = ReadCommandLine(args, current, NameLinkFolder());
        for (const QString& path : line.NotFiles)
            TQtPrompter().Error(&window, NotAFileMessage(path));
        // A signal may have ended the session while a box was up.
        if (!line.Paths.isEmpty() && !window.IsClosed())
            window.OpenCommandLine(line.Paths);
    });
    return QApplication::exec();
}
