/*
 * Keeps failed saves of state files from turning into repeated boxes. Report shows a notice the
 * first time a path fails during a run and drops later failures of that path. Between BeginClose
 * and EndClose it only collects failures, one entry per path. EndClose either shows all the
 * collected failures in one notice or, for a quiet close, writes them to stderr and to a pending
 * file as tab-separated lines. ShowPending reads that file back, deletes it and shows the notice
 * at the next start.
 */
#include "app/SaveFailureNotice.h"

#include "app/Prompter.h"
#include "app/library/BookmarkStore.h"
#include "common/AppPaths.h"
#include "common/AtomicFile.h"
#include "common/SaveFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{

// A damaged file must not make a notice taller than the screen.
constexpr int MaxPendingLines = 20;
// At most 64 KiB of the pending file is read, whatever its size.
constexpr qint64 MaxPendingBytes = 64 * 1024;

QString Line(const TFailedSave& failure)
{
    // A full-width colon joins the path and its reason.
    return failure.Path + QStringLiteral("：") + failure.Reason;
}

QString Lines(const QList<TFailedSave>& failures)
{
    QStringList lines;
    for (const TFailedSave& failure : failures)
        lines.append(Line(failure));
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

TSaveFailureNotice::TSaveFailureNotice()
    : TSaveFailureNotice(StateDir() + QLatin1String(MarkFolderName) + QStringLiteral("/SaveNotice.dat"))
{
}

TSaveFailureNotice::TSaveFailureNotice(QString pendingFile)
    : FPendingFile(std::move(pendingFile))
{
}

QString TSaveFailureNotice::NoticeText(const QList<TFailedSave>& failures)
{
    return QStringLiteral("无法保存文件\r\n") + Lines(failures);
}

QString TSaveFailureNotice::PendingNoticeText(const QList<TFailedSave>& failures)
{
    return QStringLiteral("上次关闭时无法保存文件\r\n") + Lines(failures);
}

void TSaveFailureNotice::Report(
    const QString& path, const QString& error, TPrompter& prompter, QWidget* parent, int systemError)
{
    // The native form of the path is both what the user reads and the key for the duplicate checks
    // below.
    const TFailedSave failure { QDir::toNativeSeparators(path),
        SaveFailureReason(DiagnoseSaveFailure(path, systemError)), error };
    if (FClosing) {
        // While closing, a path that was already collected is not added again, so several failed
        // writes of one file give a single line.
        const bool listed = std::any_of(
            FAtClose.cbegin(), FAtClose.cend(), [&](const TFailedSave& f) { return f.Path == failure.Path; });
        if (!listed)
            FAtClose.append(failure);
        // Collecting at close leaves FReported alone, so a path already reported during the run
        // still appears in the close notice.
        return;
    }
    // A failing disk must not nag at every page turn.
    if (FReported.contains(failure.Path))
        return;
    FReported.insert(failure.Path);
    prompter.Notice(parent, NoticeText({ failure }));
}

void TSaveFailureNotice::BeginClose()
{
    FClosing = true;
    // The close starts from an empty list.
    FAtClose.clear();
}

void TSaveFailureNotice::EndClose(bool quiet, TPrompter& prompter, QWidget* parent)
{
    if (FAtClose.isEmpty())
        return;
    // std::exchange empties FAtClose before anything is shown, so a second EndClose finds nothing
    // and returns at once.
    const QList<TFailedSave> failures = std::exchange(FAtClose, {});
    if (!quiet) {
        prompter.Notice(parent, NoticeText(failures));
        return;
    }
    // Nobody can answer a box now: the log says it, and the next start.
    for (const TFailedSave& failure : failures)
        std::fprintf(stderr, "quillmere: 无法保存文件 %s：%s (%s)\n", qUtf8Printable(failure.Path),
            qUtf8Printable(failure.Reason), qUtf8Printable(failure.Detail));
    KeepForNextStart(failures);
}

void TSaveFailureNotice::KeepForNextStart(const QList<TFailedSave>& failures) const
{
    QByteArray bytes;
    for (const TFailedSave& failure : failures)
        bytes += (failure.Path + u'\t' + failure.Reason).toUtf8() + '\n';
    // The folder that failed may hold this file too; then stderr is all there is.
    QDir().mkpath(QFileInfo(FPendingFile).absolutePath());
    if (const TSaveResult saved = WriteFileAtomically(FPendingFile, bytes); !saved)
        std::fprintf(stderr, "quillmere: %s\n", qUtf8Printable(saved.Error));
}

void TSaveFailureNotice::ShowPending(TPrompter& prompter, QWidget* parent)
{
    QFile file(FPendingFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A hand-made or damaged file is read only as far as a notice needs.
    const QByteArray bytes = file.read(MaxPendingBytes);
    file.close();
    QFile::remove(FPendingFile);
    QList<TFailedSave> failures;
    for (const QByteArray& line : bytes.split('\n')) {
        // Invalid UTF-8 decodes to replacement characters. trimmed also drops a CR left by a CR LF
        // line end, and drops a leading tab.
        const QString text = QString::fromUtf8(line).trimmed();
        const qsizetype tab = text.indexOf(u'\t');
        // Because the text is already trimmed, tab <= 0 rejects lines that hold no tab. Lines past
        // the twentieth kept one are skipped, but the loop still reads them.
        if (tab <= 0 || failures.size() >= MaxPendingLines)
            continue;
        // Everything after the first tab is the reason; Detail stays empty because the file never
        // held it.
        failures.append({ text.left(tab), text.mid(tab + 1), {} });
    }
    if (!failures.isEmpty())
        prompter.Notice(parent, PendingNoticeText(failures));
}
