/*
 * Gathers the .txt files of a folder or a drop and orders a folder's files by a natural comparison
 * of their names. NaturalCompare splits each name at its last non-leading dot, and CompareChunks
 * cuts each part into runs of digits, runs of Chinese numerals and other text. Number runs compare
 * by their decimal value, kept as a string, and text runs by a QCollator. CollectFolderFiles sorts
 * with it on the name after the shared folder prefix, and CollectDroppedFiles puts loose files
 * before the files of each folder.
 */
#include "app/library/FolderFiles.h"

#include "common/AppPaths.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

qint64 ReadFileSize(const QString& path)
{
    // Only regular files: opening a pipe or a device for reading could block.
    if (!QFileInfo(path).isFile())
        return UnknownFileSize;
    QFile file(path);
    // A file that exists but cannot be opened gets UnknownFileSize as well, not its size on disk.
    if (!file.open(QIODevice::ReadOnly))
        return UnknownFileSize;
    return file.size();
}

namespace
{

enum class TChunkKind { Number, Text };

// Text is a view into the string given to SplitChunks, so a chunk must not outlive that string.
// Value is filled only for Number chunks.
struct TChunk {
    TChunkKind Kind = TChunkKind::Text;
    QStringView Text;
    QString Value; // a number's decimal digits without leading zeros
};

// 零 and 〇 give 0, and 一 to 九 give their index in digits. Any other character gives -1, which
// callers read as a unit or as no digit at all.
int ChineseDigit(QChar ch)
{
    static const char16_t digits[] = u"〇一二三四五六七八九";
    if (ch == u'零')
        return 0;
    for (int i = 0; i < 10; ++i)
        if (ch == QChar(digits[i]))
            return i;
    return -1;
}

int ChineseUnit(QChar ch)
{
    switch (ch.unicode()) {
    case u'十':
        return 10;
    case u'百':
        return 100;
    case u'千':
        return 1000;
    case u'万':
        return 10000;
    default:
        return 0;
    }
}

bool IsChineseNumeral(QChar ch)
{
    return ChineseDigit(ch) >= 0 || ChineseUnit(ch) > 0;
}

// At least one character is kept, so "000" becomes "0". CompareValues depends on there being no
// leading zeros.
QString WithoutLeadingZeros(QString digits)
{
    qsizetype zeros = 0;
    while (zeros + 1 < digits.size() && digits[zeros] == u'0')
        ++zeros;
    return digits.mid(zeros);
}

// 十二 = 12, 一百零五 = 105, 三万二千 = 32000; without units the numerals are
// read digit by digit, as in years (二〇二四 = 2024).
QString ChineseNumeralValue(QStringView run)
{
    const bool hasUnit = std::any_of(run.begin(), run.end(), [](QChar ch) { return ChineseUnit(ch) > 0; });
    if (!hasUnit) {
        QString digits;
        for (QChar ch : run)
            digits += QChar(u'0' + ChineseDigit(ch));
        return WithoutLeadingZeros(digits);
    }
    // A file name is short, so the sums stay far below overflow.
    quint64 total = 0;
    quint64 section = 0;
    quint64 digit = 0;
    for (QChar ch : run) {
        const int unit = ChineseUnit(ch);
        if (unit == 0) {
            digit = quint64(ChineseDigit(ch));
        } else if (unit == 10000) {
            // Everything gathered since the last 万 is scaled by it. For 三万二千, 三 reaches here as
            // digit 3, giving 30000. A bare 万 counts as one.
            const quint64 below = section + digit;
            total += (below == 0 ? 1 : below) * 10000;
            section = digit = 0;
        } else {
            // A bare unit counts once: 十二 is 12.
            section += (digit == 0 ? 1 : digit) * quint64(unit);
            digit = 0;
        }
    }
    // For 一百零五, 百 leaves section 100, 零 then 五 leave digit 5, and the sum gives 105.
    return QString::number(total + section + digit);
}

std::vector<TChunk> SplitChunks(const QString& name)
{
    std::vector<TChunk> chunks;
    const qsizetype size = name.size();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype start = i;
        // Digits of any script become ASCII digits through digitValue, so full-width １２ and 12
        // share the Value "12".
        if (name[i].isDigit()) {
            QString digits;
            for (; i < size && name[i].isDigit(); ++i)
                digits += QChar(u'0' + name[i].digitValue());
            chunks.push_back(
                { TChunkKind::Number, QStringView(name).mid(start, i - start), WithoutLeadingZeros(digits) });
        } else if (IsChineseNumeral(name[i])) {
            while (i < size && IsChineseNumeral(name[i]))
                ++i;
            const QStringView run = QStringView(name).mid(start, i - start);
            chunks.push_back({ TChunkKind::Number, run, ChineseNumeralValue(run) });
        } else {
            while (i < size && !name[i].isDigit() && !IsChineseNumeral(name[i]))
                ++i;
            chunks.push_back({ TChunkKind::Text, QStringView(name).mid(start, i - start), {} });
        }
    }
    return chunks;
}

int CompareValues(const QString& a, const QString& b)
{
    // Neither value has leading zeros, so the longer one is the larger number: "9" comes before
    // "10". Equal lengths compare digit by digit.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

int CompareChunks(const QString& a, const QString& b, const QCollator& collator)
{
    const std::vector<TChunk> left = SplitChunks(a);
    const std::vector<TChunk> right = SplitChunks(b);
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i) {
        const TChunk& l = left[i];
        const TChunk& r = right[i];
        // Numbers before text keeps the order transitive: comparing a number
        // with text by collation would let 10 < x < 一 < 10 go round.
        if (l.Kind != r.Kind)
            return l.Kind == TChunkKind::Number ? -1 : 1;
        const int order
            = l.Kind == TChunkKind::Number ? CompareValues(l.Value, r.Value) : collator.compare(l.Text, r.Text);
        if (order != 0)
            return Sign(order);
    }
    // Every shared chunk is equal, so the name with fewer chunks comes first: "a1" before "a1b".
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return 0;
}

// A leading dot starts a name, not an extension.
qsizetype ExtensionStart(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // lastIndexOf gives -1 when there is no dot and 0 for a leading dot. Both cases make the whole
    // name the stem, so ".txt" has an empty extension.
    return dot > 0 ? dot : name.size();
}

} // namespace

int NaturalCompare(const QString& a, const QString& b, const QCollator& collator)
{
    const qsizetype dotA = ExtensionStart(a);
    const qsizetype dotB = ExtensionStart(b);
    if (const int order = CompareChunks(a.left(dotA), b.left(dotB), collator); order != 0)
        return order;
    // mid keeps the dot, so extensions compare as text chunks that begin with it.
    if (const int order = CompareChunks(a.mid(dotA), b.mid(dotB), collator); order != 0)
        return order;
    // Names that are equal chunk by chunk, such as 第1卷 and 第01卷 (Value "1"), are decided by the
    // whole-name collation.
    if (const int order = collator.compare(a, b); order != 0)
        return Sign(order);
    return Sign(a.compare(b));
}

bool IsTextFileName(const QString& path)
{
    return path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
}

std::vector<TListedFile> CollectFolderFiles(const QString& folder)
{
    std::vector<TListedFile> files;
    if (folder.isEmpty())
        return files;
    const QString prefix = WithTrailingSeparator(folder);
    // Without QDir::Hidden and QDir::System, hidden files, pipes, sockets and
    // devices stay out.
    QDirIterator it(folder, { QStringLiteral("*.txt") }, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Each entry the iterator yields is checked again by its hidden flag and its name before
        // it is kept.
        if (info.isHidden() || !IsTextFileName(info.fileName()))
            continue;
        files.push_back({ prefix + info.fileName(), info.size() });
    }
    // The raw directory order (hash order on ext4) would open 第6卷 first.
    const QCollator collator;
    const qsizetype nameStart = prefix.size();
    std::sort(files.begin(), files.end(), [&](const TListedFile& a, const TListedFile& b) {
        // Every path starts with the same prefix, so only the name after it is compared.
        return NaturalCompare(a.Path.mid(nameStart), b.Path.mid(nameStart), collator) < 0;
    });
    return files;
}

TDropFiles CollectDroppedFiles(const QStringList& paths)
{
    TDropFiles drop;
    // Folders are held back so that every loose file comes before any folder's files, whatever the
    // order of paths. Paths that are neither files nor folders are left out.
    QStringList folders;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile()) {
            if (IsTextFileName(path))
                drop.Files.push_back({ path, ReadFileSize(path) });
        } else if (info.isDir()) {
            folders << path;
        }
    }
    for (const QString& folder : folders) {
        std::vector<TListedFile> files = CollectFolderFiles(folder);
        // A folder without text files is not named in FoldersWithFiles.
        if (files.empty())
            continue;
        drop.FoldersWithFiles << folder;
        drop.Files.insert(drop.Files.end(), files.begin(), files.end());
    }
    return drop;
}

QString FormatFileSize(qint64 size)
{
    if (size < 0)
        return {};
    if (size == 0)
        return QStringLiteral("0KB");
    if (size <= 1024)
        return QStringLiteral("1KB");
    // std::round halves away from zero. 1536 bytes gives 1.5 and then "2KB", 1025 gives "1KB", and
    // 1048576 gives 1024, which shows with the locale's thousands separator.
    const double kilobytes = std::round(static_cast<double>(size) / 1024.0);
    return QLocale().toString(static_cast<qlonglong>(kilobytes)) + QStringLiteral("KB");
}
