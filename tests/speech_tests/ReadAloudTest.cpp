/*
 * Tests TReadAloud by driving it through TFakeSpeaker and TFakeSleepClock, so each sentence end,
 * engine start, failure and timer fire happens exactly when a test calls for it. The fixture lays
 * out GBK text with the program's own BuildPages and records every signal the reader emits into
 * vectors. A test starts reading at a page and line, calls FinishSaying once per sentence to move
 * on, then compares what was said, the highlights, the pages shown, the reading points and the
 * stop reasons.
 */
#include "app/speech/ReadAloud.h"

#include "FakeSpeaker.h"
#include "app/model/Pagination.h"
#include "common/Gbk.h"
#include "support/Corpus.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{

class ReadAloud : public testing::Test
{
protected:
    void SetUp() override
    {
        // Each signal gets its own recorder, so a test can check counts and order separately, for
        // example that the view moved to pages 0 and 1 while three highlights were sent.
        connect(&TReadAloud::SentenceChanged,
            [this](const std::vector<TLineHighlight>& parts) { Highlights.push_back(parts); });
        connect(&TReadAloud::PageToShow, [this](int page) { Shown.push_back(page); });
        connect(&TReadAloud::ReadingPointChanged, [this](int page, TLinePos pos) { Points.push_back({ page, pos }); });
        connect(&TReadAloud::Stopped, [this](TReadStop why, const QString& message) {
            Stops.push_back(why);
            LastMessage = message;
        });
    }

    template <typename TSignal, typename TSlot> void connect(TSignal signal, TSlot slot)
    {
        // The reader is both sender and context, so these lambdas run directly on emit and are
        // dropped along with the reader.
        QObject::connect(&Reader, signal, &Reader, slot);
    }

    // Pages laid out by the program's own pagination.
    void Lay(const QByteArray& gbk)
    {
        Text = TextFromGbk(gbk);
        TLineFont font;
        font.Width = 600;
        font.Height = 15;
        int32_t chars = 0;
        // The character count that BuildPages reports is not used here.
        BuildPages(Pages, Text, font, font, 6, chars);
    }

    void Lay(const QStringList& lines)
    {
        QByteArray gbk;
        // Each line is encoded to GBK and ends with CRLF before the whole buffer goes through the
        // GBK path that real books take.
        for (const QString& line : lines)
            gbk += ToGbk(line) + "\r\n";
        Lay(gbk);
    }

    // Three pages: a heading and a sentence a line, "第N句。".
    void LayThreePages()
    {
        QStringList lines { QStringLiteral("第一章") };
        for (int i = 1; i < 3 * LinesPerPage; ++i)
            lines.append(QStringLiteral("第%1句。").arg(i));
        Lay(lines);
    }

    TFakeSpeaker Speaker;
    TFakeSleepClock Clock;
    TReadAloud Reader { Speaker, Clock };
    TTextFile Text;
    TPages Pages;
    std::vector<std::vector<TLineHighlight>> Highlights;
    std::vector<int> Shown;
    std::vector<std::pair<int, TLinePos>> Points;
    std::vector<TReadStop> Stops;
    QString LastMessage;
};

TEST_F(ReadAloud, SaysOneSentenceAtATimeAndFollowsThePages)
{
    LayThreePages();
    ASSERT_TRUE(Reader.Start(Pages, 0, 38).Ok);
    // Line 38 begins a paragraph: reading starts there, not at the page's top.
    EXPECT_EQ(Speaker.Said, QStringList { QStringLiteral("第38句。") });
    Speaker.FinishSaying();
    Speaker.FinishSaying();
    EXPECT_EQ(Speaker.Said,
        (QStringList { QStringLiteral("第38句。"), QStringLiteral("第39句。"), QStringLiteral("第40句。") }));
    EXPECT_EQ(Shown, (std::vector<int> { 0, 1 }));
    ASSERT_EQ(Highlights.size(), 3u);
    EXPECT_EQ(Highlights[2], (std::vector<TLineHighlight> { { 1, 0, 0, 8 } }));
    ASSERT_EQ(Points.size(), 3u);
    EXPECT_EQ(Points[2], (std::pair<int, TLinePos> { 1, { 0, 40 } }));
    EXPECT_EQ(Reader.Point(), (TReadPoint { 1, 0, 0 }));
    EXPECT_TRUE(Stops.empty());
}

TEST_F(ReadAloud, StopsAtTheEndOfTheBookAndClearsTheHighlight)
{
    Lay(QStringList { QStringLiteral("只有一句。") });
    ASSERT_TRUE(Reader.Start(Pages, 0, 0).Ok);
    Speaker.FinishSaying();
    EXPECT_EQ(Stops, (std::vector<TReadStop> { TReadStop::EndOfBook }));
    EXPECT_FALSE(Reader.Reading());
    ASSERT_FALSE(Highlights.empty());
    // The final highlight is empty, so the view clears its marking when the book ends.
    EXPECT_TRUE(Highlights.back().empty());
    EXPECT_EQ(Speaker.Said.size(), 1);
}

TEST_F(ReadAloud, StoppingIsFinalEvenWhenTheEngineReportsLate)
{
    LayThreePages();
    ASSERT_TRUE(Reader.Start(Pages, 0, 0).Ok);
    Reader.Stop();
    EXPECT_EQ(Stops, (std::vector<TReadStop> { TReadStop::Asked }));
    EXPECT_FALSE(Speaker.Saying());
    Speaker.Say(QStringLiteral("别的"));
    // Stopping the reader already made the speaker emit Finished, so this later one comes from
    // speech the reader did not request. The reader must not treat it as a cue for its next
    // sentence.
    Speaker.FinishSaying(); // a Finished that is no cue for the reader
    // The heading "第一章" is spoken with a full stop added.
    EXPECT_EQ(Speaker.Said, (QStringList { QStringLiteral("第一章。"), QStringLiteral("别的") }));
    Reader.Stop(); // twice is once
    EXPECT_EQ(Stops.size(), 1u);
}

TEST_F(ReadAloud, WithoutAnEngineNothingStartsAndTheUserIsToldWhatToInstall)
{
    LayThreePages();
    Speaker.FReady = { false, QStringLiteral("请安装 espeak-ng") };
    const TSpeechReady ready = Reader.Start(Pages, 0, 0);
    EXPECT_FALSE(ready.Ok);
    EXPECT_EQ(ready.Problem, QStringLiteral("请安装 espeak-ng"));
    EXPECT_TRUE(Speaker.Said.isEmpty());
    EXPECT_FALSE(Reader.Reading());
}

TEST_F(ReadAloud, AnEngineStillStartingIsWaitedForWithoutWaiting)
{
    LayThreePages();
    // The third field marks an engine that is still starting: Start reports that, counts as
    // reading, and stays silent until ReadyChanged.
    Speaker.FReady = { false, {}, true };
    EXPECT_TRUE(Reader.Start(Pages, 0, 0).Starting);
    EXPECT_TRUE(Reader.Reading());
    EXPECT_TRUE(Speaker.Said.isEmpty());
    Speaker.EngineStarted({ true, {}, false });
    EXPECT_EQ(Speaker.Said, QStringList { QStringLiteral("第一章。") });

    // Started without a Chinese voice: reading stops and says what to install.
    Reader.Stop();
    Speaker.FReady = { false, {}, true };
    Reader.Start(Pages, 0, 0);
    Speaker.EngineStarted({ false, QStringLiteral("请安装 espeak-ng"), false });
    EXPECT_EQ(Stops.back(), TReadStop::Failed);
    EXPECT_EQ(LastMessage, QStringLiteral("请安装 espeak-ng"));
    // The failed second start said nothing, so only the heading from the first run is in the list.
    EXPECT_EQ(Speaker.Said.size(), 1);
}

TEST_F(ReadAloud, AnEngineFailureStopsWithItsMessage)
{
    LayThreePages();
    ASSERT_TRUE(Reader.Start(Pages, 0, 0).Ok);
    emit Speaker.Failed(QStringLiteral("朗读出错"));
    EXPECT_EQ(Stops, (std::vector<TReadStop> { TReadStop::Failed }));
    EXPECT_EQ(LastMessage, QStringLiteral("朗读出错"));
    Speaker.FinishSaying();
    // After a failure, a late Finished must not start the next sentence.
    EXPECT_EQ(Speaker.Said.size(), 1);
}

TEST_F(ReadAloud, TheSleepTimerLetsTheSentenceEndThenStops)
{
    LayThreePages();
    Reader.SetSleep(TSleep::AfterMinutes(15));
    EXPECT_FALSE(Clock.Running); // it counts from the start of reading
    ASSERT_TRUE(Reader.Start(Pages, 0, 0).Ok);
    ASSERT_TRUE(Clock.Running);
    EXPECT_EQ(*Clock.Running, std::chrono::minutes(15));
    Speaker.FinishSaying();
    // The clock fires during the second sentence. That sentence is allowed to finish, and the stop
    // comes only after it.
    Clock.Fire();
    EXPECT_TRUE(Reader.Reading());
    Speaker.FinishSaying();
    EXPECT_EQ(Stops, (std::vector<TReadStop> { TReadStop::Sleep }));
    EXPECT_EQ(Speaker.Said.size(), 2);
    // The timer is used once: after it stops the reading, the sleep setting goes back to Off.
    EXPECT_EQ(Reader.Sleep().Kind, TSleep::Off);

    // Chosen while reading, a timer counts from then; stopping cancels it.
    ASSERT_TRUE(Reader.Start(Pages, 0, 0).Ok);
    Reader.SetSleep(TSleep::AfterMinutes(60));
    EXPECT_EQ(Clock.Running, std::chrono::minutes(60));
    Reader.Stop();
    EXPECT_FALSE(Clock.Running);
}

TEST_F(ReadAloud, TheChapterEndStopsReadingWhenItIsCrossed)
{
    LayThreePages();
    // The next chapter would begin at source line 5.
    Reader.SetSleep(TSleep::AtChapterEnd({ 0, 5 }));
    ASSERT_TRUE(Reader.Start(Pages, 0, 3).Ok);
    // Only two sentences get spoken, so the later FinishSaying calls find nothing playing and do
    // nothing.
    for (int i = 0; i < 5; ++i)
        Speaker.FinishSaying();
    EXPECT_EQ(Speaker.Said, (QStringList { QStringLiteral("第3句。"), QStringLiteral("第4句。") }));
    EXPECT_EQ(Stops, (std::vector<TReadStop> { TReadStop::ChapterEnd }));

    // Started past that end, the reader does not stop at once.
    Reader.SetSleep(TSleep::AtChapterEnd({ 0, 5 }));
    ASSERT_TRUE(Reader.Start(Pages, 0, 10).Ok);
    Speaker.FinishSaying();
    EXPECT_EQ(Speaker.Said.mid(2), (QStringList { QStringLiteral("第10句。"), QStringLiteral("第11句。") }));
    EXPECT_TRUE(Reader.Reading());
}

TEST_F(ReadAloud, FirstTwoPagesOfARealBook)
{
    const QStringList books = CorpusBooks();
    if (books.isEmpty())
        GTEST_SKIP() << "no corpus at " << CorpusDir().toStdString();
    const QString name = QStringLiteral("红岩");
    ASSERT_TRUE(books.contains(name));
    Lay(ToGbk(QString::fromUtf8(CorpusText(name))));
    ASSERT_GE(Pages.size(), 3u);
    ASSERT_TRUE(Reader.Start(Pages, 0, 0).Ok);
    // Reading advances until its point reaches page index 2, and by then the first sentence there
    // has already been handed to the speaker.
    while (Reader.Reading() && Reader.Point().Page < 2)
        Speaker.FinishSaying();
    Speaker.Said.removeLast(); // the first sentence of page 3
    // The view followed page by page, and each sentence was highlighted after
    // the one before it: nothing was read twice.
    EXPECT_EQ(Shown, (std::vector<int> { 0, 1, 2 }));
    EXPECT_GT(Speaker.Said.size(), 10);
    // Each set's start must not come before the end of the set before it. The last set is left out
    // of this comparison.
    for (size_t i = 1; i + 1 < Highlights.size(); ++i) {
        const TLineHighlight& before = Highlights[i - 1].back();
        const TLineHighlight& now = Highlights[i].front();
        EXPECT_LE(std::tie(before.Page, before.Line, before.End), std::tie(now.Page, now.Line, now.Start)) << i;
    }

    // What was said, for a reader to check by ear and eye.
    if (const QByteArray out = qgetenv("QUILL_SAID_FILE"); !out.isEmpty()) {
        QFile file(QString::fromLocal8Bit(out));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The spoken sentences are written as UTF-8, one per line.
        file.write(Speaker.Said.join(u'\n').toUtf8() + "\n");
    }
}

} // namespace
