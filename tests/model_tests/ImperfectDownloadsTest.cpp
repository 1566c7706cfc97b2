// Real books as downloads really hold them (UTF-16 without a signature, a
// stray byte, Big5 with its extension rows, GB18030 whose four-byte
// characters come late, a few bytes of a book) are detected and read as the
// book; books that read right before read exactly as before.

#include "BookVariants.h"
#include "Corpus.h"
#include "app/model/TextReader.h"
#include "common/Gbk.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace
{

// Books of every kind, a few for the whole-book variants: every book in
// all of them would take minutes.
QStringList BooksFor(TBookVariant variant)
{
    const QStringList all = CorpusBooks();
    if (IsShortVariant(variant))
        return all;
    QStringList some;
    for (qsizetype i = 0; i < all.size(); i += 7)
        some << all[i];
    return some;
}

const QByteArray& Book(const QString& name)
{
    static std::map<QString, QByteArray> books;
    auto found = books.find(name);
    if (found == books.end())
        found = books.emplace(name, CorpusText(name)).first;
    return found->second;
}

// Where two texts part, as "at N: U+XXXX for U+YYYY".
std::string FirstDifference(const QString& expected, const QString& shown)
{
    qsizetype at = 0;
    while (at < expected.size() && at < shown.size() && expected[at] == shown[at])
        ++at;
    auto unit = [](const QString& text, qsizetype i) {
        return i < text.size() ? QStringLiteral("U+%1").arg(text[i].unicode(), 4, 16, QLatin1Char('0')) : u"end"_qs;
    };
    return QStringLiteral(": at %1 %2 for %3").arg(at).arg(unit(shown, at), unit(expected, at)).toStdString();
}

class ImperfectDownloads : public ::testing::TestWithParam<TBookVariant>
{
protected:
    QTemporaryDir FDir;
};

} // namespace

void PrintTo(TBookVariant variant, std::ostream* out)
{
    *out << BookVariantName(variant);
}

TEST_P(ImperfectDownloads, DetectedAndReadAsTheBook)
{
    const QStringList books = BooksFor(GetParam());
    ASSERT_FALSE(books.isEmpty()) << "no corpus in " << CorpusDir().toStdString();
    for (const QString& name : books) {
        const QByteArray& book = Book(name);
        ASSERT_FALSE(book.isEmpty()) << name.toStdString();
        const TVariantFile variant = MakeBookVariant(GetParam(), book);
        const QString path = FDir.filePath(QStringLiteral("book.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(variant.Bytes), variant.Bytes.size());
        file.close();
        const TTextFile read = ReadTextFile(path);
        EXPECT_EQ(read.Encoding, variant.Encoding) << name.toStdString();
        if (!variant.Text.isEmpty()) {
            const QString shown = FromGbk(read.Text);
            EXPECT_EQ(LostCharacters(variant.Text, shown), 0) << name.toStdString();
            EXPECT_TRUE(shown == variant.Text) << name.toStdString() << FirstDifference(variant.Text, shown);
        }
        if (!variant.WorkingForm.isEmpty())
            EXPECT_TRUE(read.Text == variant.WorkingForm) << name.toStdString() << ": bytes changed";
    }
}

INSTANTIATE_TEST_SUITE_P(CorpusVariants, ImperfectDownloads, ::testing::ValuesIn(AllBookVariants()),
    [](const ::testing::TestParamInfo<TBookVariant>& info) { return std::string(BookVariantName(info.param)); });
