#pragma once
// Reading a book file into the working form: one buffer holding the whole
// decoded text (common/Gbk.h), and its source lines as byte ranges of that
// buffer. The file is read once, in chunks; a GBK book is taken as it is,
// every other encoding is converted chunk by chunk, so no second copy of the
// book is held (but for a book whose first megabyte is ASCII alone, read
// whole before its encoding is known). The digest of the file's
// bytes can be taken on a second thread while the text is decoded and split;
// it keeps the chunks it has yet to hash (32 MiB at most), so the decoding
// never waits for it and the pages can be laid out while it finishes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Encoding results, as the status bar shows them.
constexpr int EncodingError = -1;
constexpr int EncodingAnsi = 0; // no byte order mark: GBK bytes taken unchanged
constexpr int EncodingUtf16Le = 1; // FF FE
constexpr int EncodingUtf16Be = 2; // FE FF
constexpr int EncodingUtf8 = 3; // EF BB, the third byte skipped whatever it is
constexpr int EncodingUtf8NoMark = 4;
constexpr int EncodingUtf16LeNoMark = 5;
constexpr int EncodingUtf16BeNoMark = 6;
constexpr int EncodingGb18030 = 7;
constexpr int EncodingBig5 = 8;
constexpr int EncodingWindows1252 = 9; // only ever chosen by the reader

// How a book is to be decoded: detected (a byte order mark rules, then the
// bytes are examined), or as the reader chose. A chosen UTF-8 or UTF-16
// still skips its own byte order mark; GBK takes the bytes as they are.
enum class TEncodingChoice { Auto, Gbk, Gb18030, Big5, Utf8, Utf16Le, Utf16Be, Windows1252 };

// Offsets are 32-bit: files of 2 GiB or more are refused, and so are books
// whose decoded text would reach 2 GiB.
constexpr qint64 MaxTextFileBytes = (qint64(1) << 31) - 1;
// The unit in which files are read and converted.
constexpr qint64 TextReadChunk = qint64(1) << 20;

class TDigestWorker;

// Why a read failed. A file too large carries a reason for the reader in
// Error; the others carry the system's words or our own, for a log.
enum class TReadFailure { None, Unreadable, TooLarge, Cancelled };
// The Error of a read called off, also where the layout after it was.
QString CalledOffText();

struct TTextFile {
    int Encoding = EncodingError;
    // The decoded text, cut at its first NUL byte; its lines are found by
    // TSourceText (app/model/SourceLines.h).
    QByteArray Text;
    // What went wrong, when Encoding is EncodingError.
    QString Error;
    TReadFailure Failure = TReadFailure::None;
    // Document key of the file's bytes; only the readers with a digest fill it.
    QString Digest;
    // The digest still being taken on its own thread (ReadTextFileDigestPending).
    // Declared after Text, so it stops before the buffer it reads goes away.
    std::shared_ptr<TDigestWorker> PendingDigest;
};

// Bytes invalid in the encoding become one U+FFFD each; nothing is dropped.
// Setting *cancel calls the read off within a chunk: it then fails with
// TReadFailure::Cancelled and holds nothing. The flag must outlive the
// result's pending digest.
TTextFile ReadTextFile(
    const QString& fileName, TEncodingChoice choice = TEncodingChoice::Auto, const std::atomic<bool>* cancel = nullptr);
// ReadTextFile and FileDigest of the same bytes, the file read only once.
// On failure Digest is empty.
TTextFile ReadTextFileWithDigest(
    const QString& fileName, TEncodingChoice choice = TEncodingChoice::Auto, const std::atomic<bool>* cancel = nullptr);

// ReadTextFileWithDigest, except that the digest may still be running when
// it returns, so the caller can paginate meanwhile; FinishDigest waits for
// it (empty when the read was called off meanwhile). The text must not be
// changed until then.
TTextFile ReadTextFileDigestPending(
    const QString& fileName, TEncodingChoice choice = TEncodingChoice::Auto, const std::atomic<bool>* cancel = nullptr);
QString FinishDigest(TTextFile& text);

// MD5 of all the file's bytes as 32 upper-case hexadecimal digits; empty when
// the file cannot be read.
QString FileDigest(const QString& fileName);

// A text of GBK bytes as ReadTextFile leaves it: cut at its first NUL.
// Encoding is EncodingAnsi.
TTextFile TextFromGbk(QByteArray text);

// " ANSI编码 " and its kin; empty for EncodingError.
QString EncodingText(int encoding);

uint16_t SwapBytes(uint16_t unit);
// from and to may be the same span; to must be at least as long as from.
void SwapWideBytes(std::span<const char16_t> from, std::span<char16_t> to);
