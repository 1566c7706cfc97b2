// The reading area's vertical position over content taller than a scroll
// bar's int can count: a book of three million tall pages, drawn by a fake
// client in a colour of their own, so the tests see which page the view shows.

#include "app/library/BookDocument.h"
#include "app/view/PageView.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

namespace
{

constexpr int PageWidth = 200;
constexpr int PageHeight = 1000;
constexpr qint64 Slot = PageHeight + PageGap;

class TTallBook : public TPageViewClient
{
public:
    QImage RenderPageView(const TOnePage&, int index) const override
    {
        QImage image(PageWidth, PageHeight, QImage::Format_RGB32);
        image.fill(Color(index));
        return image;
    }
    TLineMetrics PageViewLineMetrics() const override { return { 20, 20, 0 }; }

    static QRgb Color(int index) { return qRgb(index % 251, index / 251 % 251, 255); }
};

// A book of count pages of one empty line each, laid out as tall pages.
TLoadedBook TallBook(int count)
{
    TLoadedBook book;
    book.Path = QStringLiteral("tall.txt");
    book.Key = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    book.Text.Encoding = EncodingAnsi;
    std::vector<TLinePos> starts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        starts[size_t(i)] = { 0, i };
    book.Pages.Reset(
        std::make_shared<TSourceText>(QByteArray(count, '\n')), std::move(starts), MaxLineBytes, PageWidth, PageHeight);
    book.Record = TBookRecord {};
    return book;
}

class PageViewScroll : public testing::Test
{
protected:
    void Open(int pages)
    {
        FView.SetClient(&FBook);
        FView.SetDocument(&FDocument);
        FView.resize(PageWidth + 60, 600);
        FView.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FView));
        ASSERT_EQ(FDocument.Adopt(TallBook(pages), false), TBookDocument::TAdoptResult::Opened);
    }
    // The last box's bottom; no gap follows it.
    qint64 ContentBottom() const { return FDocument.PageCount() * Slot; }
    // The page drawn at a height of the viewport, by its colour.
    QRgb ShownAt(int y) { return FView.viewport()->grab().toImage().pixel(PageGap + PageWidth / 2, y); }
    // Top of a page's box in viewport coordinates.
    qint64 TopInView(int index) const { return FView.PageBox(index)->Top - FView.VertPosition(); }

    QTemporaryDir FDir;
    TBookDocument FDocument { FDir.filePath(QStringLiteral("Data/Mark.dat")) };
    TTallBook FBook;
    TPageView FView;
};

} // namespace

TEST_F(PageViewScroll, LastPagesPastTheIntRangeAreReachedByTheScrollBar)
{
    constexpr int Pages = 3'000'000;
    Open(Pages);
    ASSERT_GT(ContentBottom(), qint64(INT_MAX));
    EXPECT_EQ(FView.VertMaximum(), ContentBottom() - FView.ClientHeight());

    QScrollBar* bar = FView.verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_EQ(FView.VertPosition(), FView.VertMaximum());
    EXPECT_EQ(FView.PageAt(QPoint(PageGap + 1, FView.ClientHeight() - PageGap - 1)), Pages - 1);
    EXPECT_EQ(ShownAt(FView.ClientHeight() - PageGap - 1), TTallBook::Color(Pages - 1));

    bar->setValue(bar->maximum() / 2);
    const double half = double(FView.VertPosition()) / FView.VertMaximum();
    EXPECT_NEAR(half, 0.5, 1e-6);
    bar->setValue(0);
    EXPECT_EQ(FView.VertPosition(), 0);
}

TEST_F(PageViewScroll, PositionsPastTheIntRangeAreKeptToThePixel)
{
    Open(3'000'000);
    for (const int page : { 2'105'000, 2'999'990 }) {
        const qint64 target = PageGap + page * Slot;
        FView.SetVertPosition(target);
        EXPECT_EQ(FView.VertPosition(), target);
        EXPECT_EQ(TopInView(page), 0);
        EXPECT_EQ(FView.PageAt(QPoint(PageGap + 1, 1)), page);
        EXPECT_EQ(ShownAt(1), TTallBook::Color(page));
        // A bar value stands for about three pixels here: steps of one pixel
        // that leave the bar where it is still move the pages.
        int barStayed = 0;
        for (int step = 1; step <= 3; ++step) {
            const int bar = FView.verticalScrollBar()->value();
            FView.SetVertPosition(target + step);
            barStayed += FView.verticalScrollBar()->value() == bar;
            EXPECT_EQ(FView.VertPosition(), target + step);
            EXPECT_EQ(TopInView(page), -step);
        }
        EXPECT_GE(barStayed, 1);
    }
    FView.SetVertPosition(LLONG_MAX / 2);
    EXPECT_EQ(FView.VertPosition(), FView.VertMaximum());
    FView.SetVertPosition(-5);
    EXPECT_EQ(FView.VertPosition(), 0);
}

TEST_F(PageViewScroll, ScaledBarStepsMoveByAboutTheirPixels)
{
    Open(3'000'000);
    FView.SetVertPosition(qint64(INT_MAX) + 12345);
    QScrollBar* bar = FView.verticalScrollBar();
    const struct {
        QAbstractSlider::SliderAction Action;
        qint64 Pixels;
    } steps[] = {
        { QAbstractSlider::SliderSingleStepAdd, 20 },
        { QAbstractSlider::SliderSingleStepSub, -20 },
        { QAbstractSlider::SliderPageStepAdd, FView.ClientHeight() },
        { QAbstractSlider::SliderPageStepSub, -FView.ClientHeight() },
    };
    // The bar's steps are rounded to its scale: within a few pixels of their size.
    const qint64 scale = FView.VertMaximum() / bar->maximum() + 1;
    for (const auto& step : steps) {
        const qint64 before = FView.VertPosition();
        bar->triggerAction(step.Action);
        EXPECT_NEAR(double(FView.VertPosition() - before), double(step.Pixels), double(2 * scale)) << step.Action;
    }
}

TEST_F(PageViewScroll, BarEqualsThePositionWhileTheContentFitsTheIntRange)
{
    Open(1000);
    QScrollBar* bar = FView.verticalScrollBar();
    EXPECT_EQ(bar->maximum(), FView.VertMaximum());
    EXPECT_EQ(bar->pageStep(), FView.ClientHeight());
    EXPECT_EQ(bar->singleStep(), 20);
    for (const qint64 position : { qint64(0), qint64(1), qint64(777), Slot * 500 + 3, FView.VertMaximum() }) {
        FView.SetVertPosition(position);
        EXPECT_EQ(bar->value(), position);
        bar->setValue(int(position / 2));
        EXPECT_EQ(FView.VertPosition(), position / 2);
    }
    // A range that shrinks under the position pulls the pages back with it.
    FView.SetVertPosition(FView.VertMaximum());
    FView.resize(FView.width(), 900);
    EXPECT_EQ(FView.VertPosition(), FView.VertMaximum());
    EXPECT_EQ(bar->value(), FView.VertPosition());
}
