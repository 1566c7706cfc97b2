/*
 * Gives each test a temporary folder that serves as both program folders, and a window built by
 * Start with a scripted prompter and a recording shell. The prompter holds pointers to the
 * fixture's answer queues, so a test can push answers at any time before the action that asks.
 * SetUp must run before Start, and Settle needs a started window. OpenBook waits for the open
 * callback, and TearDown closes any window that is still open before it clears the folders.
 */
#include "ReaderFixture.h"

#include <QElapsedTimer>

#include "common/AppPaths.h"
#include "common/Gbk.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>

void ReaderFixture::SetUp()
{
    // Without a temporary folder the test stops here, before anything is written elsewhere.
    ASSERT_TRUE(FDir.isValid());
    SetAppDirsForTesting(FDir.path(), FDir.path());
}

void ReaderFixture::TearDown()
{
    // The window is closed while the folders still point at the temporary one, so whatever it
    // saves on closing lands there.
    if (FWindow)
        CloseWindow();
    SetAppDirsForTesting(QString(), QString());
}

TFrmFolvane& ReaderFixture::Start()
{
    auto prompter = std::make_unique<TFakePrompter>(&FLog);
    // Pointers rather than copies: answers pushed after Start, as tests do before clicking, are
    // still seen.
    prompter->QuestionAnswers = &FQuestionAnswers;
    prompter->ConfirmAnswers = &FConfirmAnswers;
    prompter->OpenFilesAnswers = &FOpenFilesAnswers;
    prompter->FolderAnswers = &FFolderAnswers;
    prompter->FontAnswers = &FFontAnswers;
    prompter->LineSpacingAnswers = &FLineSpacingAnswers;
    prompter->OptionsAnswers = &FOptionsAnswers;
    prompter->PatternAnswers = &FPatternAnswers;
    prompter->CountDownTickMs = &FCountDownTickMs;
    // No advertisement list: tests never reach beyond this machine.
    FWindow = std::make_unique<TFrmFolvane>(std::move(prompter), std::make_unique<TFakeShell>(&FShellCalls), QString());
    FWindow->resize(1200, 900);
    FWindow->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    QCoreApplication::processEvents();
    return *FWindow;
}

void ReaderFixture::CloseWindow()
{
    // close runs the window's own close handling before reset destroys it; FWindow is then null,
    // so TearDown skips it.
    FWindow->close();
    FWindow.reset();
}

QString ReaderFixture::WriteFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = FDir.filePath(name);
    // Creates parent folders, so names such as "other/novel.txt" work.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed open is only reported; the path is still returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray ReaderFixture::ReadFile(const QString& name) const
{
    QFile file(FDir.filePath(name));
    // A missing file reads as an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString ReaderFixture::WriteBook(const QString& name, const QString& text) const
{
    QString crlf = text;
    // CR LF is first turned into LF so it is not doubled: "a\r\nb\n" becomes "a\nb\n", then
    // "a\r\nb\r\n".
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    return WriteFile(name, ToGbk(crlf));
}

QString ReaderFixture::FullLine()
{
    // Ten characters, four times: 40 characters.
    return QStringLiteral("一二三四五六七八九十").repeated(4);
}

QString ReaderFixture::RepeatedLines(int count, const QString& line)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << line;
    // Every line ends with a newline; a count of 0 gives "\n" alone.
    return lines.join(u'\n') + u'\n';
}

QStringList ReaderFixture::MenuCaptions(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* item : menu->actions())
        texts << item->text();
    return texts;
}

bool ReaderFixture::Drop(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(10, 10);
    // Enter, move and drop are sent in the order of a real drag; only the enter event's answer is
    // returned.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return enter.isAccepted();
}

bool OpenBook(TFrmFolvane& window, const QString& path, bool ignoreReadingPoint)
{
    // A shared result lets the callback write safely even if it fires after this function gave up;
    // an empty optional means no answer yet.
    auto result = std::make_shared<std::optional<bool>>();
    window.OpenTextFile(path, ignoreReadingPoint, [result](bool opened) { *result = opened; });
    QElapsedTimer clock;
    clock.start();
    // Waits for at most 60 seconds; on timeout the open counts as failed.
    while (!result->has_value() && clock.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result->value_or(false);
}

void ReaderFixture::Settle()
{
    auto* area = FWindow->findChild<QAbstractScrollArea*>(QStringLiteral("ScrollBoxPages"));
    // repaint paints at once instead of queueing, and four rounds let work that one paint queues
    // be handled and painted again.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        area->viewport()->repaint();
    }
}
