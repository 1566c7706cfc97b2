/*
 * Lists a book's chapters without a window. ListChapters reads the file and its content digest,
 * and rereads the file in an encoding stored for that digest when one is set. It then scans the
 * text for headings and passes the chapter choice stored under the same digest to
 * ChaptersOfChoice, building one "line, tab, title" row per heading. RunListChapters checks the
 * arguments, writes that text to stdout or the error to stderr, and returns the exit code. Both
 * stores are keyed by the digest, so the digest has to survive the reread.
 */
#include "app/library/ChapterListCommand.h"

#include "app/library/BookmarkStore.h"
#include "app/library/ChapterChoiceStore.h"
#include "app/library/EncodingChoiceStore.h"
#include "app/model/TextReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace
{

// The path of a choice file inside the mark folder of the state folder; empty when no state folder
// is given.
QString DataFile(const QString& stateDir, const char* name)
{
    if (stateDir.isEmpty())
        return {};
    return QDir(stateDir).filePath(QLatin1String(MarkFolderName) + u'/' + QLatin1String(name));
}

} // namespace

TListChaptersResult ListChapters(const QString& path, const QString& stateDir)
{
    TListChaptersResult result;
    if (QFileInfo(path).isDir()) {
        result.ExitCode = 2;
        result.Error = QStringLiteral("%1: is a folder, not a book").arg(path);
        return result;
    }
    TTextFile book = ReadTextFileWithDigest(path);
    // A stored encoding is looked up only for a book that decoded and has a digest to serve as its
    // key.
    if (book.Encoding != EncodingError && !book.Digest.isEmpty()) {
        const TEncodingChoice chosen = ReadEncodingChoice(DataFile(stateDir, EncodingChoiceFileName), book.Digest);
        if (chosen != TEncodingChoice::Auto) {
            // The reread replaces the whole result and the digest with it, so the key from the
            // first read is put back for the chapter lookup below.
            const QString key = book.Digest;
            book = ReadTextFile(path, chosen);
            book.Digest = key;
        }
    }
    // Checked after the possible reread, because the chosen encoding can fail where automatic
    // detection did not.
    if (book.Encoding == EncodingError) {
        result.ExitCode = 2;
        result.Error
            = QStringLiteral("%1: %2").arg(path, book.Error.isEmpty() ? QStringLiteral("cannot be read") : book.Error);
        return result;
    }
    const QString key = book.Digest;
    const TSourceText text(std::move(book.Text));
    const TChapterScan scan = DetectChapters(text);
    const TChapterBookChoice choice = ReadChapterChoice(DataFile(stateDir, ChapterChoiceFileName), key);
    for (const TChapterHeading& heading : ChaptersOfChoice(text, scan, choice))
        result.Out
            += QByteArray::number(qint64(heading.Line) + 1) + '\t' + HeadingTitle(text, heading.Line).toUtf8() + '\n';
    return result;
}

int RunListChapters(const QStringList& arguments, const QString& stateDir)
{
    if (arguments.size() != 1) {
        std::fputs("usage: quillmere --list-chapters FILE\n", stderr);
        return 2;
    }
    const TListChaptersResult result = ListChapters(arguments.front(), stateDir);
    if (result.ExitCode != 0) {
        // The error goes to the console in the local 8-bit encoding, while the list itself stays
        // UTF-8.
        std::fputs((result.Error + u'\n').toLocal8Bit().constData(), stderr);
        return result.ExitCode;
    }
    QFile out;
    // A failed open, a short write or a failed flush all count as failure, so the command never
    // exits 0 with a truncated list.
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(result.Out) != result.Out.size() || !out.flush()) {
        std::fputs("cannot write the list\n", stderr);
        return 2;
    }
    return 0;
}
