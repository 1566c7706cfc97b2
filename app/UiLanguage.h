#pragma once
// The whole interface is Chinese, also where Qt draws it: standard buttons,
// the file, folder, colour and message dialogs. The user's locale still rules
// numbers, dates and the order of names.

class QTranslator;

// Loads Qt's own Chinese catalogue into translator and installs it whatever the
// locale, and turns off the desktop's native dialogs, which would speak the
// desktop's language. False when the catalogue is missing (Qt then shows
// English); the translator must outlive its use.
bool InstallChineseQtTranslations(QTranslator& translator);
