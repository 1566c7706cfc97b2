/*
 * Shows the book's pages as a list beneath a two-column header, with both views sharing one
 * TPageListModel. A custom delegate paints each row itself and places the bookmark icon, caption
 * and first text at the header's section positions. The list follows the document's current page,
 * and a row the user picks is sent out as PageChosen. FFollowing marks selections made by the
 * code, so they are not echoed back to the document. A right press on a row pops up FRowMenu when
 * one is set.
 */
#include "app/view/PageList.h"

#include "app/library/BookDocument.h"
#include "app/view/PageListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace
{

constexpr int IconSize = 16;

// Paints a row as the two columns of the header above it.
class TPageRowDelegate : public QStyledItemDelegate
{
public:
    TPageRowDelegate(QHeaderView* header, QObject* parent)
        : QStyledItemDelegate(parent)
        , FHeader(header)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws only the row background, selection and focus from this copy, stripped of
        // text and icon; the columns are painted by hand below.
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        row.text.clear();
        row.icon = QIcon();
        row.features &= ~QStyleOptionViewItem::HasDecoration;
        row.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);

        const bool selected = option.state & QStyle::State_Selected;
        const bool active = option.state & QStyle::State_Active;
        const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
        painter->save();
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect rect = option.rect;
        // Section positions come from the header's viewport, so the row columns line up with the
        // header even after a section is resized.
        const int numberLeft = rect.left() + FHeader->sectionViewportPosition(0);
        const int textLeft = rect.left() + FHeader->sectionViewportPosition(1);
        const auto* model = static_cast<const TPageListModel*>(index.model());
        int captionLeft = numberLeft + 2;
        if (model->Bookmarked(index.row())) {
            const QRect icon(captionLeft, rect.top() + (rect.height() - IconSize) / 2, IconSize, IconSize);
            model->BookmarkIcon().paint(painter, icon);
        }
        // Icon space is reserved on every row, marked or not, so all captions start at the same x.
        captionLeft += IconSize + 2;
        const QRect caption(captionLeft, rect.top(), std::max(0, textLeft - captionLeft - 2), rect.height());
        painter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, model->Caption(index.row()));
        // The first text is elided to whatever is left between column 1 and the row's right edge.
        const QRect text(textLeft + 4, rect.top(), std::max(0, rect.right() - textLeft - 4), rect.height());
        const QString first
            = option.fontMetrics.elidedText(model->FirstText(index.row()), Qt::ElideRight, text.width());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, first);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // Width is irrelevant because rows span the list; the height fits both icon and text, e.g.
        // font height 14 gives max(18, 18) = 18.
        return { 1, std::max(IconSize + 2, option.fontMetrics.height() + 4) };
    }

private:
    QHeaderView* FHeader;
};

} // namespace

TPageList::TPageList(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelPages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FModel = new TPageListModel(this);
    FHeader = new QHeaderView(Qt::Horizontal, this);
    FHeader->setObjectName(QStringLiteral("RzListViewPagesHeader"));
    FHeader->setModel(FModel);
    FHeader->setStretchLastSection(true);
    FHeader->setSectionsClickable(false);
    // Column 0 holds icon and page caption at 60 pixels; the stretched last section gives the text
    // the rest of the width.
    FHeader->resizeSection(0, 60);
    FHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A header row as the file list's, not as tall as the header's hint for a table.
    FHeader->setFixedHeight(FHeader->fontMetrics().height() + 6);
    layout->addWidget(FHeader);

    RzListViewPages = new QListView(this);
    RzListViewPages->setObjectName(QStringLiteral("RzListViewPages"));
    RzListViewPages->setModel(FModel);
    // Uniform sizes and a single layout pass let the view size every row from one hint.
    RzListViewPages->setUniformItemSizes(true);
    RzListViewPages->setLayoutMode(QListView::SinglePass);
    RzListViewPages->setSelectionBehavior(QAbstractItemView::SelectRows);
    RzListViewPages->setSelectionMode(QAbstractItemView::SingleSelection);
    RzListViewPages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are as wide as the list: it never scrolls sideways, so the page
    // number always shows and no bar covers the last row.
    RzListViewPages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RzListViewPages->setItemDelegate(new TPageRowDelegate(FHeader, RzListViewPages));
    // The filter sits on the viewport because mouse presses on rows arrive there, not at the list
    // itself.
    RzListViewPages->viewport()->installEventFilter(this);
    layout->addWidget(RzListViewPages, 1);

    // The delegate reads the header's section positions at paint time, so rows must repaint
    // whenever a section changes width.
    connect(FHeader, &QHeaderView::sectionResized, RzListViewPages->viewport(), qOverload<>(&QWidget::update));
    // Only the first selected index is used; single row selection makes it the chosen row.
    connect(RzListViewPages->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection& selected) {
            if (!selected.isEmpty())
                RzListViewPagesSelectItem(selected.indexes().first().row());
        });
}

void TPageList::SetBookmarkIcon(const QIcon& icon)
{
    FModel->SetBookmarkIcon(icon);
}

void TPageList::SetDocument(TBookDocument* document)
{
    if (FDocument)
        FDocument->disconnect(this);
    FDocument = document;
    if (!document)
        return;
    connect(document, &TBookDocument::BookChanged, this, &TPageList::ShowBook);
    connect(document, &TBookDocument::CurPageChanged, this, &TPageList::ShowCurPage);
    connect(document, &TBookDocument::MarkChanged, FModel, &TPageListModel::PageChanged);
    connect(document, &TBookDocument::ScriptChanged, FModel, &TPageListModel::SetConvertMode);
    // The rows read the pages: they let go before the book goes.
    connect(document, &QObject::destroyed, FModel, &TPageListModel::Clear);
    ShowBook();
}

int TPageList::RowCount() const
{
    return FModel->rowCount();
}

void TPageList::ShowBook()
{
    // Reached only through SetDocument after its null check, or through BookChanged from the
    // connected document, so FDocument is set here.
    FModel->Reset(&FDocument->Pages(), FDocument->Script());
    ShowCurPage(FDocument->CurPage());
}

void TPageList::ShowCurPage(int page)
{
    const int row = page - 1;
    // A book swapped in after the rows were made shows its rows first.
    if (row < 0 || row >= RowCount() || RowCount() != FDocument->PageCount() || SelectedRow() == row)
        return;
    // The flag stays true only for the duration of SelectRow, during which the selection change
    // reaches RzListViewPagesSelectItem and is dropped instead of being sent back as PageChosen.
    FFollowing = true;
    SelectRow(row);
    FFollowing = false;
}

void TPageList::SelectRow(int index)
{
    const QModelIndex row = FModel->index(index, 0);
    if (!row.isValid())
        return;
    // setCurrentIndex with ClearAndSelect both moves the focus row and replaces the selection,
    // which fires selectionChanged.
    RzListViewPages->selectionModel()->setCurrentIndex(
        row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    RzListViewPages->scrollTo(row, QAbstractItemView::EnsureVisible);
}

int TPageList::SelectedRow() const
{
    const QModelIndexList rows = RzListViewPages->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TPageList::RzListViewPagesSelectItem(int row)
{
    // A row equal to the current page would make the document go where it already is.
    if (FFollowing || !FDocument || row + 1 == FDocument->CurPage())
        return;
    emit PageChosen(row);
}

bool TPageList::eventFilter(QObject* watched, QEvent* event)
{
    // A right press on a row opens its menu, as the press itself does on the desktop.
    if (watched == RzListViewPages->viewport() && event->type() == QEvent::MouseButtonPress && FRowMenu) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // The press is not consumed, so the list still selects the row under the cursor as usual.
        if (press->button() == Qt::RightButton && RzListViewPages->indexAt(press->position().toPoint()).isValid())
            FRowMenu->popup(press->globalPosition().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}
