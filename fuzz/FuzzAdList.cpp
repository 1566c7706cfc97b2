// An advertisement list as served, of any bytes: the stored form written and
// read back gives the entries the server sent (its end mark aside), its
// header reads back the version and the time it was stored, a list just
// stored is not fetched again, and no picture file name that survives
// parsing reaches outside "Sup".
#include "FuzzSupport.h"

#include "common/Gbk.h"
#include "online/AdList.h"

#include <QDir>
#include <QFileInfo>

namespace
{

const QDateTime Now(QDate(2024, 5, 17), QTime(14, 30));
const QString Sup = QStringLiteral("/q/Sup");

QString Broken(const QList<TADRec>& list)
{
    for (const TADRec& rec : list) {
        for (const QString* field : { &rec.Text, &rec.PicFile, &rec.PicURL, &rec.Hint, &rec.Link })
            if (field->contains(u'\r') || field->contains(u'\n'))
                return QStringLiteral("a field holds a line break");
        if (rec.PicFile.isEmpty())
            continue;
        if (!IsPlainPicFile(rec.PicFile))
            return QStringLiteral("picture file survived: ") + rec.PicFile;
        const QFileInfo target(QDir::cleanPath(Sup + u'/' + rec.PicFile));
        if (target.path() != Sup || target.fileName() != rec.PicFile)
            return QStringLiteral("picture file leaves Sup: ") + rec.PicFile;
    }
    return {};
}

// The served list as the server meant it: every line but the end mark.
QByteArray WithoutEndMark(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        bytes += lines[i] + '\n';
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QLocale locales[] = { QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::German, QLocale::Germany) };
    const QByteArray served = Bytes(data, size);
    const QLocale& locale = locales[size % std::size(locales)];

    const QList<QByteArray> lines = SplitAdLines(served);
    for (const QByteArray& line : lines)
        Require(!line.contains('\r') && !line.contains('\n'), QStringLiteral("a line holds a line break"));
    const QList<TADRec> asServed = ParseAdList(served);
    Require(Broken(asServed));

    const TServedList list = PrepareServedList(served, QStringLiteral("held"), Now, locale);
    if (list.Status != TServedList::Store) {
        Require(list.Stored.isEmpty(), QStringLiteral("stored bytes for a list not stored"));
        return 0;
    }
    Require(!lines.isEmpty() && lines.last() == "$", QStringLiteral("stored a list without end mark"));
    Require(!list.Version.contains(u'|') && list.Version != QLatin1String("held"), QStringLiteral("bad version"));

    const QList<TADRec> stored = ParseAdList(list.Stored);
    Require(stored == ParseAdList(WithoutEndMark(lines)), QStringLiteral("stored entries differ from served"));
    Require(Broken(stored));

    const TAdHeader header = ParseAdHeader(list.Stored, locale);
    Require(header.Version == list.Version, QStringLiteral("stored header reads back another version"));
    // A header of version "|" days, with or without a final "|", gets the time as its third field.
    const QString first = FromGbk(lines.first());
    QString days = first.mid(first.indexOf(u'|') + 1);
    const bool hasDays = !days.isEmpty();
    if (days.endsWith(u'|'))
        days.chop(1);
    if (hasDays && !days.contains(u'|')) {
        Require(header.StoredAt == Now, QStringLiteral("stored time does not read back"));
        bool ok = false;
        const int value = days.toInt(&ok);
        Require(header.Days == (ok ? value : 3), QStringLiteral("days read back wrong"));
        if (!header.Version.isEmpty() && header.Days > 0)
            Require(!IsAdListDue(header, Now), QStringLiteral("a list just stored is due again"));
    }
    return 0;
}
