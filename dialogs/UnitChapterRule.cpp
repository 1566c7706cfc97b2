/*
 * Runs the chapter-rule dialog. Each edit of the pattern cancels any running match, turns OK off
 * and restarts a single-shot pause timer. When the pause ends, MatchNow hands the match to the job
 * thread, and the closure it returns calls ShowMatches to fill in the count and the preview. OK is
 * turned on only in ShowMatches, for a valid pattern that matches at least one line. MatchesShown
 * is emitted at each end of a match cycle.
 */
#include "dialogs/UnitChapterRule.h"

#include "app/library/ChapterChoiceStore.h"
#include "app/library/JobThread.h"
#include "dialogs/DialogButtons.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace
{

// Long enough to let a word be typed, short enough to feel live.
constexpr int TypingPauseMs = 250;

} // namespace

TFrmChapterRule::TFrmChapterRule(TSourceTextPtr text, const QString& pattern, QWidget* parent)
    : QDialog(parent)
    , FText(std::move(text))
    , FJobs(new TJobThread(QStringLiteral("ChapterRule"), this))
    , FTypingPause(new QTimer(this))
{
    setObjectName(QStringLiteral("FrmChapterRule"));
    setWindowTitle(QStringLiteral("自定义章节规则"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    LabelPattern = new QLabel(QStringLiteral("章节标题所在行匹配的正则表达式(&R)："), this);
    LabelPattern->setObjectName(QStringLiteral("LabelPattern"));
    layout->addWidget(LabelPattern);
    EditPattern = new QLineEdit(pattern, this);
    EditPattern->setObjectName(QStringLiteral("EditPattern"));
    EditPattern->setMinimumWidth(360);
    LabelPattern->setBuddy(EditPattern);
    layout->addWidget(EditPattern);
    LabelHint
        = new QLabel(QStringLiteral("去掉首尾空白后的一行，含有匹配即为标题；例如 ^第.{1,9}章 或 ^【.+】$"), this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    // Plain text, so the hint with its example patterns is never read as rich text.
    LabelHint->setTextFormat(Qt::PlainText);
    LabelHint->setWordWrap(true);
    layout->addWidget(LabelHint);
    LabelCount = new QLabel(this);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    LabelCount->setTextFormat(Qt::PlainText);
    layout->addWidget(LabelCount);
    ListPreview = new QListWidget(this);
    ListPreview->setObjectName(QStringLiteral("ListPreview"));
    ListPreview->setUniformItemSizes(true);
    ListPreview->setMinimumHeight(240);
    // The stretch factor gives the preview any extra height.
    layout->addWidget(ListPreview, 1);

    const TOkCancel buttons = MakeOkCancel(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addWidget(buttons.Box);

    // Each start() restarts the countdown. Three keys typed 100 ms apart give one match, 250 ms
    // after the third key.
    FTypingPause->setSingleShot(true);
    FTypingPause->setInterval(TypingPauseMs);
    connect(FTypingPause, &QTimer::timeout, this, &TFrmChapterRule::MatchNow);
    connect(EditPattern, &QLineEdit::textChanged, this, &TFrmChapterRule::EditPatternChange);

    // This goes through the same steps as a keystroke, then matches at once instead of waiting for
    // the pause.
    EditPatternChange();
    MatchNow();
}

QString TFrmChapterRule::Pattern() const
{
    return EditPattern->text();
}

void TFrmChapterRule::EditPatternChange()
{
    // Until the new pattern is matched, OK would keep what is not shown.
    FJobs->Cancel();
    BtnOK->setEnabled(false);
    // An empty pattern shows no "matching" note, since MatchNow will clear the label anyway.
    LabelCount->setText(EditPattern->text().isEmpty() ? QString() : QStringLiteral("匹配中…"));
    FTypingPause->start();
}

void TFrmChapterRule::MatchNow()
{
    // Stopped so that a direct call is not followed by a second match when the pending pause runs
    // out.
    FTypingPause->stop();
    const QString pattern = EditPattern->text();
    // With no pattern or no text there is nothing to match. The list and count are cleared, OK
    // stays off, and the signal still fires so that anyone waiting sees the cycle end.
    if (pattern.isEmpty() || !FText) {
        ListPreview->clear();
        LabelCount->clear();
        BtnOK->setEnabled(false);
        emit MatchesShown();
        return;
    }
    // The worker captures its own copy of FText and of the pattern. The cancelled flag is passed
    // to MatchPattern so that a newer edit can stop the match early.
    FJobs->Run([this, text = FText, pattern](const std::atomic<bool>& cancelled) -> TJobThread::TDelivery {
        // The result is held through a shared pointer that the returned closure captures, and that
        // closure later hands it to ShowMatches.
        auto matches = std::make_shared<TPatternMatches>(MatchPattern(*text, pattern, PreviewRows, &cancelled));
        return [this, matches] { ShowMatches(*matches); };
    });
}

void TFrmChapterRule::ShowMatches(const TPatternMatches& matches)
{
    ListPreview->clear();
    if (!matches.Valid) {
        LabelCount->setText(QStringLiteral("规则有误：%1").arg(matches.Error));
        BtnOK->setEnabled(false);
        emit MatchesShown();
        return;
    }
    LabelCount->setText(QStringLiteral("匹配 %1 行").arg(matches.Count));
    for (const TChapterHeading& heading : matches.Preview)
        ListPreview->addItem(
            QStringLiteral("%1　%2").arg(qint64(heading.Line) + 1).arg(HeadingTitle(*FText, heading.Line)));
    // A rule that finds nothing would only empty the list.
    BtnOK->setEnabled(matches.Count > 0);
    emit MatchesShown();
}

std::optional<QString> PickChapterPattern(QWidget* parent, TSourceTextPtr text, const QString& pattern)
{
    TFrmChapterRule dialog(std::move(text), pattern, parent);
    // Any ending other than acceptance gives no pattern.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Pattern();
}
