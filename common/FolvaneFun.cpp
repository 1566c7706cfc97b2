/*
 * Byte helpers that work on GBK working-form text, and string helpers for bookmark lists and file
 * names. EllipsisText cuts text only between whole characters, which GbkCharLength measures.
 */
#include "common/FolvaneFun.h"

#include "common/Gbk.h"

QByteArrayView TrimBytes(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Bytes of 32 or less are the space and the control bytes; a line made only of these gives an
    // empty view.
    while (begin < end && uchar(text[begin]) <= 32)
        ++begin;
    while (end > begin && uchar(text[end - 1]) <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

QByteArray EllipsisText(QByteArrayView text, int n)
{
    if (text.size() <= n)
        return text.toByteArray();
    if (n <= 0)
        return QByteArrayLiteral("...");
    // Walk whole characters: a byte that looks like a lead byte may be a
    // trail byte, and a four-byte character is cut off whole.
    qsizetype i = 0;
    // text holds more than n bytes here, so i stays at or below n. For example, with n = 5 and
    // "ab" followed by a four-byte character, next becomes 6 and the result is "ab...".
    for (;;) {
        const qsizetype next = i + GbkCharLength(text, i);
        if (next > n)
            break;
        i = next;
    }
    return text.first(i).toByteArray() + "...";
}

QString EllipsisText(QStringView text, int n)
{
    // The cut is measured on the GBK bytes and then decoded again, so n counts bytes, not
    // characters.
    return FromGbk(EllipsisText(QByteArrayView(ToGbk(text)), n));
}

QString ZeroPad(const QString& text, int n)
{
    return text.rightJustified(n, u'0');
}

void NextMarkToken(QString& list, QString& token)
{
    const qsizetype bar = list.indexOf(u'|');
    if (bar < 0) {
        token = list;
        list.clear();
        return;
    }
    token = list.first(bar);
    list = list.sliced(bar + 1);
}

bool IsValidFileName(QStringView text)
{
    static constexpr QStringView forbidden = u"/\\:*?<>\"|";
    for (QChar c : text)
        if (forbidden.contains(c))
            return false;
    return true;
}
