// The chapter list against hand-made lists of real books (tests/data/chapters)
// and against web-novel style books generated with real prose between their
// headings, each read from a file the way the reader reads it.

#include "ChapterBookMaker.h"
#include "Corpus.h"
#include "app/library/ChapterList.h"
#include "app/model/TextReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

std::vector<TExpectedHeading> Listed(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    const TTextFile read = ReadTextFile(path);
    const TSourceText text(read.Text);
    std::vector<TExpectedHeading> found;
    for (const TChapterHeading& h : DetectChapters(text).Headings)
        found.push_back({ h.Line + 1, HeadingTitle(text, h.Line) });
    return found;
}

// Builds the failure message: first a "+ line title" row for each heading found but not expected,
// then a "- line title" row for each expected heading not found. Matching uses TExpectedHeading's
// equality through std::find, so order does not matter.
QString Misses(const std::vector<TExpectedHeading>& found, const std::vector<TExpectedHeading>& expected)
{
    QString text;
    for (const TExpectedHeading& f : found)
        if (std::find(expected.begin(), expected.end(), f) == expected.end())
            text += QStringLiteral("+ %1 %2\n").arg(f.Line).arg(f.Title);
    for (const TExpectedHeading& e : expected)
        if (std::find(found.begin(), found.end(), e) == found.end())
            text += QStringLiteral("- %1 %2\n").arg(e.Line).arg(e.Title);
    return text;
}

// Keeps only corpus books that have a hand-made list in tests/data/chapters. A book without a list
// is skipped rather than failed.
QStringList LabelledCorpusBooks()
{
    QStringList books;
    for (const QString& book : CorpusBooks())
        if (QFile::exists(QStringLiteral(QUILL_TEST_DATA "/chapters/") + book + QStringLiteral(".txt")))
            books << book;
    return books;
}

TEST(ChapterLabelTest, RealBooksMatchTheirHandMadeLists)
{
    const QStringList books = LabelledCorpusBooks();
    // Without this floor, a missing corpus or data directory would leave the loop empty and the
    // test would pass with nothing checked.
    ASSERT_GE(books.size(), 15) << "the corpus or the lists are missing";
    TPrecisionRecall all;
    for (const QString& book : books) {
        QFile list(QStringLiteral(QUILL_TEST_DATA "/chapters/") + book + QStringLiteral(".txt"));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        const std::vector<TExpectedHeading> expected = ParseExpected(list.readAll());
        const std::vector<TExpectedHeading> found = Listed(CorpusText(book));
        const TPrecisionRecall pr = Compare(found, expected);
        // A book may keep a heading or two no rule should guess; the set as a
        // whole may not.
        EXPECT_GE(pr.Precision(), 0.97) << book.toStdString() << "\n" << Misses(found, expected).toStdString();
        EXPECT_GE(pr.Recall(), 0.9) << book.toStdString() << "\n" << Misses(found, expected).toStdString();
        all += pr;
    }
    // Summed over every book with +=, both precision and recall must reach 0.97, even though a
    // single book may fall to 0.9 recall.
    EXPECT_GE(all.Precision(), 0.97);
    EXPECT_GE(all.Recall(), 0.97);
}

// The novels with their headings taken out have no structure left: no list.
TEST(ChapterLabelTest, NovelsWithoutTheirHeadingsListNothing)
{
    // Matches lines that are a 第…回 or 第…章 number with one to six characters between, a bare run of
    // digits, or the preface word, each with optional title text after it. Every other line is
    // kept as prose.
    static const QRegularExpression heading(QStringLiteral("^\\s*(第.{1,6}[回章]|[0-9]+|自序)\\s*(\\S.*)?$"));
    for (const QString& book : { QStringLiteral("红岩"), QStringLiteral("英华之歌"), QStringLiteral("笠山农场"),
             QStringLiteral("五代史通俗演义"), QStringLiteral("李家庄的变迁") }) {
        QStringList kept;
        for (const QString& line : QString::fromUtf8(CorpusText(book)).split(u'\n'))
            if (!heading.match(line).hasMatch())
                kept << line;
        // More than 100 kept lines guards against the pattern removing nearly the whole book,
        // which would make the empty list a trivial pass.
        ASSERT_GT(kept.size(), 100) << book.toStdString();
        EXPECT_EQ(Listed(kept.join(u'\n').toUtf8()), std::vector<TExpectedHeading>()) << book.toStdString();
    }
}

struct TWebCase {
    TLabelledBook Book;
    friend void PrintTo(const TWebCase& c, std::ostream* os) { *os << c.Book.Name.toStdString(); }
};

// Prose is cut from two corpus novels and handed to MakeWebNovelBooks with seed 7. Each generated
// book becomes one parameter.
std::vector<TWebCase> WebCases()
{
    const QStringList novels { QString::fromUtf8(CorpusText(QStringLiteral("红岩"))),
        QString::fromUtf8(CorpusText(QStringLiteral("英华之歌"))) };
    std::vector<TWebCase> cases;
    // Another seed than the benchmark's: other titles, prose and places.
    for (TLabelledBook& book : MakeWebNovelBooks(CorpusProse(novels), 7))
        cases.push_back({ std::move(book) });
    return cases;
}

class WebNovelChapterTest : public testing::TestWithParam<TWebCase>
{
};

TEST_P(WebNovelChapterTest, ListsTheHeadingsAndNothingElse)
{
    const TLabelledBook& book = GetParam().Book;
    const std::vector<TExpectedHeading> found = Listed(book.Bytes);
    // A generated book with no expected headings is checked for an exactly empty list instead of
    // ratios. With nothing expected, any heading found at all is a failure.
    if (book.Expected.empty()) {
        EXPECT_EQ(found, std::vector<TExpectedHeading>()) << Misses(found, book.Expected).toStdString();
        return;
    }
    const TPrecisionRecall pr = Compare(found, book.Expected);
    EXPECT_GE(pr.Precision(), 0.97) << Misses(found, book.Expected).toStdString();
    EXPECT_GE(pr.Recall(), 0.97) << Misses(found, book.Expected).toStdString();
}

// Test names are the book names with '-' turned into '_', because gtest parameter names may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Styles, WebNovelChapterTest, testing::ValuesIn(WebCases()), [](const testing::TestParamInfo<TWebCase>& info) {
        std::string name = info.param.Book.Name.toStdString();
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
