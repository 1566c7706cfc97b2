/*
 * Gathers, per book key, the synced part of the reader's state files: marks and reading point,
 * line in page and length, encoding, and chapter. It also writes merged books back through those
 * same stores. It keeps a snapshot of what sync last saw, so a later round can tell the reader's
 * changes from its own. ReadLocalBooks reads the bookmark file first, so that file decides which
 * lines count as bookmark lines; the place, encoding and chapter sources then add fields to the
 * same books. ApplySyncBooks groups its writes by file so that each store is called at most once.
 */
#include "app/library/SyncLocalState.h"

#include "app/library/BookPlaceStore.h"
#include "app/library/BookmarkStore.h"
#include "app/library/ChapterChoiceStore.h"
#include "app/library/EncodingChoiceStore.h"
#include "common/NarrowText.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// One accepted "KEY=VALUE" line. Value is a view into the line being read, so it must be used
// inside that line's callback.
struct TKeyLine {
    QString Key;
    QByteArrayView Value;
};

// "KEY=VALUE" with a book key, upper-cased; nothing for any other line.
std::optional<TKeyLine> SplitKeyLine(QByteArrayView line)
{
    // A line with no '=' (indexOf gives -1), or with '=' at any other offset, is dropped before a
    // key is built.
    const qsizetype equals = line.indexOf('=');
    if (equals != 32)
        return std::nullopt;
    // Upper-casing makes keys that differ only in case count as the same book, so a later one of
    // them is a duplicate.
    const QString key = QString::fromLatin1(line.first(equals)).toUpper();
    if (!IsBookKey(key))
        return std::nullopt;
    return TKeyLine { key, line.sliced(equals + 1) };
}

// Lines after the first of a key are shadowed for the stores too.
template <typename Sink> TReadResult ForEachKeyLine(const QString& path, Sink sink)
{
    // Keys already delivered from this file; the first line of a key is the one that counts.
    QSet<QString> seen;
    return ForEachFileLine(path, [&](QByteArrayView line) {
        const auto split = SplitKeyLine(line);
        if (!split || seen.contains(split->Key))
            return;
        seen.insert(split->Key);
        sink(split->Key, split->Value);
    });
}

// Builds the bookmark value: marks {"a","b"} with point "p" give "a|b^p". With no point there is
// no caret, and the reader treats the whole value as marks.
QString MarkValue(const TSyncBook& book)
{
    QString value = book.Marks.join(u'|');
    if (!book.Point.isEmpty())
        value += u'^' + book.Point;
    return value;
}

} // namespace

TSyncFiles TSyncFiles::InDataDir(const QString& dataDir)
{
    // absolutePath turns a relative data folder into a full one, so every path built here is
    // absolute.
    const QString dir = QDir(dataDir).absolutePath() + u'/';
    return { dir + QLatin1String(MarkFileName), dir + QLatin1String(BookPlaceFileName),
        dir + QLatin1String(EncodingChoiceFileName), dir + QLatin1String(ChapterChoiceFileName),
        dir + QStringLiteral("Sync") };
}

TLocalBooks ReadLocalBooks(const TSyncFiles& files)
{
    TLocalBooks local;
    // Counts every line, including ones rejected below, because fullness is a property of the file
    // and not of the valid books in it.
    int markLines = 0;
    // Keeps only the first failing read, but the later files are still read.
    const auto fail = [&](const TReadResult& read) {
        if (!read.Ok && local.Ok) {
            local.Ok = false;
            local.Error = read.Error;
        }
    };
    fail(ForEachFileLine(files.MarkFile, [&](QByteArrayView line) {
        ++markLines;
        const auto split = SplitKeyLine(line);
        // The bookmark file is read first, so Books holds only bookmark books here, and this check
        // keeps the first line of each key.
        if (!split || local.Books.contains(split->Key))
            return;
        const QString value = NarrowToString(split->Value);
        const qsizetype caret = value.indexOf(u'^');
        TSyncBook& book = local.Books[split->Key];
        local.MarkKeys.insert(split->Key);
        // A damaged position would make the whole device file unreadable elsewhere.
        if (caret >= 0 && IsSyncPosition(value.mid(caret + 1)))
            book.Point = value.mid(caret + 1);
        const QString marks = caret >= 0 ? value.left(caret) : value;
        book.Marks = marks.split(u'|', Qt::SkipEmptyParts);
        // Invalid marks are dropped and the rest are sorted, so two sources with the same marks in
        // another order compare equal.
        book.Marks.removeIf([](const QString& mark) { return !IsSyncPosition(mark); });
        SortMarkPositions(book.Marks);
    }));
    // A full file means missing bookmark lines may have been evicted, not removed by the reader;
    // Record relies on this flag.
    local.MarkFileFull = markLines >= MaxMarkLines;
    fail(ForEachKeyLine(files.PlaceFile, [&](const QString& key, QByteArrayView value) {
        const QList<QByteArray> parts = value.toByteArray().split('|');
        // A value needs at least length, line and path; shorter lines add nothing.
        if (parts.size() < 3)
            return;
        TSyncBook& book = local.Books[key];
        book.Length = parts[0].toLongLong();
        // A bad or out-of-range number becomes 0 or LinesPerPage - 1, so the page line is always
        // valid.
        book.LineInPage = std::clamp(parts[1].toInt(), 0, LinesPerPage - 1);
        // The path is everything after the second '|', so it may contain '|' itself. For
        // "120|3|C:/a|b.txt" it starts at 3 + 1 + 2 = 6, which gives "C:/a|b.txt".
        local.Paths.insert(key, QString::fromUtf8(value.sliced(parts[0].size() + parts[1].size() + 2)));
    }));
    fail(ForEachKeyLine(files.EncodingFile, [&](const QString& key, QByteArrayView value) {
        // The name goes through the enum and back, so only known choices are kept, and each in one
        // canonical spelling.
        if (const auto choice = EncodingChoiceFromName(QString::fromUtf8(value).trimmed()))
            local.Books[key].Encoding = EncodingChoiceName(*choice);
    }));
    const QHash<QString, QString> chapters = ReadChapterChoiceValues(files.ChapterFile);
    for (auto it = chapters.begin(); it != chapters.end(); ++it) {
        // Longer than the log carries: kept on this machine only.
        if (it.value().toUtf8().size() <= MaxSyncChapterValueBytes)
            local.Books[it.key()].Chapter = it.value();
    }
    return local;
}

TSaveResult ApplySyncBooks(const TSyncFiles& files, const std::vector<TSyncApply>& books)
{
    std::vector<std::pair<QString, QString>> marks;
    std::vector<TBookPlace> places;
    std::vector<std::pair<QString, TEncodingChoice>> encodings;
    std::vector<std::pair<QString, QString>> chapters;
    for (const TSyncApply& apply : books) {
        const TSyncBook& book = apply.Book;
        const TSyncBook& local = apply.Local;
        if (book.Marks != local.Marks || book.Point != local.Point)
            marks.emplace_back(apply.Key, MarkValue(book));
        // The path is this machine's own; a book never opened here has none yet.
        if (book.LineInPage != local.LineInPage)
            places.push_back(
                { apply.Key, local.Length > 0 ? local.Length : book.Length, book.LineInPage, apply.LocalPath });
        if (book.Encoding != local.Encoding)
            encodings.emplace_back(apply.Key, EncodingChoiceFromName(book.Encoding).value_or(TEncodingChoice::Auto));
        if (book.Chapter != local.Chapter)
            chapters.emplace_back(apply.Key, book.Chapter);
    }
    TSaveResult result;
    const auto note = [&](const TSaveResult& step) {
        // Only the first failing step reaches the result; later stores still run.
        if (!step && result)
            result = step;
    };
    if (!marks.empty()) {
        const TMarkWrite written = StoreBookmarkValues(files.MarkFile, marks);
        // A write that was skipped without an error message does not count as a failure.
        if (!written.Written && !written.Error.isEmpty())
            note({ false, written.Error });
    }
    if (!places.empty())
        note(StoreBookPlaces(files.PlaceFile, places));
    if (!encodings.empty())
        note(StoreEncodingChoices(files.EncodingFile, encodings));
    if (!chapters.empty())
        note(StoreChapterChoiceValues(files.ChapterFile, chapters));
    return result;
}

TSyncBooks LoadSyncSnapshot(const QString& path)
{
    TSyncBooks books;
    ForEachFileLine(
        path,
        [&](QByteArrayView line) {
            const QList<QByteArray> parts = line.toByteArray().split('\t');
            // Only lines with exactly seven tab-separated fields and a valid book key are used;
            // others are ignored.
            if (parts.size() != 7 || !IsBookKey(QString::fromLatin1(parts[0])))
                return;
            TSyncBook& book = books[QString::fromLatin1(parts[0])];
            book.Point = QString::fromLatin1(parts[1]);
            book.LineInPage = std::clamp(parts[2].toInt(), 0, LinesPerPage - 1);
            book.Length = parts[3].toLongLong();
            book.Marks = QString::fromLatin1(parts[4]).split(u'|', Qt::SkipEmptyParts);
            book.Encoding = QString::fromLatin1(parts[5]);
            // The chapter is percent-decoded; SaveSyncSnapshot encoded it so that its tabs or
            // newlines cannot break the line.
            book.Chapter = QString::fromUtf8(QByteArray::fromPercentEncoding(parts[6]));
        },
        MaxSyncDeviceFileBytes);
    return books;
}

TSaveResult SaveSyncSnapshot(const QString& path, const TSyncBooks& books)
{
    QByteArray bytes;
    for (auto it = books.begin(); it != books.end(); ++it) {
        const TSyncBook& book = it.value();
        // Writes one line per book in the field order LoadSyncSnapshot reads back.
        bytes += it.key().toLatin1() + '\t' + book.Point.toLatin1() + '\t' + QByteArray::number(book.LineInPage) + '\t'
            + QByteArray::number(book.Length) + '\t' + book.Marks.join(u'|').toLatin1() + '\t'
            + book.Encoding.toLatin1() + '\t' + book.Chapter.toUtf8().toPercentEncoding() + '\n';
    }
    // The folder is created first so that the atomic write has a place to put its file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WriteFileAtomically(path, bytes);
}
