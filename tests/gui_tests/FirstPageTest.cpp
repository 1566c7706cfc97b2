// The first page of a book reaches the screen before the page list draws its
// rows, and the list follows on the next turn of the event loop.

#include "ReaderFixture.h"

#include <QAbstractScrollArea>
#include <QImage>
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
};

TEST_F(FirstPage, PageListDrawsItsRowsRightAfterTheFirstPage)
{
    const QString path = WriteBook(QStringLiteral("五页.txt"), RepeatedLines(5 * 40));
    TFrmFolvane& window = Start();
    QWidget* list = Find<QTreeView>("RzListViewPages")->viewport();
    QWidget* pages = Find<QAbstractScrollArea>("ScrollBoxPages")->viewport();
    ASSERT_TRUE(window.OpenTextFile(path, false));
    ASSERT_EQ(Find<QTreeView>("RzListViewPages")->model()->rowCount(), 5);

    pages->repaint();
    EXPECT_FALSE(ShowsMoreThanBackground(list));

    QCoreApplication::processEvents();
    EXPECT_TRUE(ShowsMoreThanBackground(list));

    // Later books are listed at once.
    const QString other
        = WriteBook(QStringLiteral("另一本.txt"), RepeatedLines(2 * 40, QStringLiteral("另").repeated(40)));
    ASSERT_TRUE(window.OpenTextFile(other, false));
    EXPECT_TRUE(ShowsMoreThanBackground(list));
}
