#pragma once
// MD5 (RFC 1321) of a stream of bytes, the document key. Backed by libcrypto's
// assembly rounds, since on a big book the key takes longer than reading and
// laying it out, and so sets the time the book takes to open.

#include <QByteArrayView>
#include <QString>

#include <memory>

class TMd5Digest
{
public:
    TMd5Digest();
    ~TMd5Digest();
    TMd5Digest(const TMd5Digest&) = delete;
    TMd5Digest& operator=(const TMd5Digest&) = delete;

    void AddData(QByteArrayView bytes);
    // 32 upper-case hexadecimal digits, high nibble first. Ends the digest:
    // AddData may not follow.
    QString ResultText();

private:
    struct TContext;
    std::unique_ptr<TContext> FContext;
};
