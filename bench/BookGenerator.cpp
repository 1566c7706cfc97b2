/*
 * Generates a reproducible, novel-like Chinese text line by line and turns it into bytes for the
 * benchmarks. TBookGenerator draws every choice from one seeded mt19937 through Below, so the
 * sequence of calls fixes the book: NextLine chooses between a blank line, a chapter heading and a
 * paragraph, and Heading and Paragraph pick characters from one of two aligned character tables.
 * MakeBook builds the book in memory and WriteBook streams the same lines to a file; both put the
 * encoding's mark first and stop after the first whole line that reaches the target. SiteEdition
 * reshapes an existing GBK book as a site serves it.
 */
#include "bench/BookGenerator.h"

#include "common/Gbk.h"

#include <QFile>
#include <QStringEncoder>
#include <QtEndian>

namespace
{

// Common characters, all within GB2312.
const QString& CommonHanzi()
{
    static const QString text = QStringLiteral(
        "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后"
        "小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知"
        "民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新"
        "什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别"
        "处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计或司利受"
        "光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让认算论百吃"
        "义科怎元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办运武半候七必"
        "城父强步完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越"
        "史商千片容研像找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视"
        "济喜离虽坏兴切团亚推云雨雪夜春秋冬夏剑刀客侠楼桥河湖月星灯窗门墙村镇");
    return text;
}

// The same characters in their traditional forms, all within Big5, for the
// Big5 book; each at the index of its simplified form, so both books have the
// same shape.
const QString& CommonHanziTraditional()
{
    static const QString text = QStringLiteral(
        "的一是不了人我在有他這中大來上國個到說們為子和你地出道也時年得就那要下以生會自著去之過家學對可她裡後"
        "小麼心多天而能好都然沒日於起還發成事只作當想看文無開手十用主行方又如前所本見經頭面公同三已老從動兩長"
        "知民樣現分將外但身些與高意進把法此實回二理美點月明其種聲全工己話兒者向情部正名定女問力機給等幾很業最"
        "間新什打便位因重被走電四第門相次東政海口使教西再平真聽世氣信北少關並內加化由卻代軍產入先山五太水萬市"
        "眼體別處總才場師書比住員九笑性通目華報立馬命張活難神數件安表原車白應路期叫死常提感金何更反合放做系計"
        "或司利受光王果親界及今京務制解各任至清物臺象記邊共風戰幹接它許八特覺望直服毛林題建南度統色字請交愛讓"
        "認算論百吃義科怎元社術結六功指思非流每青管夫連遠資隊跟帶花快條院變聯言權往展該領傳近留紅治決周保達辦"
        "運武半候七必城父強步完革深區即求品士轉量空甚眾技輕程告江語英基派滿式李息寫呢識極令黃德收臉錢黨倒未持"
        "取設始版雙歷越史商千片容研像找友孩站廣改議形委早房音火際則首單據導影失拿網香似斯專石若兵弟誰校讀志飛"
        "觀爭究包組造落視濟喜離雖壞興切團亞推雲雨雪夜春秋冬夏劍刀客俠樓橋河湖月星燈窗門牆村鎮");
    return text;
}

const QString LineEnd = QStringLiteral("\r\n");

} // namespace

TBookGenerator::TBookGenerator(uint32_t seed, bool traditional)
    : FRandom(seed)
    , FTraditional(traditional)
{
}

// Takes the high 32 bits of draw times n, giving a value in [0, n); a draw of 2^31 with n = 7
// gives 3, and n = 0 always gives 0.
uint32_t TBookGenerator::Below(uint32_t n)
{
    // Not std::uniform_int_distribution: its results differ between libraries.
    return uint32_t((uint64_t(FRandom()) * n) >> 32);
}

QChar TBookGenerator::Hanzi()
{
    const QString& hanzi = FTraditional ? CommonHanziTraditional() : CommonHanzi();
    // Below keeps the index under the table size, so any draw lands on a character.
    return hanzi[Below(uint32_t(hanzi.size()))];
}

QString TBookGenerator::Heading()
{
    ++FChapter;
    QString line = QStringLiteral("第") + QString::number(FChapter) + QStringLiteral("章 ");
    // Below(7) yields 0 to 6, so a title has 2 to 8 characters.
    const uint32_t length = 2 + Below(7);
    for (uint32_t i = 0; i < length; ++i)
        line += Hanzi();
    return line + LineEnd;
}

QString TBookGenerator::Paragraph()
{
    // The full stop is listed three times of five, so it ends sentences three times as often as
    // either of the other marks.
    static const QString endings = QStringLiteral("。。。！？");
    // The target is 50 to 400 counted characters; the check runs only between clauses and
    // sentences, so a paragraph can overshoot it, and the two leading full-width blanks are not
    // counted.
    const uint32_t target = 50 + Below(351);
    QString line = QStringLiteral("　　");
    line.reserve(target + 8);
    uint32_t written = 0;
    while (written < target) {
        const bool speech = Below(6) == 0;
        if (speech) {
            line += u'“';
            ++written;
        }
        // A sentence of a few clauses; now and then a number in ASCII digits,
        // which puts double-byte characters on odd offsets.
        const uint32_t clauses = 1 + Below(4);
        for (uint32_t c = 0; c < clauses && written < target; ++c) {
            if (c > 0) {
                line += u'，';
                ++written;
            }
            // About one clause in 25 begins with a number from 1 to 2000.
            if (Below(25) == 0) {
                const QString number = QString::number(1 + Below(2000));
                line += number;
                written += uint32_t(number.size());
            }
            const uint32_t clause = 4 + Below(13);
            for (uint32_t i = 0; i < clause; ++i)
                line += Hanzi();
            written += clause;
        }
        line += endings[Below(uint32_t(endings.size()))];
        ++written;
        if (speech) {
            line += u'”';
            ++written;
        }
    }
    return line + LineEnd;
}

QString TBookGenerator::NextLine()
{
    // A blank line promised by the previous call is returned before anything else is drawn, so it
    // costs no random draw.
    if (FBlankDue) {
        FBlankDue = false;
        return LineEnd;
    }
    // A fresh generator has no paragraphs left, so every book opens with chapter 1; each chapter
    // then gets 20 to 60 paragraphs, and a blank line follows a heading half the time.
    if (FParagraphsLeft == 0) {
        FParagraphsLeft = 20 + int(Below(41));
        FBlankDue = Below(2) == 0;
        return Heading();
    }
    --FParagraphsLeft;
    // After a paragraph a blank line follows one time in twelve.
    FBlankDue = Below(12) == 0;
    return Paragraph();
}

namespace
{

QByteArray Encoded(const QString& text, TBookEncoding encoding)
{
    switch (encoding) {
    case TBookEncoding::Gbk:
        return ToGbk(text);
    case TBookEncoding::Utf16Le: {
        // Two bytes per UTF-16 unit in little-endian order; a surrogate pair stays two units.
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
        return bytes;
    }
    case TBookEncoding::Utf8:
    case TBookEncoding::Utf8NoMark:
        return text.toUtf8();
    case TBookEncoding::Big5: {
        // The encoder is made anew for every line, so no state carries from one line to the next.
        QStringEncoder big5("Big5");
        return big5.encode(text);
    }
    }
    return {};
}

QByteArray Mark(TBookEncoding encoding)
{
    switch (encoding) {
    case TBookEncoding::Utf16Le:
        return QByteArray("\xFF\xFE", 2);
    case TBookEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case TBookEncoding::Gbk:
    case TBookEncoding::Utf8NoMark:
    case TBookEncoding::Big5:
        break;
    }
    return {};
}

} // namespace

QByteArray MakeBook(qint64 targetBytes, TBookEncoding encoding, uint32_t seed)
{
    TBookGenerator generator(seed, encoding == TBookEncoding::Big5);
    // The mark is counted toward the target; a target of zero or less yields just the mark.
    QByteArray book = Mark(encoding);
    book.reserve(targetBytes + 4096);
    // Size is checked before each line is appended, so the book overshoots the target by at most
    // one line and ends on a line end.
    while (book.size() < targetBytes)
        book += Encoded(generator.NextLine(), encoding);
    return book;
}

TBookResult WriteBook(const QString& fileName, qint64 targetBytes, TBookEncoding encoding, uint32_t seed)
{
    TBookResult result;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        result.Error = file.errorString();
        return result;
    }
    TBookGenerator generator(seed, encoding == TBookEncoding::Big5);
    QByteArray pending = Mark(encoding);
    // Counting the mark too keeps Bytes equal to the file size.
    qint64 total = pending.size();
    // On a short write the pending bytes are kept and false is returned, so the caller reports the
    // file's error.
    auto flush = [&] {
        if (file.write(pending) != pending.size())
            return false;
        pending.clear();
        return true;
    };
    while (total < targetBytes) {
        const QByteArray line = Encoded(generator.NextLine(), encoding);
        pending += line;
        total += line.size();
        // Lines are gathered and written once a mebibyte has built up, so memory stays near that
        // size whatever the target.
        if (pending.size() >= (1 << 20) && !flush()) {
            result.Error = file.errorString();
            return result;
        }
    }
    // The last partial chunk is written here, and file.flush hands Qt's buffer on, so a write
    // failure shows up before success is reported.
    if (!flush() || !file.flush()) {
        result.Error = file.errorString();
        return result;
    }
    result.Bytes = total;
    result.Ok = true;
    return result;
}

QByteArray SiteEdition(const QByteArray& old, const QByteArray& more)
{
    const QByteArray advert = ToGbk(QStringLiteral("【公告】手机用户请到某某小说网阅读最新章节"));
    QByteArray text = ToGbk(QStringLiteral("本书由某某小说网整理收集，更多好书请访问某某小说网")) + '\n';
    text.reserve(old.size() + more.size() + (1 << 20));
    int lines = 0;
    // Each CR LF line of old becomes an LF line; stepping past the final CR LF ends the loop
    // without an extra empty line, and a last line lacking CR LF is still copied.
    for (qsizetype at = 0; at < old.size();) {
        qsizetype end = old.indexOf("\r\n", at);
        if (end < 0)
            end = old.size();
        text += QByteArrayView(old).sliced(at, end - at);
        text += '\n';
        // The advertisement follows every thousandth line of old, counted from the first.
        if (++lines % 1000 == 0)
            text += advert + '\n';
        at = end + 2;
    }
    // more is copied because replace changes its bytes in place.
    return text + QByteArray(more).replace("\r\n", "\n");
}
