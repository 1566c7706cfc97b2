/*
 * Implements the prompter with Qt's stock message, file, folder and colour dialogs and the
 * application's own font, line-spacing, options and chapter-rule dialogs. All three message boxes
 * go through ShowPlainText, so outside text is never parsed as markup. Their button captions are
 * replaced with Chinese ones after each box is built. Each pick reports a cancel as an empty
 * optional, list or string, so callers test for that before using a result. Opened file names pass
 * through a byte-path fallback before they reach the caller.
 */
#include "app/Prompter.h"

#include "dialogs/UnitOptions.h"

#include "app/view/UnitLineSpace.h"
#include "common/FileNameBytes.h"
#include "dialogs/UnitChapterRule.h"
#include "dialogs/UnitConfim.h"
#include "dialogs/UnitFont.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace
{

// Messages carry file names, chapter titles and other text from outside:
// guessed rich text would load any picture or file named in an <img>.
void ShowPlainText(QMessageBox& box, const QString& text)
{
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
}

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    // The box is built with empty text so that the real text is set only after the format has been
    // forced to plain.
    QMessageBox box(icon, caption, QString(), QMessageBox::Ok, parent);
    ShowPlainText(box, text);
    // The Ok button was requested in the constructor, so button() finds it here.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

} // namespace

void TQtPrompter::Notice(QWidget* parent, const QString& text)
{
    ShowMessage(parent, QMessageBox::Information, QStringLiteral("提示"), text);
}

bool TQtPrompter::Question(QWidget* parent, const QString& text)
{
    QMessageBox box(
        QMessageBox::Question, QStringLiteral("确认"), QString(), QMessageBox::Yes | QMessageBox::No, parent);
    ShowPlainText(box, text);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    // Any result other than Yes, including closing the box, counts as a refusal.
    return box.exec() == QMessageBox::Yes;
}

void TQtPrompter::Error(QWidget* parent, const QString& text)
{
    ShowMessage(parent, QMessageBox::Critical, QStringLiteral("错误"), text);
}

QStringList TQtPrompter::PickOpenFiles(
    QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    // An empty list means the user cancelled, and the loop below then does nothing.
    QStringList files = QFileDialog::getOpenFileNames(parent, title, folder, filter);
    // A name that is not UTF-8 comes back unreadable: reach the file by its bytes.
    for (QString& file : files)
        file = OpenablePathOfLossyName(file, NameLinkFolder());
    return files;
}

QString TQtPrompter::PickFolder(QWidget* parent, const QString& title, const QString& folder)
{
    // The result is an empty string when the user cancels.
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

std::optional<TFontChoice> TQtPrompter::PickFont(QWidget* parent, const TFontChoice& initial)
{
    TFrmFont dialog(initial.Font, initial.Color, parent);
    // Any result but Accepted, such as closing the window, gives no choice, so the caller keeps
    // its current font and colour.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return TFontChoice { dialog.SelectedFont(), dialog.SelectedColor() };
}

std::optional<QColor> TQtPrompter::PickColor(QWidget* parent, const QColor& initial)
{
    const QColor color = QColorDialog::getColor(initial, parent);
    // QColorDialog::getColor returns an invalid colour on cancel, and that is turned into an empty
    // optional here.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

bool TQtPrompter::ConfirmSetMark(QWidget* parent)
{
    // The qualified name reaches the free dialog function; an unqualified call would find this
    // member and call itself.
    return ::ConfirmSetMark(parent);
}

std::optional<int> TQtPrompter::PickLineSpacing(QWidget* parent, int lineSpacing)
{
    return RunLineSpaceDialog(parent, lineSpacing);
}

bool TQtPrompter::EditOptions(QWidget* parent, TSettings& settings, const QString& appDir)
{
    // The options dialog gets this prompter for its own messages and the speaker set through
    // SetSpeaker, which may be null.
    return ShowOptionsDialog(parent, settings, *this, appDir, nullptr, FSpeaker);
}

std::optional<QString> TQtPrompter::PickChapterPattern(QWidget* parent, TSourceTextPtr text, const QString& pattern)
{
    // Qualified for the same reason as ConfirmSetMark, to reach the free function rather than this
    // member; the text handle is moved on.
    return ::PickChapterPattern(parent, std::move(text), pattern);
}
