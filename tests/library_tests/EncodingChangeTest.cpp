// Choosing another encoding for the open book keeps the reader's place and
// marks by where they lie in the file: a round trip gives back the stored
// record byte for byte, and a position the new decoding lacks leaves the
// stored record as it is.

#include "Corpus.h"
#include "SmallLayout.h"
#include "app/library/BookDocument.h"
#include "app/library/FilePlaces.h"
#include "app/model/PageConversion.h"
#include "common/Gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The line of Mark.dat under key, line end excluded.
QByteArray RecordLine(const QString& markFile, const QString& key)
{
    for (const QByteArray& line : ReadAll(markFile).split('\n'))
        if (line.startsWith(key.toLatin1() + '='))
            return line.trimmed();
    return {};
}

// A whole real novel, CR LF line ends.
QString NovelText()
{
    QString text = QString::fromUtf8(CorpusText(QStringLiteral("红岩")));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

class EncodingChange : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FLayout = SmallLayout();
    }
    QString MarkFile() const { return FDir.filePath(QStringLiteral("Data/Mark.dat")); }
    QString Book(const QString& name, const QByteArray& bytes) const
    {
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(WriteAll(path, bytes));
        return path;
    }
    TBookDocument::TAdoptResult Open(TBookDocument& doc, const QString& path)
    {
        return doc.Adopt(LoadBook(path, FLayout, doc.EncodingChoiceFile()), true);
    }

    QTemporaryDir FDir;
    TPageLayout FLayout;
};

} // namespace

// The reading point on page 54 and marks on pages 51 and 357 (1-based), read
// as GBK, then Big5, then detected again: the record comes back unchanged,
// and so do the pages and the line the reader was on.
TEST_F(EncodingChange, RoundTripGivesBackTheRecordByteForByte)
{
    const QString text = NovelText();
    ASSERT_FALSE(text.isEmpty()) << "the corpus book could not be read";
    const QString path = Book(QStringLiteral("hongyan.txt"), ToGbk(text));
    TBookDocument doc(MarkFile());
    ASSERT_EQ(Open(doc, path), TBookDocument::TAdoptResult::Opened);
    ASSERT_GT(doc.PageCount(), 360);
    // Marks and a reading point that are not page starts, as an older copy may have left them.
    const QString record = PositionText(doc.Pages()[50].LinePos[3]) + u'|' + PositionText(doc.Pages()[356].LinePos[0])
        + u'^' + PositionText(doc.Pages()[53].LinePos[7]);
    ASSERT_TRUE(WriteAll(MarkFile(), (doc.FileKey() + u'=' + record + QStringLiteral("\r\n")).toLatin1()));
    TBookDocument reader(MarkFile());
    ASSERT_EQ(Open(reader, path), TBookDocument::TAdoptResult::Opened);
    ASSERT_EQ(reader.CurPage(), 54);
    reader.SetLineInPage(12);
    const QByteArray stored = RecordLine(MarkFile(), reader.FileKey());

    for (const TEncodingChoice choice : { TEncodingChoice::Big5, TEncodingChoice::Auto }) {
        ASSERT_TRUE(reader.ChooseEncoding(choice, FLayout)) << int(choice);
        EXPECT_EQ(reader.EncodingChoice(), choice);
    }
    EXPECT_EQ(reader.CurPage(), 54);
    EXPECT_EQ(reader.LineInPage(), 12);
    EXPECT_EQ(reader.MarkedPages(), (std::vector<int> { 50, 356 }));
    reader.WriteRecord();
    EXPECT_EQ(RecordLine(MarkFile(), reader.FileKey()), stored);
}

// Decodings that give the same text put the reader on the same page and line,
// and marks on the same pages.
TEST_F(EncodingChange, SameTextKeepsPageAndLine)
{
    const QString path = Book(QStringLiteral("same.txt"), ToGbk(NovelText()));
    TBookDocument doc(MarkFile());
    ASSERT_EQ(Open(doc, path), TBookDocument::TAdoptResult::Opened);
    doc.SetCurPage(54);
    doc.SetLineInPage(0);
    doc.SetMark(52, true);
    for (const TEncodingChoice choice : { TEncodingChoice::Gb18030, TEncodingChoice::Gbk, TEncodingChoice::Auto }) {
        ASSERT_TRUE(doc.ChooseEncoding(choice, FLayout));
        EXPECT_EQ(doc.CurPage(), 54) << int(choice);
        EXPECT_EQ(doc.LineInPage(), 0) << int(choice);
        EXPECT_EQ(doc.MarkedPages(), (std::vector<int> { 52 })) << int(choice);
    }
}

// Read as UTF-16, a GBK book has a fraction of its lines: the marks beyond
// them cannot be shown, and the stored record stays as it was until they can.
TEST_F(EncodingChange, PositionTheNewDecodingLacksLeavesTheRecordAlone)
{
    const QString path = Book(QStringLiteral("short.txt"), ToGbk(NovelText()));
    TBookDocument doc(MarkFile());
    ASSERT_EQ(Open(doc, path), TBookDocument::TAdoptResult::Opened);
    doc.SetCurPage(40);
    doc.SetMark(300, true);
    doc.WriteRecord();
    const QByteArray stored = RecordLine(MarkFile(), doc.FileKey());
    ASSERT_FALSE(stored.isEmpty());

    ASSERT_TRUE(doc.ChooseEncoding(TEncodingChoice::Utf16Le, FLayout));
    EXPECT_TRUE(doc.MarkedPages().empty());
    doc.WriteRecord();
    EXPECT_EQ(RecordLine(MarkFile(), doc.FileKey()), stored);

    ASSERT_TRUE(doc.ChooseEncoding(TEncodingChoice::Auto, FLayout));
    EXPECT_EQ(doc.MarkedPages(), (std::vector<int> { 300 }));
    EXPECT_EQ(doc.CurPage(), 40);
    doc.WriteRecord();
    EXPECT_EQ(RecordLine(MarkFile(), doc.FileKey()), stored);
}

// A file gone since the book was opened: nothing to read again, nothing stored.
TEST_F(EncodingChange, BookWhoseFileIsGoneIsNotReadAgain)
{
    const QString path = Book(QStringLiteral("gone.txt"), ToGbk(NovelText()));
    TBookDocument doc(MarkFile());
    ASSERT_EQ(Open(doc, path), TBookDocument::TAdoptResult::Opened);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(doc.BeginEncodingChange());
    EXPECT_FALSE(QFile::exists(doc.EncodingChoiceFile()));
}

// The same text in every encoding: a position's file place, found again in
// the decoding of another encoding of that text, is the same character.
TEST(FilePlaces, SameTextInEveryEncodingHasTheSamePlacesByCharacter)
{
    const QString text = QStringLiteral("第一回　宴桃园豪杰三结义\r\n\r\n　　话说天下大势，分久必合。𠀀Abc\r\nend");
    const QByteArray gbk = ToGbk(text);
    const TSourceText working(gbk);
    const std::vector<TLinePos> positions { { 0, 0 }, { 6, 0 }, { 0, 1 }, { 4, 2 }, { 32, 2 }, { 3, 3 } };
    const struct {
        const char* Name;
        int Encoding;
        QByteArray File;
    } cases[] = {
        { "GBK", EncodingAnsi, gbk },
        { "GB18030", EncodingGb18030, EncodeText(text, "GB18030") },
        { "UTF-8", EncodingUtf8NoMark, text.toUtf8() },
        { "UTF-8 signed", EncodingUtf8, "\xEF\xBB\xBF" + text.toUtf8() },
        { "UTF-16LE", EncodingUtf16Le, "\xFF\xFE" + EncodeText(text, "UTF-16LE") },
        { "UTF-16BE", EncodingUtf16BeNoMark, EncodeText(text, "UTF-16BE") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::optional<TFilePlace>> places = FilePlacesOf(c.File, c.Encoding, working, positions);
        std::vector<TFilePlace> found;
        for (const auto& place : places) {
            ASSERT_TRUE(place.has_value());
            found.push_back(*place);
        }
        const std::vector<std::optional<TLinePos>> back = PositionsOf(c.File, c.Encoding, working, found);
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_EQ(back[i], positions[i]) << i;
    }
    // Past the text, and past a line, there is no place.
    const TLinePos beyond[] = { { 0, 9 }, { 999, 1 } };
    for (const auto& place : FilePlacesOf(gbk, EncodingAnsi, working, beyond))
        EXPECT_FALSE(place.has_value());
}

// Windows-1252 has one byte a character, where the working form has one,
// two or four.
TEST(FilePlaces, Windows1252HasOneByteACharacter)
{
    const QByteArray file = "M\xFCller\r\nK\xE4se";
    const TSourceText working(ToGbk(u"Müller\r\nKäse"_qs));
    const std::vector<TLinePos> positions { { 3, 0 }, { 1, 1 }, { 5, 1 } };
    const std::vector<std::optional<TFilePlace>> places = FilePlacesOf(file, EncodingWindows1252, working, positions);
    const std::vector<std::optional<TFilePlace>> expected { TFilePlace { 0, 2 }, TFilePlace { 1, 1 },
        TFilePlace { 1, 2 } };
    EXPECT_EQ(places, expected);
}
