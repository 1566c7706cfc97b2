#pragma once
#include "dialogs/Prompter.h"

class TSpeaker;

// The real prompter: Qt dialogs with Chinese button texts. The interface is
// the dialogs' own, so a dialog never includes the window's headers.
class TQtPrompter : public TPrompter
{
public:
    void Notice(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    QStringList PickOpenFiles(
        QWidget* parent, const QString& title, const QString& folder, const QString& filter) override;
    QString PickFolder(QWidget* parent, const QString& title, const QString& folder) override;
    std::optional<TFontChoice> PickFont(QWidget* parent, const TFontChoice& initial) override;
    std::optional<QColor> PickColor(QWidget* parent, const QColor& initial) override;
    bool ConfirmSetMark(QWidget* parent) override;
    std::optional<int> PickLineSpacing(QWidget* parent, int lineSpacing) override;
    bool EditOptions(QWidget* parent, TSettings& settings, const QString& appDir) override;
    std::optional<QString> PickChapterPattern(QWidget* parent, TSourceTextPtr text, const QString& pattern) override;

    // The speaker whose voices the options dialog lists and tries; none by default.
    void SetSpeaker(TSpeaker* speaker) { FSpeaker = speaker; }

private:
    TSpeaker* FSpeaker = nullptr;
};
