#include "SmallLayout.h"
#include "app/library/AnchorStore.h"
#include "app/library/BookDocument.h"
#include "app/library/BookmarkStore.h"
#include "app/library/SourceText.h"
#include "common/CH_Functions.h"
#include "common/Gbk.h"
#include "common/ScriptFold.h"
#include "support/Corpus.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <random>

namespace
{

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The paragraphs of a corpus book, as one line each.
QStringList BookLines(const QString& book)
{
    QString text = QString::fromUtf8(CorpusText(book));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

enum class TForm { Gbk, Utf8, Utf8NoMark, Utf16Le, Big5 };

// An edition as a site would serve it.
struct TEdition {
    QStringList Lines;
    TForm Form = TForm::Gbk;
    bool CrLf = true;
};

QByteArray Bytes(const TEdition& edition)
{
    const QString text = edition.Lines.join(edition.CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n"))
        + (edition.CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    switch (edition.Form) {
    case TForm::Gbk:
        return ToGbk(text);
    case TForm::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TForm::Utf8NoMark:
        return text.toUtf8();
    case TForm::Big5:
        return EncodeText(text, "Big5");
    case TForm::Utf16Le:
        break;
    }
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

const QString Header = QStringLiteral("本书由某某小说网整理收集，更多好书请访问某某小说网");
const QString Advert = QStringLiteral("【公告】手机用户请到某某小说网阅读最新章节，无弹窗更新快");

// Every stored position of the book sits on a page start (marks, reading
// point) or on a display line of the reading page (line in page); where it
// lands is checked against the first characters of its text.
constexpr int MarkFirst = 0;
constexpr int MarkSecond = 1;

struct TOldBook {
    QStringList Lines; // the book as laid out in the earlier edition
    int Removed = -1; // lines [Removed - 4, Removed] are gone from the new one
};

enum class TExpect { Carried, Nothing, Approximated };

struct TEditionCase {
    const char* Name;
    std::function<TEdition(const QStringList& book)> Old;
    std::function<TEdition(const QStringList& book, const QStringList& old, int removeAt)> New;
    TExpect Expect = TExpect::Carried;
    bool OtherFolder = false;
};

void PrintTo(const TEditionCase& c, std::ostream* os)
{
    *os << c.Name;
}

// The earlier edition: the first two thirds of the book, GBK with CR LF.
QStringList Earlier(const QStringList& book)
{
    return book.mid(0, book.size() * 2 / 3);
}

QStringList WithAdverts(QStringList lines, int every)
{
    for (qsizetype i = lines.size() - every; i > 0; i -= every)
        if (lines[i].isEmpty())
            lines.insert(i, Advert);
        else
            lines.insert(i, Advert), lines.insert(i, QString());
    return lines;
}

QString WithTypos(QString text, bool marked)
{
    text.replace(u'的', u'得');
    text.replace(u'了', u'啦');
    if (marked)
        text.replace(u'，', u',');
    return text;
}

// A few characters in every tenth line of the old chapters, and right at a
// marked position, whose first characters then no longer match.
QStringList WithTypos(QStringList lines, int marked)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i % 10 == 0 || i == marked)
            lines[i] = WithTypos(lines[i], i == marked);
    }
    return lines;
}

TEdition Gbk(const QStringList& lines)
{
    return { lines, TForm::Gbk, true };
}

// The book as a site serving Traditional characters converts it.
QStringList Traditional(QStringList lines)
{
    for (QString& line : lines)
        line = FromGbk(ToTraditional(ToGbk(line)));
    return lines;
}

const TEditionCase EditionCases[] = {
    { "AppendedChapters", [](const QStringList& b) { return Gbk(Earlier(b)); },
        [](const QStringList& b, const QStringList&, int) { return Gbk(b); } },
    { "HeaderLineAdded", [](const QStringList& b) { return Gbk(Earlier(b)); },
        [](const QStringList&, const QStringList& old, int) {
            return Gbk(QStringList { Header, QString() } + old);
        } },
    { "HeaderLineRemoved", [](const QStringList& b) { return Gbk(QStringList { Header } + Earlier(b)); },
        [](const QStringList& b, const QStringList&, int) { return Gbk(Earlier(b)); } },
    { "AdvertisementLinesInserted", [](const QStringList& b) { return Gbk(Earlier(b)); },
        [](const QStringList&, const QStringList& old, int) { return Gbk(WithAdverts(old, 6)); } },
    { "CrLfToLf", [](const QStringList& b) { return Gbk(Earlier(b)); },
        [](const QStringList&, const QStringList& old, int) {
            return TEdition { old, TForm::Gbk, false };
        } },
    { "LfToCrLf",
        [](const QStringList& b) {
            return TEdition { Earlier(b), TForm::Gbk, false };
        },
        [](const QStringList&, const QStringList& old, int) { return Gbk(old); } },
    { "GbkToUtf8WithSignature", [](const QStringList& b) { return Gbk(Earlier(b)); },
        [](const QStringList&, const QStringList& old, int) {
            return TEdition { old, TForm::Utf8, true };
        } },
    { "Utf8WithoutSignatureToUtf16",
        [](const QStringList& b) {
            return TEdition { Earlier(b), TForm::Utf8NoMark, true };
        },
        [](const QStringList&, const QStringList& old, int) {
            return TEdition { old, TForm::Utf16Le, true };
        } },
    { "Utf16ToGbk",
        [](const QStringList& b) {
            return TEdition { Earlier(b), TForm::Utf16Le, true };
        },
        [](const QStringList&, const QStringList& old, int) { return Gbk(old); } },
    { "CharactersChangedInOldChapters", [](const QStringList& b) { return Gbk(Earlier(b)); },
        [](const QStringList& b, const QStringList& old, int marked) {
            return Gbk(WithTypos(old, marked) + b.mid(old.size()));
        } },
    { "SimplifiedToTraditional", [](const QStringList& b) { return Gbk(Earlier(b)); },
        [](const QStringList&, const QStringList& old, int) { return Gbk(Traditional(old)); } },
    { "GbkToBig5Traditional", [](const QStringList& b) { return Gbk(Earlier(b)); },
        [](const QStringList& b, const QStringList& old, int) {
            return TEdition { Traditional(old + b.mid(old.size(), 40)), TForm::Big5, true };
        } },
    { "Big5TraditionalToGbkSimplified",
        [](const QStringList& b) {
            return TEdition { Traditional(Earlier(b)), TForm::Big5, true };
        },
        [](const QStringList& b, const QStringList&, int) { return Gbk(b); } },
    { "TraditionalWithCharactersChanged", [](const QStringList& b) { return Gbk(Earlier(b)); },
        [](const QStringList& b, const QStringList& old, int marked) {
            return TEdition { Traditional(WithAdverts(WithTypos(old, marked), 9) + b.mid(old.size())), TForm::Utf8,
                false };
        } },
    // What a site does between two downloads, all at once.
    { "HeaderAdvertsCrLfUtf8AndNewChapter",
        [](const QStringList& b) {
            return TEdition { Earlier(b), TForm::Gbk, false };
        },
        [](const QStringList& b, const QStringList& old, int) {
            QStringList lines = QStringList { Header } + WithAdverts(old, old.size() / 3);
            return TEdition { lines + b.mid(old.size(), 40), TForm::Utf8, true };
        } },
    { "RenamedFileWithTheSameChanges",
        [](const QStringList& b) {
            return TEdition { Earlier(b), TForm::Gbk, false };
        },
        [](const QStringList& b, const QStringList& old, int) {
            QStringList lines = QStringList { Header } + WithAdverts(old, old.size() / 3);
            return TEdition { lines + b.mid(old.size(), 40), TForm::Utf8, true };
        },
        TExpect::Carried, true },
    // From the same site, so both begin with its header, where a mark is.
    { "SameNameHoldingAnotherBook", [](const QStringList& b) { return Gbk(QStringList { Header } + Earlier(b)); },
        [](const QStringList&, const QStringList&, int) {
            return Gbk(QStringList { Header } + BookLines(QStringLiteral("夹竹桃")));
        },
        TExpect::Nothing },
    { "MarkedTextRemoved", [](const QStringList& b) { return Gbk(Earlier(b)); },
        [](const QStringList&, const QStringList& old, int removeAt) {
            QStringList lines = old;
            lines.erase(lines.begin() + removeAt - 4, lines.begin() + removeAt + 1);
            return Gbk(lines);
        },
        TExpect::Approximated },
};

// Characters anchors compare, of display lines [first, first + count) of
// page, in one script.
QString KeptLines(const TPages& pages, size_t page, int first, int count)
{
    QString text;
    const TOnePage& p = pages[page];
    for (int i = std::max(0, first); i < std::min(p.Lines.count(), first + count); ++i)
        text += FromGbk(p.Lines.at(i));
    return SharedScriptFold().Simplified(AnchorText(text));
}

// The first characters of the text from display line `line` of page on.
QString TextAt(const TPages& pages, size_t page, int line)
{
    QString text = KeptLines(pages, page, line, LinesPerPage);
    if (page + 1 < pages.size())
        text += KeptLines(pages, page + 1, 0, LinesPerPage);
    return text.left(8);
}

// The display line of page at which text begins, or -1: text may run on
// into the next page, but must begin on this one.
int LineHoldingExactly(const TPages& pages, size_t page, const QString& text)
{
    const int count = pages[page].Lines.count();
    QString joined;
    std::vector<qsizetype> lineStarts;
    for (int i = 0; i < count; ++i) {
        lineStarts.push_back(joined.size());
        joined += KeptLines(pages, page, i, 1);
    }
    const qsizetype ownEnd = joined.size();
    if (page + 1 < pages.size())
        joined += KeptLines(pages, page + 1, 0, 2);
    const qsizetype at = joined.indexOf(text);
    if (at < 0 || at >= ownEnd)
        return -1;
    return int(std::upper_bound(lineStarts.begin(), lineStarts.end(), at) - lineStarts.begin()) - 1;
}

// The same, for text that may have had its characters changed as WithTypos
// does, or lost one that the new edition's encoding cannot hold (Big5 has no
// "着" or "裏"): gone, or a substitute in its place.
int LineHolding(const TPages& pages, size_t page, const QString& text)
{
    int line = LineHoldingExactly(pages, page, text);
    if (line < 0)
        line = LineHoldingExactly(pages, page, WithTypos(text, true));
    for (qsizetype i = 0; line < 0 && i < text.size(); ++i) {
        line = LineHoldingExactly(pages, page, QString(text).remove(i, 1));
        if (line < 0)
            line = LineHoldingExactly(pages, page, QString(text).replace(i, 1, u'?'));
    }
    return line;
}

class NewEdition : public testing::TestWithParam<TEditionCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FLayout = SmallLayout();
    }

    QString MarkFile() const { return FDir.filePath(QStringLiteral("Data/Mark.dat")); }

    TBookDocument::TAdoptResult Open(TBookDocument& doc, const QString& path)
    {
        return doc.Adopt(LoadBook(path, FLayout), true);
    }

    QTemporaryDir FDir;
    TPageLayout FLayout;
};

} // namespace

TEST_P(NewEdition, PositionsLandOnThePagesHoldingTheirText)
{
    const TEditionCase& c = GetParam();
    const QStringList book = BookLines(QStringLiteral("李家庄的变迁"));
    ASSERT_GT(book.size(), 300);
    const TEdition oldEdition = c.Old(book);
    const QString oldPath = FDir.filePath(QStringLiteral("books/李家庄的变迁.txt"));
    WriteFile(oldPath, Bytes(oldEdition));

    // The earlier edition, read to the middle with a mark before and after.
    TBookDocument old(MarkFile());
    ASSERT_EQ(Open(old, oldPath), TBookDocument::TAdoptResult::Opened);
    const int pageCount = old.PageCount();
    ASSERT_GT(pageCount, 20);
    const int marks[] = { pageCount / 4, pageCount * 3 / 4 };
    const int reading = pageCount / 2;
    const int lineInPage = 20;
    for (const int page : marks)
        old.SetMark(page, true);
    if (c.Expect == TExpect::Nothing)
        old.SetMark(0, true);
    old.SetCurPage(reading + 1);
    old.SetLineInPage(lineInPage);
    ASSERT_TRUE(old.WriteRecord().Written);
    const QString oldKey = old.FileKey();
    const QString oldLine = oldKey + u'=' + old.MarkRecord();

    const TPages& oldPages = old.Pages();
    const QString markText[] = { TextAt(oldPages, size_t(marks[0]), 0), TextAt(oldPages, size_t(marks[1]), 0) };
    const QString readingText = TextAt(oldPages, size_t(reading), 0);
    const QString middleText = TextAt(oldPages, size_t(reading), lineInPage);
    // The source line of the first mark's page (changed or removed by some
    // cases), and the text that ends before the lines removed with it.
    const int removeAt = oldPages.Start(size_t(marks[0])).LineIndex;
    QString survivor;
    for (int i = removeAt - 5; i >= 0 && survivor.size() < 8; --i)
        survivor = SharedScriptFold().Simplified(AnchorText(oldEdition.Lines[i])) + survivor;
    survivor = survivor.right(8);

    const QString newPath = c.OtherFolder ? FDir.filePath(QStringLiteral("downloads/李家庄的变迁.txt")) : oldPath;
    WriteFile(newPath, Bytes(c.New(book, oldEdition.Lines, removeAt)));
    TBookDocument doc(MarkFile());
    QSignalSpy approximated(&doc, &TBookDocument::PlaceApproximated);
    ASSERT_EQ(Open(doc, newPath), TBookDocument::TAdoptResult::Opened);
    ASSERT_NE(doc.FileKey(), oldKey);
    const QByteArray markDat = ReadAll(MarkFile());
    // The earlier edition keeps its line as it was.
    EXPECT_TRUE(markDat.contains((oldLine + QStringLiteral("\r\n")).toLatin1())) << markDat.constData();

    if (c.Expect == TExpect::Nothing) {
        EXPECT_EQ(doc.MarkRecord(), QString());
        EXPECT_FALSE(markDat.contains(doc.FileKey().toLatin1()));
        EXPECT_EQ(doc.CurPage(), 1);
        EXPECT_TRUE(doc.MarkedPages().empty());
        EXPECT_EQ(approximated.count(), 0);
        return;
    }
    EXPECT_TRUE(markDat.contains((doc.FileKey() + u'=' + doc.MarkRecord() + QStringLiteral("\r\n")).toLatin1()))
        << markDat.constData();
    const TPages& pages = doc.Pages();
    const std::vector<int> newMarks = doc.MarkedPages();
    ASSERT_EQ(newMarks.size(), 2u) << doc.MarkRecord().toStdString();
    const int newReading = doc.CurPage() - 1;
    // Where each position's text is now: page and display line, both 1-based.
    auto landed = [&](int page, const QString& text) {
        return std::to_string(page + 1) + ":" + std::to_string(LineHolding(pages, size_t(page), text) + 1);
    };
    std::cout << c.Name << ": reading point " << reading + 1 << ":1 [" << readingText.toStdString() << "] -> "
              << landed(newReading, readingText) << "; line in page " << reading + 1 << ":" << lineInPage + 1 << " ["
              << middleText.toStdString() << "] -> " << newReading + 1 << ":" << doc.LineInPage() + 1;
    for (int i = 0; i < 2; ++i)
        std::cout << "; mark " << marks[i] + 1 << ":1 [" << markText[i].toStdString() << "] -> "
                  << landed(newMarks[size_t(i)], markText[i]);
    std::cout << std::endl;

    EXPECT_GE(LineHolding(pages, size_t(newReading), readingText), 0);
    // The line read last, or the last line of the page when its text moved on to the next one.
    if (LineHolding(pages, size_t(newReading), middleText) >= 0) {
        EXPECT_EQ(LineHolding(pages, size_t(newReading), middleText), doc.LineInPage());
    } else {
        EXPECT_EQ(doc.LineInPage(), LinesPerPage - 1);
        EXPECT_GE(LineHolding(pages, size_t(newReading) + 1, middleText), 0);
    }
    EXPECT_GE(LineHolding(pages, size_t(newMarks[MarkSecond]), markText[MarkSecond]), 0);
    if (c.Expect == TExpect::Approximated) {
        // The text before the removed lines, right where it ends.
        const size_t page = size_t(newMarks[MarkFirst]);
        const QString pageText = (page > 0 ? KeptLines(pages, page - 1, LinesPerPage - 1, 1) : QString())
            + KeptLines(pages, page, 0, LinesPerPage);
        const qsizetype at = pageText.indexOf(survivor);
        EXPECT_TRUE(at >= 0 && at + survivor.size() > pageText.size() - KeptLines(pages, page, 0, LinesPerPage).size())
            << survivor.toStdString();
        EXPECT_EQ(approximated.count(), 1);
    } else {
        EXPECT_GE(LineHolding(pages, size_t(newMarks[MarkFirst]), markText[MarkFirst]), 0);
        EXPECT_EQ(approximated.count(), 0);
    }

    // The new edition has its own record now: opened again, nothing moves.
    TBookDocument again(MarkFile());
    ASSERT_EQ(Open(again, newPath), TBookDocument::TAdoptResult::Opened);
    EXPECT_EQ(again.MarkedPages(), newMarks);
    EXPECT_EQ(again.CurPage(), doc.CurPage());
}

INSTANTIATE_TEST_SUITE_P(Cases, NewEdition, testing::ValuesIn(EditionCases),
    [](const testing::TestParamInfo<TEditionCase>& info) { return std::string(info.param.Name); });

namespace
{

// An earlier edition read and marked, then its new edition opened under the
// same path; what the test looks at of both.
class NewEditionOf : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FLayout = SmallLayout();
    }

    // Marks the pages marks of the earlier edition, reads it to page
    // reading (0-based) and opens the new one; the texts at the old
    // positions (marks, then the reading point) are kept in FOldTexts.
    void Carry(const QByteArray& oldBytes, const QByteArray& newBytes, const std::vector<int>& marks, int reading)
    {
        const QString path = FDir.filePath(QStringLiteral("books/book.txt"));
        const QString markFile = FDir.filePath(QStringLiteral("Data/Mark.dat"));
        WriteFile(path, oldBytes);
        TBookDocument old(markFile);
        ASSERT_EQ(old.Adopt(LoadBook(path, FLayout), true), TBookDocument::TAdoptResult::Opened);
        for (const int page : marks) {
            old.SetMark(page, true);
            FOldTexts.push_back(TextAt(old.Pages(), size_t(page), 0));
        }
        old.SetCurPage(reading + 1);
        FOldTexts.push_back(TextAt(old.Pages(), size_t(reading), 0));
        ASSERT_TRUE(old.WriteRecord().Written);
        WriteFile(path, newBytes);
        FNew = std::make_unique<TBookDocument>(markFile);
        ASSERT_EQ(FNew->Adopt(LoadBook(path, FLayout), true), TBookDocument::TAdoptResult::Opened);
        ASSERT_NE(FNew->FileKey(), old.FileKey());
    }

    // Every old position is on a page of the new edition holding its text.
    void ExpectPositionsKeptTheirText() const
    {
        const std::vector<int> marks = FNew->MarkedPages();
        ASSERT_EQ(marks.size() + 1, FOldTexts.size()) << FNew->MarkRecord().toStdString();
        for (size_t i = 0; i < marks.size(); ++i)
            EXPECT_GE(LineHolding(FNew->Pages(), size_t(marks[i]), FOldTexts[i]), 0) << FOldTexts[i].toStdString();
        EXPECT_GE(LineHolding(FNew->Pages(), size_t(FNew->CurPage() - 1), FOldTexts.back()), 0)
            << FOldTexts.back().toStdString();
    }

    QTemporaryDir FDir;
    TPageLayout FLayout;
    std::vector<QString> FOldTexts;
    std::unique_ptr<TBookDocument> FNew;
};

} // namespace

// Text made only of characters the scripts write differently has no needle
// in common with its Traditional form: found only when both are folded.
TEST_F(NewEditionOf, TextWhoseEveryCharacterChangedScriptKeepsItsPlaces)
{
    QString alphabet;
    for (const QChar c : QStringLiteral(
             "东车马门鱼鸟龙书长见说话语读写学习时间问题这样国发现经济组织报纸电视机场钟风飞过还进运动劳万专业两"))
        if (SharedScriptFold().Traditional(QString(c)) != QString(c))
            alphabet += c;
    ASSERT_GT(alphabet.size(), 40);
    std::mt19937 random(11);
    QStringList lines;
    for (int i = 0; i < 1500; ++i) {
        QString line = QStringLiteral("　　");
        for (int n = 20 + int(random() % 30); n > 0; --n)
            line += alphabet[qsizetype(random() % uint32_t(alphabet.size()))];
        lines.push_back(line + QStringLiteral("。"));
    }
    const QByteArray simplified = ToGbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    Carry(simplified, ToTraditional(simplified), { 5, 20 }, 12);
    ExpectPositionsKeptTheirText();
}

// Chapters a site moved far (one book's chapters put after three others):
// the positions in them are not found near where they were, but by the pass
// over the whole text.
TEST_F(NewEditionOf, PositionsInChaptersMovedFarAreFound)
{
    const QStringList first = BookLines(QStringLiteral("夹竹桃"));
    const QStringList moved = BookLines(QStringLiteral("李家庄的变迁"));
    QStringList rest;
    for (const char* book : { "五代史通俗演义", "侠凤奇缘", "红岩", "英华之歌" })
        rest += BookLines(QString::fromUtf8(book));
    const auto gbk = [](const QStringList& lines) { return Bytes(Gbk(lines)); };
    const QByteArray old = gbk(first + moved + rest);
    ASSERT_GT(gbk(rest).size(), 2 * 1024 * 1024);
    // Pages of the first book, then of the moved one.
    TBookDocument probe(FDir.filePath(QStringLiteral("probe.dat")));
    const QString probePath = FDir.filePath(QStringLiteral("probe.txt"));
    WriteFile(probePath, gbk(first));
    ASSERT_EQ(probe.Adopt(LoadBook(probePath, FLayout), true), TBookDocument::TAdoptResult::Opened);
    const int firstPages = probe.PageCount();
    Carry(old, gbk(first + rest + moved), { firstPages / 2, firstPages + 30 }, firstPages + 60);
    ExpectPositionsKeptTheirText();
}

// The search runs only for a book with no record of its own: one that has
// one keeps it, whatever an earlier edition of it holds.
TEST_F(NewEditionOf, ABookWithARecordOfItsOwnKeepsIt)
{
    const QStringList book = BookLines(QStringLiteral("李家庄的变迁"));
    const QString path = FDir.filePath(QStringLiteral("books/book.txt"));
    const QString markFile = FDir.filePath(QStringLiteral("Data/Mark.dat"));
    // The new edition's own record: page 3 marked and read to.
    WriteFile(path, Bytes(Gbk(book)));
    TLoadedBook edition = LoadBook(path, FLayout);
    ASSERT_FALSE(edition.Failed());
    edition.Pages.SetBookmarked(2, true);
    const QString record = BuildMarkValue(edition.Pages, 3);
    ASSERT_TRUE(StoreBookmarks(markFile, edition.Key, record).Written);

    Carry(Bytes(Gbk(Earlier(book))), Bytes(Gbk(book)), { 5, 20 }, 12);
    EXPECT_EQ(FNew->FileKey(), edition.Key);
    EXPECT_EQ(FNew->MarkRecord(), record);
    EXPECT_EQ(FNew->MarkedPages(), std::vector<int> { 2 });
    EXPECT_EQ(FNew->CurPage(), 3);
}
