#pragma once
// A chapter rule of the reader's own: a regular expression that heading
// lines match, with the number of lines it matches in the open book and the
// first of them, kept up to date while it is typed. Matching runs on a
// thread of its own, so a long book never holds the typing up.

#include "app/model/SourceLines.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class TJobThread;
struct TPatternMatches;

class TFrmChapterRule : public QDialog
{
    Q_OBJECT
public:
    // Rows of the preview at most.
    static constexpr int PreviewRows = 200;

    TFrmChapterRule(TSourceTextPtr text, const QString& pattern, QWidget* parent = nullptr);

    QString Pattern() const;

signals:
    // The count and preview for the text in the box are shown.
    void MatchesShown();

private:
    void EditPatternChange();
    void MatchNow();
    void ShowMatches(const TPatternMatches& matches);

    TSourceTextPtr FText;
    TJobThread* FJobs = nullptr;
    QTimer* FTypingPause = nullptr;

    QLabel* LabelPattern = nullptr;
    QLineEdit* EditPattern = nullptr;
    QLabel* LabelCount = nullptr;
    QListWidget* ListPreview = nullptr;
    QLabel* LabelHint = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
};

// Shows the dialog modally over text, starting with pattern; the pattern
// chosen, or nothing when cancelled.
std::optional<QString> PickChapterPattern(QWidget* parent, TSourceTextPtr text, const QString& pattern);
