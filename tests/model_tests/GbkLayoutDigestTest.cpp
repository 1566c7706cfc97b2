// A GBK book must lay out exactly as it did before the working form learned
// four-byte characters: same text, lines, pages and positions. The digests
// below were taken from the layout code of the two-byte-only working form.

#include "app/model/Pagination.h"
#include "app/model/TextReader.h"
#include "bench/BookGenerator.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

template <typename T> void AddValue(QCryptographicHash& hash, T value)
{
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof(value)));
}

// Text, source lines, every display line with its position, kind and bytes,
// page geometry and the character count, in one digest.
QByteArray LayoutDigest(const TTextFile& text, int maxBytes)
{
    TLineFont body;
    body.Width = 440;
    body.Height = 15;
    body.MaxBytes = maxBytes;
    TPages pages;
    int32_t totalChars = 0;
    BuildPages(pages, text, body, body, 6, totalChars);
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(text.Text);
    AddValue(hash, text.Encoding);
    const TSourceText& source = *pages.Source();
    AddValue(hash, qint64(source.LineCount()));
    source.ForEachLine([&](qsizetype, qsizetype start, QByteArrayView line) {
        AddValue(hash, int32_t(start));
        AddValue(hash, int32_t(line.size()));
        return true;
    });
    AddValue(hash, totalChars);
    AddValue(hash, qint64(pages.size()));
    for (const TOnePage& page : pages) {
        AddValue(hash, page.Lines.count());
        for (int i = 0; i < page.Lines.count(); ++i) {
            AddValue(hash, page.LinePos[i].Offset);
            AddValue(hash, page.LinePos[i].LineIndex);
            AddValue(hash, page.LineKind[i]);
            hash.addData(page.Lines.at(i));
            hash.addData("\n");
        }
        AddValue(hash, page.EndsInLine);
        AddValue(hash, page.Width);
        AddValue(hash, page.Height);
    }
    return hash.result().toHex();
}

} // namespace

TEST(GbkLayoutDigest, GeneratedGbkBooksLayOutAsBefore)
{
    struct TCase {
        uint32_t Seed;
        qint64 Bytes;
        int MaxBytes;
        const char* Digest;
    } const cases[] = {
        { 2026, 3 << 20, MaxLineBytes, "0bd69c167e679c0185de52f9b7c0f03a" },
        { 7, 1 << 20, MaxLineBytes, "c8694ca839a52e40ed0c0952a1eebed5" },
        { 7, 1 << 20, 33, "4a26fecc0830352bd0401a4b71bb1d6a" },
        // At one byte a line the old layout added an empty display line after
        // a line ending in a double-byte character; that line is gone.
        { 99, 256 << 10, 1, "bc27ea7fbf0a77ba5d2828441b9549d5" },
    };
    QTemporaryDir dir;
    for (const TCase& c : cases) {
        const QString path = dir.filePath(QStringLiteral("book.txt"));
        ASSERT_TRUE(WriteBook(path, c.Bytes, TBookEncoding::Gbk, c.Seed).Ok);
        const TTextFile text = ReadTextFile(path);
        ASSERT_EQ(text.Encoding, EncodingAnsi);
        EXPECT_EQ(LayoutDigest(text, c.MaxBytes), QByteArray(c.Digest)) << "seed " << c.Seed << " max " << c.MaxBytes;
    }
}
