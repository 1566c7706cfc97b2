#pragma once
// Handing a file to the desktop: the program associated with its type, a
// program the user chooses, and a sheet of the file's properties; and handing
// a web or mail address to the browser or the mail program. The window
// reaches the desktop only through this, so tests record the calls instead
// of starting programs or showing the desktop's dialogs.

#include <QString>

class TShell
{
public:
    virtual ~TShell() = default;

    // Opens the file with the program associated with its type. False when
    // that failed; the real shell has then offered the choice of a program.
    virtual bool OpenFile(const QString& path) = 0;
    // Lets the user choose a program and opens the file with it.
    virtual void OpenWith(const QString& path) = 0;
    virtual void ShowProperties(const QString& path) = 0;
    // Opens an http, https or mailto address (IsOpenableAddress); anything
    // else is refused without running anything. False when refused or failed.
    virtual bool OpenURL(const QString& url) = 0;
};
