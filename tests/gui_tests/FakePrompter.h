#pragma once
// A prompter that records every question and answers from a script.

#include "app/Prompter.h"
#include "dialogs/UnitConfim.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// What a picker was asked: its title, starting folder and filter.
struct TPickRequest {
    QString Title;
    QString Folder;
    QString Filter;
};

// Filled only by TFakePrompter. Confirms counts every ConfirmSetMark call, including those the
// real count-down dialog answers.
struct TPrompterLog {
    std::vector<TPickRequest> Picks;
    QStringList Notices;
    QStringList Questions;
    QStringList Errors;
    int Confirms = 0;
    QStringList Patterns; // the pattern each chapter-rule dialog started with
};

class TFakePrompter : public TPrompter
{
public:
    explicit TFakePrompter(TPrompterLog* log)
        : FLog(log)
    {
    }

    // Each queue is consumed front first, one entry per call; a null pointer behaves like an empty
    // queue.
    std::deque<bool>* QuestionAnswers = nullptr;
    std::deque<bool>* ConfirmAnswers = nullptr;
    std::deque<QStringList>* OpenFilesAnswers = nullptr;
    std::deque<QString>* FolderAnswers = nullptr;
    std::deque<std::optional<TFontChoice>>* FontAnswers = nullptr;
    std::deque<std::optional<int>>* LineSpacingAnswers = nullptr;
    std::deque<std::function<void(TSettings&)>>* OptionsAnswers = nullptr;
    std::deque<std::optional<QColor>>* ColorAnswers = nullptr;
    std::deque<std::optional<QString>>* PatternAnswers = nullptr;
    // When set, the real count-down dialog runs on this short clock and answers by itself.
    int* CountDownTickMs = nullptr;

    void Notice(QWidget*, const QString& text) override { FLog->Notices << text; }
    bool Question(QWidget*, const QString& text) override
    {
        FLog->Questions << text;
        // A question with no scripted answer is answered no.
        return Take(QuestionAnswers, false);
    }
    void Error(QWidget*, const QString& text) override { FLog->Errors << text; }
    QStringList PickOpenFiles(QWidget*, const QString& title, const QString& folder, const QString& filter) override
    {
        FLog->Picks.push_back({ title, folder, filter });
        return Take(OpenFilesAnswers, QStringList());
    }
    QString PickFolder(QWidget*, const QString& title, const QString& folder) override
    {
        FLog->Picks.push_back({ title, folder, QString() });
        return Take(FolderAnswers, QString());
    }
    std::optional<TFontChoice> PickFont(QWidget*, const TFontChoice&) override
    {
        return Take(FontAnswers, std::optional<TFontChoice>());
    }
    std::optional<QColor> PickColor(QWidget*, const QColor&) override
    {
        return Take(ColorAnswers, std::optional<QColor>());
    }
    std::optional<int> PickLineSpacing(QWidget*, int) override
    {
        return Take(LineSpacingAnswers, std::optional<int>());
    }
    // Each answer edits the settings as the user would in the dialog; none is Cancel.
    bool EditOptions(QWidget*, TSettings& settings, const QString&) override
    {
        // An empty function stands for Cancel: the settings are left untouched and false is
        // returned.
        const auto edit = Take(OptionsAnswers, std::function<void(TSettings&)>());
        if (!edit)
            return false;
        edit(settings);
        return true;
    }
    std::optional<QString> PickChapterPattern(QWidget*, TSourceTextPtr, const QString& pattern) override
    {
        FLog->Patterns << pattern;
        return Take(PatternAnswers, std::optional<QString>());
    }
    bool ConfirmSetMark(QWidget* parent) override
    {
        ++FLog->Confirms;
        // On this path ConfirmAnswers is not consumed; the dialog's own result decides.
        if (CountDownTickMs && *CountDownTickMs > 0) {
            TFrmConfim dialog(parent, *CountDownTickMs);
            return dialog.exec() == QDialog::Accepted;
        }
        return Take(ConfirmAnswers, false);
    }

private:
    // Copies the front answer and pops it, so repeated calls walk through the script in order;
    // once the queue is exhausted, every later call gets the fallback.
    template <typename T> static T Take(std::deque<T>* answers, T fallback)
    {
        if (!answers || answers->empty())
            return fallback;
        T answer = answers->front();
        answers->pop_front();
        return answer;
    }

    // Not owned; the test keeps the log alive.
    TPrompterLog* FLog;
};
