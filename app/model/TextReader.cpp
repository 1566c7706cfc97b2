#include "app/model/TextReader.h"

#include "app/model/Md5Digest.h"
#include "common/EncodingDetect.h"
#include "common/Gbk.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// Hashes the pieces of a file in the order they were read. Threaded, it runs
// beside the decoding; a piece handed over must stay unchanged until hashed.
// It also lends the buffers a decoded book is read into, and keeps them
// while it still hashes them, so the decoding need not wait for it and it
// may run on after the read. A read called off stops it at the next piece.
class TDigestWorker
{
public:
    enum TMode { Off, Threaded };

    TDigestWorker(TMode mode, const std::atomic<bool>* cancel)
        : FOn(mode != Off)
        , FCancel(cancel)
    {
        if (!FOn)
            return;
        try {
            FThread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: hash on the caller's thread instead.
        }
    }

    ~TDigestWorker() { Stop(); }

    TDigestWorker(const TDigestWorker&) = delete;
    TDigestWorker& operator=(const TDigestWorker&) = delete;

    bool Cancelled() const { return FCancel && FCancel->load(std::memory_order_relaxed); }

    // Returns the piece's number, for WaitHashed.
    qint64 Feed(QByteArrayView bytes)
    {
        if (!FOn || bytes.isEmpty())
            return 0;
        if (!FThread.joinable()) {
            FHash.AddData(bytes);
            return 0;
        }
        qint64 piece = 0;
        {
            std::lock_guard lock(FMutex);
            FQueue.push_back(bytes);
            piece = ++FFed;
        }
        FCond.notify_all();
        return piece;
    }

    // The pieces fed so far, for a later WaitHashed.
    qint64 Fed() const { return FFed; }

    void WaitHashed(qint64 piece)
    {
        if (!FThread.joinable())
            return;
        std::unique_lock lock(FMutex);
        FCond.wait(lock, [&] { return FHashed >= piece || FStopped; });
    }

    // A buffer of TextReadChunk bytes for the next read; FeedChunk hands it
    // over. A buffer is used again once hashed; while the digest lags, new
    // ones are taken, up to MaxChunks.
    char* NextChunk()
    {
        if (FChunks.size() >= MaxChunks || (!FChunks.empty() && Hashed(FChunks.front().Piece))) {
            WaitHashed(FChunks.front().Piece);
            FChunks.push_back(std::move(FChunks.front()));
            FChunks.pop_front();
        } else {
            FChunks.push_back({ std::make_unique_for_overwrite<char[]>(TextReadChunk), 0 });
        }
        return FChunks.back().Data.get();
    }

    void FeedChunk(qint64 count) { FChunks.back().Piece = Feed(QByteArrayView(FChunks.back().Data.get(), count)); }

    // The digest; empty when the read was called off.
    QString Finish()
    {
        if (!FOn)
            return {};
        if (FThread.joinable()) {
            {
                std::lock_guard lock(FMutex);
                FClosed = true;
            }
            FCond.notify_all();
            FThread.join();
        }
        FChunks.clear();
        if (Cancelled())
            return {};
        return FHash.ResultText();
    }

private:
    // Enough for the digest to fall a few tens of megabytes behind a fast decoding.
    static constexpr size_t MaxChunks = 32;

    struct TChunk {
        std::unique_ptr<char[]> Data;
        qint64 Piece = 0;
    };

    bool Hashed(qint64 piece)
    {
        if (!FThread.joinable())
            return true;
        std::lock_guard lock(FMutex);
        return FHashed >= piece || FStopped;
    }

    void Stop()
    {
        if (!FThread.joinable())
            return;
        {
            std::lock_guard lock(FMutex);
            FClosed = true;
            FAbort = true;
        }
        FCond.notify_all();
        FThread.join();
    }

    void Run()
    {
        for (;;) {
            QByteArrayView piece;
            {
                std::unique_lock lock(FMutex);
                FCond.wait(lock, [&] { return !FQueue.empty() || FClosed; });
                if (FAbort || FQueue.empty() || Cancelled()) {
                    FStopped = true;
                    break;
                }
                piece = FQueue.front();
                FQueue.pop_front();
            }
            FHash.AddData(piece);
            {
                std::lock_guard lock(FMutex);
                ++FHashed;
            }
            FCond.notify_all();
        }
        FCond.notify_all();
    }

    const bool FOn;
    const std::atomic<bool>* const FCancel;
    TMd5Digest FHash;
    std::mutex FMutex;
    std::condition_variable FCond;
    std::deque<QByteArrayView> FQueue;
    qint64 FFed = 0;
    qint64 FHashed = 0;
    bool FClosed = false;
    bool FAbort = false;
    bool FStopped = false;
    std::deque<TChunk> FChunks;
    std::thread FThread;
};

namespace
{

// Reads until count bytes are in or the file ends; -1 on a read error.
qint64 ReadFully(QFile& file, char* to, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const qint64 n = file.read(to + done, count - done);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Finds the first NUL of the text while it arrives, where the text ends.
// Only offsets are kept: the buffer may move between two pieces.
class TNulFinder
{
public:
    // Scans the bytes below upTo that have not been seen yet.
    void Feed(const char* text, qsizetype upTo)
    {
        if (FEnded || FScanned >= upTo)
            return;
        if (const void* nul = std::memchr(text + FScanned, 0, size_t(upTo - FScanned))) {
            FEnded = true;
            FEnd = static_cast<const char*>(nul) - text;
            return;
        }
        FScanned = upTo;
    }

    // The length of the text, which ends at its first NUL.
    qsizetype Finish(const char* text, qsizetype length)
    {
        Feed(text, length);
        return FEnded ? FEnd : length;
    }

private:
    qsizetype FScanned = 0;
    qsizetype FEnd = 0;
    bool FEnded = false;
};

void ShrinkText(QByteArray& text, qsizetype length)
{
    text.truncate(length);
    if (text.capacity() - length > length / 8 + 4096)
        text.squeeze();
}

// Thrown when the decoded text would pass the 2 GiB its offsets can reach.
struct TTextTooLong {
};

// The growing working form of a decoded book, written in place. Text is
// decoded in slices, each given the room its worst case needs; the buffer
// starts at the size of the book plus one slice, enough for most books
// (CJK text never grows), and grows when Latin text or broken bytes need
// more.
class TGbkSink
{
public:
    static constexpr qsizetype Slice = 64 * 1024;

    TGbkSink(QByteArray& text, qint64 expected)
        : FText(text)
    {
        // Not advised to huge pages: on a virtual machine, fresh huge pages
        // that come with a book opened while another is still held were
        // seen to cost more to fault in than decoding the whole book.
        FText = QByteArray(std::max<qint64>(expected, 0) + 2 * Slice + 16, Qt::Uninitialized);
    }

    template <typename TDecoder> void Append(TDecoder& decoder, QByteArrayView bytes)
    {
        for (qsizetype from = 0; from < bytes.size(); from += Slice) {
            const QByteArrayView slice = bytes.sliced(from, std::min(Slice, bytes.size() - from));
            Commit(decoder.Decode(slice, Reserve(GbkBytesPerUnit * slice.size() + GbkSlack)));
        }
    }

    template <typename TDecoder> void Finish(TDecoder& decoder) { Commit(decoder.Finish(Reserve(4 * GbkSlack))); }
    qsizetype Used() const { return FUsed; }
    const char* Data() const { return FText.constData(); }

private:
    char* Reserve(qsizetype count)
    {
        if (FText.size() - FUsed < count)
            FText.resize(std::max(FUsed + count, FText.size() + FText.size() / 4));
        return FText.data() + FUsed;
    }

    void Commit(const char* end)
    {
        FUsed = end - FText.constData();
        if (FUsed > MaxTextFileBytes)
            throw TTextTooLong();
    }

    QByteArray& FText;
    qsizetype FUsed = 0;
};

// Decodes pieces into the result's text, watching for the NUL that ends it.
template <typename TDecoder> class TDecodeRun
{
public:
    TDecodeRun(TDecoder& decoder, TTextFile& result, qint64 expected)
        : FDecoder(decoder)
        , FSink(result.Text, expected)
        , FResult(result)
    {
    }

    void Add(QByteArrayView bytes)
    {
        FSink.Append(FDecoder, bytes);
        FNul.Feed(FSink.Data(), FSink.Used());
    }

    void Finish()
    {
        FSink.Finish(FDecoder);
        FNul.Feed(FSink.Data(), FSink.Used());
        ShrinkText(FResult.Text, FNul.Finish(FSink.Data(), FSink.Used()));
    }

private:
    TDecoder& FDecoder;
    TGbkSink FSink;
    TNulFinder FNul;
    TTextFile& FResult;
};

enum class TReadStatus { Ok, ReadError, NotUtf8, Cancelled };

// Reads the rest of a file whose first `done` bytes are already in raw (and
// handed to the digest) straight into raw, finding its end on the way: the
// GBK book, taken as it is. raw becomes the result's text, uncut; length
// gets the length of the text, which ends at its first NUL.
TReadStatus ReadRaw(
    QFile& file, qint64 size, QByteArray& raw, qint64 done, TTextFile& result, TDigestWorker& digest, qsizetype& length)
{
    char* data = raw.data();
    TNulFinder nul;
    nul.Feed(data, done);
    while (done < size) {
        if (digest.Cancelled())
            return TReadStatus::Cancelled;
        const qint64 n = ReadFully(file, data + done, std::min(TextReadChunk, size - done));
        if (n < 0)
            return TReadStatus::ReadError;
        if (n == 0)
            break;
        digest.Feed(QByteArrayView(data + done, n));
        done += n;
        nul.Feed(data, done);
    }
    length = nul.Finish(data, done);
    // Truncating never moves the bytes the digest may still be reading.
    raw.truncate(done);
    result.Text = std::move(raw);
    return TReadStatus::Ok;
}

// The end of a GBK book read raw: until the digest is through with the
// buffer, it must not move, so a text cut at a NUL waits for the digest
// before giving back the rest.
void FinishRaw(TTextFile& result, qsizetype length, TDigestWorker& digest, bool leaveDigestRunning)
{
    if (length < result.Text.size() || !leaveDigestRunning) {
        result.Digest = digest.Finish();
        ShrinkText(result.Text, length);
    }
}

// Decodes what was read already, then the rest of the file, in chunks.
// When the decoder meets more invalid sequences than faultsAllowed (when
// not negative), the run ends (NotUtf8).
// With leaveDigestRunning, the digest may still be hashing the last chunks
// when it returns, but no longer what was fed before (which the caller owns).
template <typename TDecoder>
TReadStatus ReadDecoded(QFile& file, qint64 size, QByteArrayView already, TDecoder& decoder, TTextFile& result,
    TDigestWorker& digest, bool leaveDigestRunning, int64_t faultsAllowed = -1)
{
    const qint64 fedBefore = digest.Fed();
    const auto tooManyFaults = [&] { return faultsAllowed >= 0 && decoder.InvalidCount() > faultsAllowed; };
    TDecodeRun<TDecoder> run(decoder, result, size);
    run.Add(already);
    if (tooManyFaults())
        return TReadStatus::NotUtf8;
    for (;;) {
        if (digest.Cancelled())
            return TReadStatus::Cancelled;
        char* buffer = digest.NextChunk();
        const qint64 n = ReadFully(file, buffer, TextReadChunk);
        if (n < 0)
            return TReadStatus::ReadError;
        digest.FeedChunk(n);
        run.Add(QByteArrayView(buffer, n));
        if (tooManyFaults())
            return TReadStatus::NotUtf8;
        if (n < TextReadChunk)
            break;
    }
    run.Finish();
    if (leaveDigestRunning)
        digest.WaitHashed(fedBefore);
    else
        result.Digest = digest.Finish();
    return TReadStatus::Ok;
}

// Decodes a whole book held in memory (read raw before its encoding was known).
template <typename TDecoder>
TReadStatus DecodeInMemory(const QByteArray& raw, TDecoder& decoder, TTextFile& result, const TDigestWorker& digest)
{
    TDecodeRun<TDecoder> run(decoder, result, raw.size());
    for (qsizetype from = 0; from < raw.size(); from += TextReadChunk) {
        if (digest.Cancelled())
            return TReadStatus::Cancelled;
        run.Add(QByteArrayView(raw).sliced(from, std::min<qsizetype>(TextReadChunk, raw.size() - from)));
    }
    run.Finish();
    return TReadStatus::Ok;
}

int DetectedEncodingResult(TDetectedEncoding encoding)
{
    switch (encoding) {
    case TDetectedEncoding::Gbk:
    case TDetectedEncoding::Bytes:
        break;
    case TDetectedEncoding::Gb18030:
        return EncodingGb18030;
    case TDetectedEncoding::Big5:
        return EncodingBig5;
    case TDetectedEncoding::Utf8:
        return EncodingUtf8NoMark;
    case TDetectedEncoding::Utf16Le:
        return EncodingUtf16LeNoMark;
    case TDetectedEncoding::Utf16Be:
        return EncodingUtf16BeNoMark;
    }
    return EncodingAnsi;
}

// The middle and the end of a book held in memory from byte from on, at
// even offsets, for the detection; none when the book is short enough to be
// judged whole from its head.
std::array<QByteArrayView, 2> InnerParts(QByteArrayView bytes, qsizetype from)
{
    const qsizetype left = bytes.size() - from;
    if (left <= 3 * DetectionPartBytes)
        return {};
    auto even = [](qsizetype at) { return at & ~qsizetype(1); };
    return { bytes.sliced(even(from + (left - DetectionPartBytes) / 2), DetectionPartBytes),
        bytes.sliced(even(bytes.size() - DetectionPartBytes)) };
}

QByteArrayView HeadPart(QByteArrayView bytes, qsizetype from)
{
    const qsizetype left = bytes.size() - from;
    return bytes.sliced(from, left <= 3 * DetectionPartBytes ? left : DetectionPartBytes);
}

// The middle and the end of a file larger than what was read of it, read
// with the file left where it was.
TReadStatus ReadInnerParts(QFile& file, qint64 size, std::array<QByteArray, 2>& parts)
{
    const qint64 at = file.pos();
    const qint64 starts[2]
        = { ((size - DetectionPartBytes) / 2) & ~qint64(1), (size - DetectionPartBytes) & ~qint64(1) };
    for (int i = 0; i < 2; ++i) {
        parts[i] = QByteArray(DetectionPartBytes, Qt::Uninitialized);
        if (!file.seek(starts[i]))
            return TReadStatus::ReadError;
        const qint64 n = ReadFully(file, parts[i].data(), DetectionPartBytes);
        if (n < 0)
            return TReadStatus::ReadError;
        parts[i].truncate(n);
    }
    return file.seek(at) ? TReadStatus::Ok : TReadStatus::ReadError;
}

qsizetype FirstHighByte(QByteArrayView bytes)
{
    const char* p = bytes.data();
    qsizetype i = 0;
    // Eight bytes at a time: a book of empty lines is all ASCII.
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
    }
    for (; i < bytes.size(); ++i)
        if (uchar(p[i]) >= 0x80)
            return i;
    return -1;
}

// A GBK book read raw is read again as GB18030 where that reads it
// differently: its four-byte characters, the pairs GB18030 gives standard
// characters, stray bytes as one replacement mark each. A book without any
// of these keeps its bytes as they are.
TReadStatus FinishGbk(TTextFile& result, qsizetype length, TDigestWorker& digest, bool leaveDigestRunning)
{
    const TGb18030Evidence evidence = FindGb18030Evidence(QByteArrayView(result.Text).first(length));
    if (!evidence.Differs && !evidence.FourByte) {
        result.Encoding = EncodingAnsi;
        FinishRaw(result, length, digest, leaveDigestRunning);
        return TReadStatus::Ok;
    }
    // The digest reads the raw bytes: it finishes before they go.
    result.Digest = digest.Finish();
    const QByteArray bytes = std::move(result.Text);
    result.Text = QByteArray();
    result.Encoding = evidence.FourByte ? EncodingGb18030 : EncodingAnsi;
    TLegacyToGbk decoder(TLegacyToGbk::Gb18030);
    return DecodeInMemory(bytes, decoder, result, digest);
}

// A book held whole in memory, read raw, decoded in its detected encoding.
TReadStatus DecodeDetected(TTextFile& result, qsizetype length, TDigestWorker& digest, bool leaveDigestRunning,
    qsizetype headFrom, bool mayBeUtf8)
{
    const QByteArrayView text(result.Text);
    TDetectedEncoding encoding = DetectEncoding(HeadPart(text, headFrom), InnerParts(text, headFrom), mayBeUtf8);
    if (encoding == TDetectedEncoding::Gbk)
        return FinishGbk(result, length, digest, leaveDigestRunning);
    if (encoding == TDetectedEncoding::Bytes) {
        FinishRaw(result, length, digest, leaveDigestRunning);
        return TReadStatus::Ok;
    }
    result.Digest = digest.Finish();
    const QByteArray bytes = std::move(result.Text);
    result.Text = QByteArray();
    if (encoding == TDetectedEncoding::Utf8) {
        result.Encoding = EncodingUtf8NoMark;
        TUtf8ToGbk decoder;
        const TReadStatus status = DecodeInMemory(bytes, decoder, result, digest);
        if (status != TReadStatus::Ok || decoder.InvalidCount() <= AllowedUtf8Faults(bytes.size()))
            return status;
        encoding = DetectEncoding(HeadPart(bytes, headFrom), InnerParts(bytes, headFrom), false);
    }
    result.Encoding = DetectedEncodingResult(encoding);
    switch (encoding) {
    case TDetectedEncoding::Utf16Le:
    case TDetectedEncoding::Utf16Be: {
        TUtf16ToGbk decoder(encoding == TDetectedEncoding::Utf16Be);
        return DecodeInMemory(bytes, decoder, result, digest);
    }
    case TDetectedEncoding::Big5: {
        TLegacyToGbk decoder(TLegacyToGbk::Big5);
        return DecodeInMemory(bytes, decoder, result, digest);
    }
    case TDetectedEncoding::Bytes:
        result.Text = TextFromGbk(bytes).Text;
        return TReadStatus::Ok;
    case TDetectedEncoding::Gbk:
    case TDetectedEncoding::Gb18030:
    case TDetectedEncoding::Utf8:
        break;
    }
    // GBK after all, read as its superset.
    TLegacyToGbk decoder(TLegacyToGbk::Gb18030);
    return DecodeInMemory(bytes, decoder, result, digest);
}

// A book without a byte order mark and without a chosen encoding. Its start,
// middle and end decide (DetectEncoding), so the rest is read only once in
// the right way; a UTF-8 book that turns out to hold more faults than a
// damaged download would is read again as legacy text (NotUtf8). A GBK book
// is read raw, and decoded as GB18030 only where that reads differently. A
// first chunk of ASCII alone reads the whole book raw and decides at the end.
TReadStatus ReadUnmarked(QFile& file, qint64 size, QByteArray& raw, QByteArrayView head, TTextFile& result,
    TDigestWorker& digest, bool leaveDigestRunning, bool mayBeUtf8)
{
    raw = QByteArray(std::max(size, head.size()), Qt::Uninitialized);
    char* data = raw.data();
    std::memcpy(data, head.data(), head.size());
    qint64 done = head.size();
    const qint64 firstChunk = std::min<qint64>(raw.size(), TextReadChunk);
    if (done < firstChunk) {
        const qint64 n = ReadFully(file, data + done, firstChunk - done);
        if (n < 0)
            return TReadStatus::ReadError;
        done += n;
    }
    const QByteArrayView first(data, done);
    digest.Feed(first);
    const bool nul = first.contains('\0');
    const qsizetype high = FirstHighByte(first);
    if (nul || high >= 0) {
        // From the first byte above 0x7F, which begins a character in all
        // but UTF-16; UTF-16 text holds NUL bytes, and is read from its start.
        const qsizetype headFrom = nul ? 0 : high;
        std::array<QByteArray, 2> read;
        std::array<QByteArrayView, 2> inner = InnerParts(first, headFrom);
        QByteArrayView headPart = HeadPart(first, headFrom);
        if (done < size) {
            if (ReadInnerParts(file, size, read) != TReadStatus::Ok)
                return TReadStatus::ReadError;
            inner = { read[0], read[1] };
            headPart = first.sliced(headFrom, std::min<qsizetype>(done - headFrom, DetectionPartBytes));
        }
        const TDetectedEncoding encoding = DetectEncoding(headPart, inner, mayBeUtf8);
        result.Encoding = DetectedEncodingResult(encoding);
        switch (encoding) {
        case TDetectedEncoding::Utf8: {
            TUtf8ToGbk decoder;
            return ReadDecoded(file, size, first, decoder, result, digest, leaveDigestRunning, AllowedUtf8Faults(size));
        }
        case TDetectedEncoding::Utf16Le:
        case TDetectedEncoding::Utf16Be: {
            TUtf16ToGbk decoder(encoding == TDetectedEncoding::Utf16Be);
            return ReadDecoded(file, size, first, decoder, result, digest, leaveDigestRunning);
        }
        case TDetectedEncoding::Gb18030:
        case TDetectedEncoding::Big5: {
            TLegacyToGbk decoder(encoding == TDetectedEncoding::Big5 ? TLegacyToGbk::Big5 : TLegacyToGbk::Gb18030);
            return ReadDecoded(file, size, first, decoder, result, digest, leaveDigestRunning);
        }
        case TDetectedEncoding::Gbk:
        case TDetectedEncoding::Bytes:
            break;
        }
        qsizetype length = 0;
        if (const TReadStatus status = ReadRaw(file, size, raw, done, result, digest, length);
            status != TReadStatus::Ok)
            return status;
        if (encoding == TDetectedEncoding::Bytes) {
            FinishRaw(result, length, digest, leaveDigestRunning);
            return TReadStatus::Ok;
        }
        return FinishGbk(result, length, digest, leaveDigestRunning);
    }
    // ASCII so far: everything is read before the encoding is known.
    result.Encoding = EncodingAnsi;
    qsizetype length = 0;
    if (const TReadStatus status = ReadRaw(file, size, raw, done, result, digest, length); status != TReadStatus::Ok)
        return status;
    const qsizetype later = FirstHighByte(QByteArrayView(result.Text).sliced(done));
    if (later < 0) {
        FinishRaw(result, length, digest, leaveDigestRunning);
        return TReadStatus::Ok;
    }
    return DecodeDetected(result, length, digest, leaveDigestRunning, done + later, mayBeUtf8);
}

// Offsets are 32-bit; the reader is told how big the file is, in the units a file manager shows.
QString TooLargeText(qint64 bytes)
{
    const double gigabytes = double(bytes) / double(qint64(1) << 30);
    return QStringLiteral("文件太大（%1 GB），只能打开小于 2 GB 的文件").arg(gigabytes, 0, 'f', 1);
}

TTextFile Failed(const QString& error, TReadFailure failure = TReadFailure::Unreadable)
{
    TTextFile result;
    result.Encoding = EncodingError;
    result.Error = error;
    result.Failure = failure;
    return result;
}

// One read of the whole file from its first byte. Every buffer the digest
// may read (head, raw, the result's text) is declared before the worker, so
// it is stopped before any of them goes away. A worker left running reads
// nothing but its own buffers and the result's text.
TReadStatus ReadOnce(QFile& file, qint64 size, TDigestWorker::TMode digestMode, bool leaveDigestRunning,
    TEncodingChoice choice, bool mayBeUtf8, const std::atomic<bool>* cancel, TTextFile& result)
{
    std::array<char, 3> head {};
    qint64 headLength = ReadFully(file, head.data(), 2);
    if (headLength < 0)
        return TReadStatus::ReadError;
    const uint16_t mark = SwapBytes(uint16_t(uchar(head[1]) << 8 | uchar(head[0])));
    if (mark == 0xEFBB) {
        const qint64 third = ReadFully(file, head.data() + 2, 1);
        if (third < 0)
            return TReadStatus::ReadError;
        headLength += third;
    }
    const QByteArrayView headBytes(head.data(), headLength);
    QByteArray raw;
    auto worker = std::make_shared<TDigestWorker>(digestMode, cancel);
    TDigestWorker& digest = *worker;
    // The head is either a signature that is skipped or the start of the text.
    auto decode = [&](auto&& decoder, int encoding, bool skipHead) {
        digest.Feed(headBytes);
        result.Encoding = encoding;
        return ReadDecoded(
            file, size, skipHead ? QByteArrayView() : headBytes, decoder, result, digest, leaveDigestRunning);
    };
    const bool utf8Mark = mark == 0xEFBB && (choice == TEncodingChoice::Auto || uchar(head[2]) == 0xBF);
    TReadStatus status = TReadStatus::Ok;
    switch (choice) {
    case TEncodingChoice::Auto:
        if (mark == 0xFFFE || mark == 0xFEFF)
            status = decode(TUtf16ToGbk(mark == 0xFEFF), mark == 0xFFFE ? EncodingUtf16Le : EncodingUtf16Be, true);
        else if (utf8Mark)
            status = decode(TUtf8ToGbk(), EncodingUtf8, true);
        else
            status = ReadUnmarked(file, size, raw, headBytes, result, digest, leaveDigestRunning, mayBeUtf8);
        break;
    case TEncodingChoice::Gbk: {
        raw = QByteArray(std::max(size, headLength), Qt::Uninitialized);
        std::memcpy(raw.data(), head.data(), headLength);
        // The copy in raw, which goes on to the result's text: the digest may outlive head.
        digest.Feed(QByteArrayView(raw.constData(), headLength));
        result.Encoding = EncodingAnsi;
        qsizetype length = 0;
        status = ReadRaw(file, size, raw, headLength, result, digest, length);
        if (status == TReadStatus::Ok)
            FinishRaw(result, length, digest, leaveDigestRunning);
        break;
    }
    case TEncodingChoice::Gb18030:
        status = decode(TLegacyToGbk(TLegacyToGbk::Gb18030), EncodingGb18030, false);
        break;
    case TEncodingChoice::Big5:
        status = decode(TLegacyToGbk(TLegacyToGbk::Big5), EncodingBig5, false);
        break;
    case TEncodingChoice::Windows1252:
        status = decode(TLegacyToGbk(TLegacyToGbk::Windows1252), EncodingWindows1252, false);
        break;
    case TEncodingChoice::Utf8:
        status = decode(TUtf8ToGbk(), utf8Mark ? EncodingUtf8 : EncodingUtf8NoMark, utf8Mark);
        break;
    case TEncodingChoice::Utf16Le:
        status = decode(TUtf16ToGbk(false), mark == 0xFFFE ? EncodingUtf16Le : EncodingUtf16LeNoMark, mark == 0xFFFE);
        break;
    case TEncodingChoice::Utf16Be:
        status = decode(TUtf16ToGbk(true), mark == 0xFEFF ? EncodingUtf16Be : EncodingUtf16BeNoMark, mark == 0xFEFF);
        break;
    }
    if (status == TReadStatus::Ok && result.Digest.isEmpty() && digestMode != TDigestWorker::Off)
        result.PendingDigest = worker;
    return status;
}

// Only a regular file is a book: opening a FIFO named .txt for reading
// blocks until a writer comes, and a device never ends. So anything else is
// refused before it is opened. Empty when the file may be opened (a missing
// one included, which the open then reports).
QString RefusalBeforeOpen(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return {};
    if (info.isDir())
        return QStringLiteral("This is a folder, not a file");
    if (!info.isFile())
        return QStringLiteral("This is not a regular file");
    return {};
}

TTextFile Read(const QString& fileName, TDigestWorker::TMode digestMode, bool leaveDigestRunning,
    TEncodingChoice choice, const std::atomic<bool>* cancel)
{
    if (const QString refusal = RefusalBeforeOpen(fileName); !refusal.isEmpty())
        return Failed(refusal);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Failed(file.errorString());
    const qint64 size = file.size();
    if (size > MaxTextFileBytes)
        return Failed(TooLargeText(size), TReadFailure::TooLarge);
    // Every buffer of a read that fails or is called off goes with this result.
    TTextFile result;
    try {
        TReadStatus status = ReadOnce(file, size, digestMode, leaveDigestRunning, choice, true, cancel, result);
        if (status == TReadStatus::NotUtf8) {
            // Valid UTF-8 at the start, but not to the end: read again as legacy text.
            result = TTextFile();
            if (!file.seek(0))
                return Failed(file.errorString());
            status = ReadOnce(file, size, digestMode, leaveDigestRunning, choice, false, cancel, result);
        }
        if (status == TReadStatus::Cancelled)
            return Failed(CalledOffText(), TReadFailure::Cancelled);
        if (status != TReadStatus::Ok)
            return Failed(file.errorString());
    } catch (const std::bad_alloc&) {
        return Failed(QStringLiteral("Not enough memory to hold the file"));
    } catch (const TTextTooLong&) {
        return Failed(QStringLiteral("解码后的文本超过 2 GB 的上限"), TReadFailure::TooLarge);
    }
    return result;
}

} // namespace

TTextFile ReadTextFile(const QString& fileName, TEncodingChoice choice, const std::atomic<bool>* cancel)
{
    return Read(fileName, TDigestWorker::Off, false, choice, cancel);
}

TTextFile ReadTextFileWithDigest(const QString& fileName, TEncodingChoice choice, const std::atomic<bool>* cancel)
{
    return Read(fileName, TDigestWorker::Threaded, false, choice, cancel);
}

TTextFile ReadTextFileDigestPending(const QString& fileName, TEncodingChoice choice, const std::atomic<bool>* cancel)
{
    return Read(fileName, TDigestWorker::Threaded, true, choice, cancel);
}

QString FinishDigest(TTextFile& text)
{
    if (text.PendingDigest) {
        text.Digest = text.PendingDigest->Finish();
        text.PendingDigest.reset();
    }
    return text.Digest;
}

QString FileDigest(const QString& fileName)
{
    if (!RefusalBeforeOpen(fileName).isEmpty())
        return {};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    TMd5Digest hash;
    const auto buffer = std::make_unique_for_overwrite<char[]>(TextReadChunk);
    for (;;) {
        const qint64 n = file.read(buffer.get(), TextReadChunk);
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.AddData(QByteArrayView(buffer.get(), n));
    }
    return hash.ResultText();
}

TTextFile TextFromGbk(QByteArray text)
{
    TTextFile result;
    result.Encoding = EncodingAnsi;
    result.Text = std::move(text);
    TNulFinder nul;
    result.Text.truncate(nul.Finish(result.Text.constData(), result.Text.size()));
    return result;
}

QString CalledOffText()
{
    return QStringLiteral("The read was cancelled");
}

QString EncodingText(int encoding)
{
    switch (encoding) {
    case EncodingAnsi:
        return QStringLiteral(" ANSI编码 ");
    case EncodingUtf16Le:
        return QStringLiteral(" UNICODE编码 ");
    case EncodingUtf16Be:
        return QStringLiteral(" Unicode Big Endian编码 ");
    case EncodingUtf8:
        return QStringLiteral(" UTF8编码 ");
    case EncodingUtf8NoMark:
        return QStringLiteral(" UTF8无签名编码 ");
    case EncodingUtf16LeNoMark:
        return QStringLiteral(" UNICODE无签名编码 ");
    case EncodingUtf16BeNoMark:
        return QStringLiteral(" Unicode Big Endian无签名编码 ");
    case EncodingGb18030:
        return QStringLiteral(" GB18030编码 ");
    case EncodingBig5:
        return QStringLiteral(" Big5编码 ");
    case EncodingWindows1252:
        return QStringLiteral(" Windows-1252编码 ");
    default:
        return {};
    }
}

uint16_t SwapBytes(uint16_t unit)
{
    return uint16_t(unit << 8 | unit >> 8);
}

void SwapWideBytes(std::span<const char16_t> from, std::span<char16_t> to)
{
    std::transform(from.begin(), from.end(), to.begin(), [](char16_t u) { return char16_t(SwapBytes(u)); });
}
