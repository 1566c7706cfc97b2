/*
 * Reads and rewrites the place file, which holds one "KEY=length|line|path" line per book, newest
 * first, and at most MaxBookPlaceLines lines. Reading skips lines that do not parse. Writing takes
 * the state-file lock, reads the file again and gives up if the existing file could not be read,
 * so a present but unreadable file is left alone. Keys are compared without regard to case
 * everywhere. EarlierEditions picks candidate records by path or file name, and GrewFrom confirms
 * one by hashing the new file's first old-length bytes and comparing that with the old key.
 */
#include "app/library/BookPlaceStore.h"

#include "common/NarrowText.h"
#include "common/StateFileLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace
{

std::optional<TBookPlace> ParsePlace(QByteArrayView line)
{
    const qsizetype equals = line.indexOf('=');
    // A result of 0 means the key is empty, so that line is rejected as well.
    if (equals <= 0)
        return std::nullopt;
    const QString value = QString::fromUtf8(line.sliced(equals + 1));
    const QStringList fields = value.split(u'|');
    if (fields.size() < 3)
        return std::nullopt;
    bool lengthOk = false;
    bool lineOk = false;
    TBookPlace place;
    place.Key = QString::fromLatin1(line.first(equals));
    place.Length = fields[0].toLongLong(&lengthOk);
    place.Line = fields[1].toInt(&lineOk);
    // The path is the rest, "|" and all.
    place.Path = value.section(u'|', 2);
    if (!lengthOk || !lineOk || place.Length < 0)
        return std::nullopt;
    return place;
}

QByteArray FormatPlace(const TBookPlace& place)
{
    return place.Key.toLatin1() + '=' + QByteArray::number(place.Length) + '|' + QByteArray::number(place.Line) + '|'
        + place.Path.toUtf8();
}

// Nothing when the file exists but cannot be read, so it is never overwritten.
std::optional<std::vector<TBookPlace>> ReadPlacesOrFail(const QString& placeFile)
{
    std::vector<TBookPlace> places;
    const TReadResult read = ForEachFileLine(placeFile, [&](QByteArrayView line) {
        // Lines past the cap are ignored, which matches what a write keeps.
        if (places.size() >= MaxBookPlaceLines)
            return;
        if (auto place = ParsePlace(line))
            places.push_back(std::move(*place));
    });
    if (!read.Ok)
        return std::nullopt;
    return places;
}

std::vector<TBookPlace> ReadPlaces(const QString& placeFile)
{
    return ReadPlacesOrFail(placeFile).value_or(std::vector<TBookPlace>());
}

// The MD5 of the file's first length bytes, as the document key is written.
QString PrefixDigest(const QString& path, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    // The file is read in 1 MiB chunks. If the file ends before length bytes, the result is empty,
    // which never matches a key, since parsed keys are never empty.
    for (qint64 left = length; left > 0;) {
        const qint64 got = file.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (got <= 0)
            return {};
        hash.addData(QByteArrayView(buffer.constData(), got));
        left -= got;
    }
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

} // namespace

std::optional<TBookPlace> ReadBookPlace(const QString& placeFile, const QString& key)
{
    for (TBookPlace& place : ReadPlaces(placeFile))
        if (place.Key.compare(key, Qt::CaseInsensitive) == 0)
            return std::move(place);
    return std::nullopt;
}

TSaveResult StoreBookPlace(const QString& placeFile, const TBookPlace& place)
{
    return StoreBookPlaces(placeFile, { place });
}

std::vector<TBookPlace> EarlierEditions(const QString& placeFile, const QString& path, const QString& newKey)
{
    const std::vector<TBookPlace> places = ReadPlaces(placeFile);
    const QString name = QFileInfo(path).fileName();
    std::vector<TBookPlace> editions;
    // The two passes put same-path records before same-name ones, and each pass keeps the file's
    // newest-first order.
    for (const bool samePath : { true, false }) {
        for (const TBookPlace& place : places) {
            const bool matches
                = samePath ? place.Path == path : place.Path != path && QFileInfo(place.Path).fileName() == name;
            if (matches && place.Key.compare(newKey, Qt::CaseInsensitive) != 0)
                editions.push_back(place);
        }
    }
    return editions;
}

bool GrewFrom(const QString& path, qint64 newLength, const TBookPlace& place)
{
    // Only a strictly shorter, non-empty earlier edition counts. For example, with an old length
    // of 1000 and a new length of 1500, the new file's first 1000 bytes must hash to the old key.
    return place.Length > 0 && place.Length < newLength
        && PrefixDigest(path, place.Length).compare(place.Key, Qt::CaseInsensitive) == 0;
}

TSaveResult StoreBookPlaces(const QString& placeFile, const std::vector<TBookPlace>& newPlaces)
{
    // The lock covers both the read and the write, so a store by another copy cannot slip in
    // between them and be lost.
    const TStateFileLock lock(placeFile);
    std::optional<std::vector<TBookPlace>> read = ReadPlacesOrFail(placeFile);
    if (!read)
        return { false, QStringLiteral("Cannot read %1").arg(placeFile) };
    std::vector<TBookPlace>& places = *read;
    for (const TBookPlace& place : newPlaces) {
        // Returning here writes nothing, so one bad entry drops the whole batch.
        if (place.Key.isEmpty() || place.Path.contains(u'\n') || place.Path.contains(u'\r'))
            return { false, QStringLiteral("a place without key, or a path with a line break, cannot be stored") };
        // Each place replaces any line with its key and goes to the front, so later entries of
        // newPlaces end up ahead of earlier ones.
        std::erase_if(places, [&](const TBookPlace& p) { return p.Key.compare(place.Key, Qt::CaseInsensitive) == 0; });
        places.insert(places.begin(), place);
        // Cutting after each insert drops the oldest lines, as one store after another would.
        if (places.size() > MaxBookPlaceLines)
            places.resize(MaxBookPlaceLines);
    }
    QByteArray bytes;
    for (const TBookPlace& p : places)
        bytes += FormatPlace(p) + "\r\n";
    QDir().mkpath(QFileInfo(placeFile).absolutePath());
    return WriteFileAtomically(placeFile, bytes);
}
