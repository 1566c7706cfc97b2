// The header of "Sup/Ad.his" of any bytes, as the start-up check reads it: a
// version without "|", the days and the stored time where there are two
// "|", and a due rule that counts whole days either way and never says
// "not due" without a version and a time.
#include "FuzzSupport.h"

#include "common/Gbk.h"
#include "online/AdList.h"

namespace
{

const QDateTime Now(QDate(2024, 5, 17), QTime(14, 30));

void Check(const QByteArray& stored, const QLocale& locale)
{
    const TAdHeader header = ParseAdHeader(stored, locale);
    const QList<QByteArray> lines = SplitAdLines(stored);
    const QString first = lines.isEmpty() ? QString() : FromGbk(lines.first());
    const qsizetype bar = first.indexOf(u'|');
    Require(header.Version == (bar < 0 ? QString() : first.left(bar)),
        QStringLiteral("version is not the text before the first |"));
    if (bar < 0 || !first.mid(bar + 1).contains(u'|'))
        Require(header.Days == 3 && !header.StoredAt.isValid(), QStringLiteral("days or time without two |"));

    const bool due = IsAdListDue(header, Now);
    if (header.Version.isEmpty() || !header.StoredAt.isValid() || header.Days <= 0) {
        Require(due, QStringLiteral("not due without version, time or days"));
        return;
    }
    // Whole days either way: a time as far ahead as behind gives the same answer.
    const QDateTime mirrored = header.StoredAt.addSecs(-header.StoredAt.secsTo(Now));
    if (mirrored.isValid())
        Require(due == IsAdListDue(header, mirrored), QStringLiteral("due rule depends on the sign"));
    Require(!IsAdListDue(header, header.StoredAt), QStringLiteral("due at the moment it was stored"));
    const QDateTime later = header.StoredAt.addDays(header.Days);
    if (later.isValid())
        Require(IsAdListDue(header, later), QStringLiteral("not due after its days"));

    // What the check read is what a store at that time would have written.
    const QDateTime again = ParseStoredTime(FromGbk(ToGbk(FormatStoredTime(header.StoredAt, locale))), locale);
    Require(again == header.StoredAt, QStringLiteral("stored time does not survive a write"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QLocale locales[]
        = { QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Chinese, QLocale::China),
              QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedKingdom) };
    const QByteArray stored = Bytes(data, size);
    for (const QLocale& locale : locales)
        Check(stored, locale);
    return 0;
}
