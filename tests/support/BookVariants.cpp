#include "BookVariants.h"

#include "app/model/TextReader.h"
#include "common/CH_Functions.h"
#include "common/Gbk.h"

#include <QHash>
#include <QtEndian>

#include <unicode/ucnv.h>

#include <array>
#include <memory>
#include <optional>

namespace
{

struct TConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using TConverter = std::unique_ptr<UConverter, TConverterCloser>;

TConverter Open(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    TConverter conv(ucnv_open(name, &status));
    if (U_FAILURE(status))
        qFatal("no converter %s", name);
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return conv;
}

// The bytes of one character in conv, when they decode back to it alone.
std::optional<QByteArray> RoundTrip(UConverter* conv, const QString& c)
{
    char bytes[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(conv);
    const int32_t n = ucnv_fromUChars(
        conv, bytes, sizeof bytes, reinterpret_cast<const UChar*>(c.utf16()), int32_t(c.size()), &status);
    if (U_FAILURE(status) || n <= 0)
        return std::nullopt;
    UChar back[4];
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(conv);
    const int32_t m = ucnv_toUChars(conv, back, 4, bytes, n, &status);
    if (U_FAILURE(status) || QStringView(back, m) != c)
        return std::nullopt;
    return QByteArray(bytes, n);
}

bool IsPrivateUse(const QString& c)
{
    return c.size() == 1 && c[0].unicode() >= 0xE000 && c[0].unicode() <= 0xF8FF;
}

// A text in one legacy encoding, character by character, keeping only the
// characters the encoding holds (as the reader should read them back).
class TLegacyWriter
{
public:
    virtual ~TLegacyWriter() = default;

    // Appends the characters of text that the encoding holds.
    void Add(const QString& text)
    {
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString c = text.mid(i, length);
            i += length;
            auto found = FCache.find(c);
            if (found == FCache.end())
                found = FCache.insert(c, BytesOf(c));
            if (!found->has_value())
                continue;
            Bytes += **found;
            Text += c;
            Ends.push_back(Bytes.size());
        }
    }

    QByteArray Bytes;
    QString Text;
    std::vector<qsizetype> Ends; // the end of each character in Bytes

protected:
    virtual std::optional<QByteArray> BytesOf(const QString& c) = 0;

private:
    QHash<QString, std::optional<QByteArray>> FCache;
};

// GBK as every reader reads it: code page 936 characters that GB18030 reads
// the same (not €, which is 0x80 in one and invalid in the other).
class TGbkWriter : public TLegacyWriter
{
    TConverter FCp936 = Open("windows-936-2000");
    TConverter FGb18030 = Open("gb18030");

    std::optional<QByteArray> BytesOf(const QString& c) override
    {
        const std::optional<QByteArray> bytes = RoundTrip(FCp936.get(), c);
        if (!bytes || IsPrivateUse(c) || RoundTrip(FGb18030.get(), c) != bytes)
            return std::nullopt;
        return bytes;
    }
};

class TGb18030Writer : public TLegacyWriter
{
    TConverter FGb18030 = Open("gb18030");

    std::optional<QByteArray> BytesOf(const QString& c) override
    {
        if (IsPrivateUse(c))
            return std::nullopt;
        return RoundTrip(FGb18030.get(), c);
    }
};

// Big5 as files carry it: code page 950, and the HKSCS pairs for the
// characters it lacks (where code page 950 itself gives the pair none).
class TBig5Writer : public TLegacyWriter
{
    TConverter FCp950 = Open("windows-950-2000");
    TConverter FHkscs = Open("ibm-1375_P100-2008");

    std::optional<QByteArray> BytesOf(const QString& c) override
    {
        if (IsPrivateUse(c))
            return std::nullopt;
        if (std::optional<QByteArray> bytes = RoundTrip(FCp950.get(), c))
            return bytes;
        std::optional<QByteArray> bytes = RoundTrip(FHkscs.get(), c);
        if (!bytes)
            return std::nullopt;
        // Code page 950 gives these bytes a character of its own, or a private one.
        UChar back[4];
        UErrorCode status = U_ZERO_ERROR;
        ucnv_resetToUnicode(FCp950.get());
        const int32_t m = ucnv_toUChars(FCp950.get(), back, 4, bytes->constData(), int32_t(bytes->size()), &status);
        if (U_SUCCESS(status) && m == 1 && !(back[0] >= 0xE000 && back[0] <= 0xF8FF))
            return std::nullopt;
        return bytes;
    }
};

QString BookText(const QByteArray& book)
{
    QString text = QString::fromUtf8(book);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString Traditional(const QString& text)
{
    return FromGbk(ToTraditional(ToGbk(text)));
}

QByteArray Utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    if (bigEndian)
        qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    else
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

// Where a line begins near fraction of text: a place to put something in.
qsizetype LineStartNear(const QString& text, double fraction)
{
    const qsizetype at = text.indexOf(QLatin1Char('\n'), qsizetype(double(text.size()) * fraction));
    return at < 0 ? text.size() : at + 1;
}

// Characters Big5 files carry in the rows code page 950 leaves to others.
const QString Big5Extras = QStringLiteral("①②③々〆ゝあいうアイウДЖёя");

// A short file: the first count bytes of the writer's text; a character cut
// by the end reads as one replacement mark.
TVariantFile Cut(const TLegacyWriter& writer, qsizetype count, int encoding)
{
    TVariantFile file;
    file.Encoding = encoding;
    file.Bytes = writer.Bytes.first(std::min(count, writer.Bytes.size()));
    qsizetype whole = 0;
    while (whole < qsizetype(writer.Ends.size()) && writer.Ends[size_t(whole)] <= file.Bytes.size())
        ++whole;
    // Characters are one UTF-16 unit or two: count them over the text.
    qsizetype units = 0;
    for (qsizetype c = 0; c < whole; ++c)
        units += writer.Text[units].isHighSurrogate() ? 2 : 1;
    file.Text = writer.Text.first(units);
    if (whole > 0 && writer.Ends[size_t(whole - 1)] < file.Bytes.size())
        file.Text += QChar(0xFFFD);
    else if (whole == 0 && !file.Bytes.isEmpty())
        file.Text += QChar(0xFFFD);
    return file;
}

} // namespace

std::span<const TBookVariant> AllBookVariants()
{
    static constexpr std::array variants { TBookVariant::Gbk, TBookVariant::Utf8, TBookVariant::Big5,
        TBookVariant::Gb18030, TBookVariant::Utf16LeNoMark, TBookVariant::Utf16BeNoMark, TBookVariant::Utf8StrayByte,
        TBookVariant::Big5Extensions, TBookVariant::Gb18030Late, TBookVariant::Big5Cut20, TBookVariant::Big5Cut60,
        TBookVariant::Big5Cut200, TBookVariant::GbkCut20, TBookVariant::GbkCut60, TBookVariant::GbkStrayBytes };
    return variants;
}

const char* BookVariantName(TBookVariant variant)
{
    switch (variant) {
    case TBookVariant::Gbk:
        return "Gbk";
    case TBookVariant::Utf8:
        return "Utf8";
    case TBookVariant::Big5:
        return "Big5";
    case TBookVariant::Gb18030:
        return "Gb18030";
    case TBookVariant::Utf16LeNoMark:
        return "Utf16LeNoMark";
    case TBookVariant::Utf16BeNoMark:
        return "Utf16BeNoMark";
    case TBookVariant::Utf8StrayByte:
        return "Utf8StrayByte";
    case TBookVariant::Big5Extensions:
        return "Big5Extensions";
    case TBookVariant::Gb18030Late:
        return "Gb18030Late";
    case TBookVariant::Big5Cut20:
        return "Big5Cut20";
    case TBookVariant::Big5Cut60:
        return "Big5Cut60";
    case TBookVariant::Big5Cut200:
        return "Big5Cut200";
    case TBookVariant::GbkCut20:
        return "GbkCut20";
    case TBookVariant::GbkCut60:
        return "GbkCut60";
    case TBookVariant::GbkStrayBytes:
        return "GbkStrayBytes";
    }
    return "?";
}

bool IsShortVariant(TBookVariant variant)
{
    switch (variant) {
    case TBookVariant::Big5Cut20:
    case TBookVariant::Big5Cut60:
    case TBookVariant::Big5Cut200:
    case TBookVariant::GbkCut20:
    case TBookVariant::GbkCut60:
        return true;
    default:
        return false;
    }
}

TVariantFile MakeBookVariant(TBookVariant variant, const QByteArray& book)
{
    const QString text = BookText(book);
    TVariantFile file;
    switch (variant) {
    case TBookVariant::Gbk: {
        TGbkWriter gbk;
        gbk.Add(text);
        return { gbk.Bytes, EncodingAnsi, gbk.Text, gbk.Bytes };
    }
    case TBookVariant::Utf8:
        return { text.toUtf8(), EncodingUtf8NoMark, text, {} };
    case TBookVariant::Big5: {
        TBig5Writer big5;
        big5.Add(Traditional(text));
        return { big5.Bytes, EncodingBig5, big5.Text, {} };
    }
    case TBookVariant::Gb18030: {
        // Four-byte characters on the first line already.
        TGb18030Writer gb18030;
        gb18030.Add(QStringLiteral("㸒ä😀\n") + text);
        return { gb18030.Bytes, EncodingGb18030, gb18030.Text, {} };
    }
    case TBookVariant::Utf16LeNoMark:
    case TBookVariant::Utf16BeNoMark: {
        const bool big = variant == TBookVariant::Utf16BeNoMark;
        return { Utf16(text, big), big ? EncodingUtf16BeNoMark : EncodingUtf16LeNoMark, text, {} };
    }
    case TBookVariant::Utf8StrayByte: {
        const qsizetype at = LineStartNear(text, 0.4);
        QByteArray bytes = text.first(at).toUtf8() + '\xB5' + text.sliced(at).toUtf8();
        return { bytes, EncodingUtf8NoMark, text.first(at) + QChar(0xFFFD) + text.sliced(at), {} };
    }
    case TBookVariant::Big5Extensions: {
        // The characters at the start of every twentieth line, as lists and
        // transcriptions carry them.
        QString traditional = Traditional(text);
        QString marked;
        qsizetype line = 0;
        for (const QString& part : traditional.split(QLatin1Char('\n'))) {
            if (line++ % 20 == 0)
                marked += Big5Extras.mid(line / 20 % 8, 8);
            marked += part + QLatin1Char('\n');
        }
        marked.chop(1);
        TBig5Writer big5;
        big5.Add(marked);
        return { big5.Bytes, EncodingBig5, big5.Text, {} };
    }
    case TBookVariant::Gb18030Late: {
        // GBK text but for one line far from the start, the middle and the
        // end: four-byte characters and the pairs GB18030 gave standard
        // characters that code page 936 keeps private.
        TGbkWriter gbk;
        gbk.Add(text);
        const qsizetype at = LineStartNear(gbk.Text, 0.3);
        const QString late = gbk.Text.first(at) + QStringLiteral("䜣䦆䦂 㸒 ä 😀\n") + gbk.Text.sliced(at);
        TGb18030Writer gb18030;
        gb18030.Add(late);
        return { gb18030.Bytes, EncodingGb18030, late, {} };
    }
    case TBookVariant::Big5Cut20:
    case TBookVariant::Big5Cut60:
    case TBookVariant::Big5Cut200: {
        TBig5Writer big5;
        big5.Add(Traditional(text.first(std::min<qsizetype>(text.size(), 400))));
        const qsizetype count = variant == TBookVariant::Big5Cut20 ? 20 : variant == TBookVariant::Big5Cut60 ? 60 : 200;
        return Cut(big5, count, EncodingBig5);
    }
    case TBookVariant::GbkCut20:
    case TBookVariant::GbkCut60: {
        TGbkWriter gbk;
        gbk.Add(text.first(std::min<qsizetype>(text.size(), 400)));
        TVariantFile cut = Cut(gbk, variant == TBookVariant::GbkCut20 ? 20 : 60, EncodingAnsi);
        // A cut GBK book is still taken as it is.
        cut.WorkingForm = cut.Bytes;
        cut.Text.clear();
        return cut;
    }
    case TBookVariant::GbkStrayBytes: {
        TGbkWriter gbk;
        gbk.Add(text);
        const qsizetype first = LineStartNear(gbk.Text, 0.35);
        const qsizetype second = LineStartNear(gbk.Text, 0.65);
        auto bytesOf = [&](qsizetype from, qsizetype to) {
            TGbkWriter part;
            part.Add(gbk.Text.sliced(from, to - from));
            return part.Bytes;
        };
        QByteArray bytes
            = bytesOf(0, first) + '\xFF' + bytesOf(first, second) + '\x80' + bytesOf(second, gbk.Text.size());
        const QString shown = gbk.Text.first(first) + QChar(0xFFFD) + gbk.Text.sliced(first, second - first)
            + QChar(0xFFFD) + gbk.Text.sliced(second);
        return { bytes, EncodingAnsi, shown, {} };
    }
    }
    return file;
}

qsizetype LostCharacters(const QString& expected, const QString& shown)
{
    QHash<char32_t, qsizetype> counts;
    for (char32_t c : expected.toUcs4())
        ++counts[c];
    for (char32_t c : shown.toUcs4())
        if (auto found = counts.find(c); found != counts.end() && *found > 0)
            --*found;
    qsizetype lost = 0;
    for (qsizetype n : counts)
        lost += n;
    return lost;
}
