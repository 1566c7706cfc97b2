/*
 * Computes the MD5 key through libcrypto's digest context where it can and through Qt's hash
 * otherwise. The constructor picks the path once, AddData feeds whichever was picked, and
 * ResultText finishes it into upper-case hex.
 */
#include "app/model/Md5Digest.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <optional>

struct TMd5Digest::TContext {
    EVP_MD_CTX* Ctx = nullptr;
    // Where libcrypto refuses MD5 (a FIPS-only configuration), Qt's own
    // rounds give the same key, only slower.
    std::optional<QCryptographicHash> Fallback;

    ~TContext() { EVP_MD_CTX_free(Ctx); }
};

TMd5Digest::TMd5Digest()
    : FContext(std::make_unique<TContext>())
{
    FContext->Ctx = EVP_MD_CTX_new();
    // A failed allocation or a refused init, such as MD5 blocked by policy, both lead to the
    // fallback; freeing a null context does nothing.
    if (FContext->Ctx && EVP_DigestInit_ex(FContext->Ctx, EVP_md5(), nullptr) == 1)
        return;
    EVP_MD_CTX_free(FContext->Ctx);
    FContext->Ctx = nullptr;
    FContext->Fallback.emplace(QCryptographicHash::Md5);
}

TMd5Digest::~TMd5Digest() = default;

void TMd5Digest::AddData(QByteArrayView bytes)
{
    // Empty input leaves any digest unchanged, so both paths skip it.
    if (bytes.isEmpty())
        return;
    if (FContext->Fallback)
        FContext->Fallback->addData(bytes);
    else
        EVP_DigestUpdate(FContext->Ctx, bytes.data(), static_cast<size_t>(bytes.size()));
}

QString TMd5Digest::ResultText()
{
    if (FContext->Fallback)
        return QString::fromLatin1(FContext->Fallback->result().toHex().toUpper());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(FContext->Ctx, digest, &length) != 1)
        return {};
    // Each byte becomes two digits, high nibble first: 0x3C gives "3C".
    static constexpr char Hex[] = "0123456789ABCDEF";
    QString text(static_cast<qsizetype>(length) * 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (unsigned int i = 0; i < length; ++i) {
        *out++ = QLatin1Char(Hex[digest[i] >> 4]);
        *out++ = QLatin1Char(Hex[digest[i] & 0x0F]);
    }
    return text;
}
