// The first page of a book reaches the screen before the page list draws its
// rows, and the list follows on the next turn of the event loop.

#include "ReaderFixture.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QListView>
#include <QTreeView>

namespace
{

// Whether the widget, drawn now, shows anything but one flat colour.
bool ShowsMoreThanBackground(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
    return false;
}

} // namespace

class FirstPage : public ReaderFixture
{
protected:
    QWidget* List() { return Find<QListView>("RzListViewPages")->viewport(); }
    QWidget* Pages() { return Find<QAbstractScrollArea>("ScrollBoxPages")->viewport(); }

    // Opens a book in a fresh window and paints its first page.
    void OpenAndPaintFirstPage()
    {
        const QString path = WriteBook(QStringLiteral("五页.txt"), RepeatedLines(5 * 40));
        TFrmFolvane& window = Start();
        ASSERT_TRUE(OpenBook(window, path, false));
        ASSERT_EQ(Find<QListView>("RzListViewPages")->model()->rowCount(), 5);
        Pages()->repaint();
    }
};

TEST_F(FirstPage, PageListDrawsItsRowsOnTheNextTurnOfTheEventLoop)
{
    OpenAndPaintFirstPage();
    EXPECT_FALSE(ShowsMoreThanBackground(List()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ShowsMoreThanBackground(List()));

    // Later books are listed at once.
    const QString other = WriteBook(QStringLiteral("另一本.txt"), RepeatedLines(80, QStringLiteral("另").repeated(40)));
    ASSERT_TRUE(OpenBook(*FWindow, other, false));
    EXPECT_TRUE(ShowsMoreThanBackground(List()));
}

TEST_F(FirstPage, PageListDrawsItsRowsWithTheNextPaintOfThePages)
{
    // Paints back to back, as a scroll loop makes them, without the event loop.
    OpenAndPaintFirstPage();
    EXPECT_FALSE(ShowsMoreThanBackground(List()));
    Pages()->repaint();
    EXPECT_TRUE(ShowsMoreThanBackground(List()));
}
