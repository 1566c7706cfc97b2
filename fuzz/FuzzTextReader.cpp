// Book files of any bytes through every decoder, then pagination and the
// position lookup: the pages must keep every rule (PageInvariants.h), the
// digest must be that of the bytes, and a position made from the input must
// lead to a real page or to none.
#include "FuzzSupport.h"
#include "PageInvariants.h"

#include "app/model/TextReader.h"
#include "common/Gbk.h"

#include <QCryptographicHash>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TMemoryFile file;
    file.Set(data, size);
    TTextFile text = ReadTextFileWithDigest(file.Path());
    FinishDigest(text);
    Require(text.Error.isEmpty(), QStringLiteral("a regular file was refused: ") + text.Error);
    Require(text.Encoding >= EncodingAnsi && text.Encoding <= EncodingBig5, QStringLiteral("no encoding"));
    Require(text.Digest
            == QString::fromLatin1(
                QCryptographicHash::hash(Bytes(data, size), QCryptographicHash::Md5).toHex().toUpper()),
        QStringLiteral("digest is not the MD5 of the bytes"));
    Require(!text.Text.contains('\0'), QStringLiteral("text holds a NUL"));
    // A character the code page lacks takes four bytes of the working form,
    // from two of UTF-16 or one stray byte of UTF-8.
    Require(text.Text.size() <= GbkBytesPerUnit * qsizetype(size), QStringLiteral("decoded text too long"));

    TLineFont font;
    font.Width = 640;
    font.Height = 16;
    TPages pages;
    int32_t totalChars = 0;
    BuildPages(pages, text, font, font, 4, totalChars);
    Require(CheckPageInvariants(text, pages));

    // A stored position is outside bytes too: the tail of the input as one.
    const QString position = QString::fromLatin1(
        reinterpret_cast<const char*>(data) + size - std::min<size_t>(size, 24), qsizetype(std::min<size_t>(size, 24)));
    const int page = FindPageOfPos(pages, position);
    Require(page >= -1 && page < int(pages.size()), QStringLiteral("position lookup out of range"));
    return 0;
}
