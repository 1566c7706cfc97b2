/*
 * Builds and shows a book's chapter list: a tree model over flat heading rows, and the panel that
 * ties it to a document. SetRows turns rows in page order into at most two levels by storing, per
 * row, its volume, its place under that parent and its child list, so index, parent and rowCount
 * answer from vectors with the flat row number as internal id. Titles are fetched through a
 * callback only when asked, passed through the current script conversion and cached by row until
 * the rows or the conversion change. Once given a document, the panel rebuilds the rows, rule menu
 * and state label when the book or its chapters change, keeps the current row on the chapter being
 * read, and turns clicks and the row menu into jump and hide signals.
 */
#include "app/view/ChapterPanel.h"

#include "app/library/BookDocument.h"
#include "app/library/ChapterPlaces.h"
#include "app/model/PageConversion.h"
#include "common/Gbk.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

TChapterListModel::TChapterListModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

// One pass. A row with Level > 0 goes under the latest Level 0 row seen; every other row goes to
// the top. Example: levels 1,0,1,0 put row 0 at the top (no volume yet), make row 1 a volume, put
// row 2 under it at place 0, and put row 3 at the top at place 2, so FTop is {0,1,3}.
void TChapterListModel::SetRows(std::vector<TChapterRow> rows, TTitleOf titleOf)
{
    // The reset comes before the vectors change, so views drop indexes whose internal ids name old
    // rows.
    beginResetModel();
    FRows = std::move(rows);
    FTitleOf = std::move(titleOf);
    // Cached titles are keyed by row number, so they belong to the old rows.
    FTitles.clear();
    FParent.assign(FRows.size(), -1);
    FPlace.assign(FRows.size(), 0);
    FTop.clear();
    FChildren.assign(FRows.size(), {});
    int volume = -1;
    for (int row = 0; row < int(FRows.size()); ++row) {
        // A chapter before any volume stands at the top.
        if (FRows[size_t(row)].Level > 0 && volume >= 0) {
            FParent[size_t(row)] = volume;
            FPlace[size_t(row)] = int(FChildren[size_t(volume)].size());
            FChildren[size_t(volume)].push_back(row);
            continue;
        }
        // Only Level 0 starts a volume. A negative level, or Level > 0 before any volume, stands
        // at the top without taking children.
        if (FRows[size_t(row)].Level == 0)
            volume = row;
        FPlace[size_t(row)] = int(FTop.size());
        FTop.push_back(row);
    }
    endResetModel();
}

// Clears the cached titles and reports the change for column 0 only, since page numbers do not
// depend on the script. The top rows are reported as one range and each volume's children as
// another, because a dataChanged range must share one parent.
void TChapterListModel::SetTitleConversion(TConversion conversion)
{
    FConversion = std::move(conversion);
    FTitles.clear();
    // When rows exist, row 0 is always at the top, because no volume comes before it, so
    // rowCount() - 1 is at least 0.
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
    for (size_t row = 0; row < FRows.size(); ++row) {
        const std::vector<int>& children = FChildren[row];
        if (!children.empty())
            emit dataChanged(IndexOf(children.front()), IndexOf(children.back()));
    }
}

// Out-of-range rows, or a model with no title callback, give an empty title. Otherwise the title
// is taken from the heading's line, converted if a conversion is set, and cached. FTitles is
// mutable so that the const data() can fill it.
QString TChapterListModel::Title(int row) const
{
    if (row < 0 || row >= int(FRows.size()) || !FTitleOf)
        return {};
    if (const auto known = FTitles.constFind(row); known != FTitles.constEnd())
        return *known;
    QString title = FTitleOf(FRows[size_t(row)].Line);
    if (FConversion)
        title = FConversion(title);
    FTitles.insert(row, title);
    return title;
}

int TChapterListModel::Page(int row) const
{
    return row >= 0 && row < int(FRows.size()) ? FRows[size_t(row)].Page : -1;
}

int32_t TChapterListModel::Line(int row) const
{
    return row >= 0 && row < int(FRows.size()) ? FRows[size_t(row)].Line : -1;
}

// Binary search that relies on the rows being sorted by page. upper_bound finds the first row
// whose Page exceeds page, and the row before it is the answer. Example with pages {2,5,5,9}: page
// 5 gives 3 - 1 = 2, page 7 gives 2, and page 1 gives -1.
int TChapterListModel::RowOfPage(int page) const
{
    const auto after = std::upper_bound(
        FRows.begin(), FRows.end(), page, [](int p, const TChapterRow& row) { return p < row.Page; });
    return int(after - FRows.begin()) - 1;
}

// Indexes from another model count as no row.
int TChapterListModel::RowOf(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this ? int(index.internalId()) : -1;
}

// The index's row is the place under its parent, so it matches what index() creates for the same
// heading.
QModelIndex TChapterListModel::IndexOf(int row, int column) const
{
    if (row < 0 || row >= int(FRows.size()))
        return {};
    return createIndex(FPlace[size_t(row)], column, quintptr(row));
}

QModelIndex TChapterListModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 can be a parent, which matches rowCount.
    if (row < 0 || column < 0 || column >= 2 || (parent.isValid() && parent.column() != 0))
        return {};
    const std::vector<int>& rows = parent.isValid() ? FChildren[size_t(RowOf(parent))] : FTop;
    if (row >= int(rows.size()))
        return {};
    return createIndex(row, column, quintptr(rows[size_t(row)]));
}

QModelIndex TChapterListModel::parent(const QModelIndex& child) const
{
    // Invalid indexes and top-level rows give the root. A volume's index is always in column 0.
    const int row = RowOf(child);
    if (row < 0 || FParent[size_t(row)] < 0)
        return {};
    return IndexOf(FParent[size_t(row)]);
}

int TChapterListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(FTop.size());
    if (parent.column() != 0)
        return 0;
    return int(FChildren[size_t(RowOf(parent))].size());
}

int TChapterListModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant TChapterListModel::data(const QModelIndex& index, int role) const
{
    const int row = RowOf(index);
    if (row < 0 || role != Qt::DisplayRole)
        return {};
    // The page column is shown 1-based: Page 0 appears as "1".
    return index.column() == 0 ? Title(row) : QVariant(QString::number(Page(row) + 1));
}

QVariant TChapterListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("章节") : QStringLiteral("页码");
}

// Each widget and the model are parented to the panel, so Qt deletes them with it.
TChapterPanel::TChapterPanel(QWidget* parent)
    : QWidget(parent)
    , BtnChapterRule(new QToolButton(this))
    , LabelChapterState(new QLabel(this))
    , PopupMenuChapterRule(new QMenu(this))
    , TreeViewChapters(new QTreeView(this))
    , PopupMenuChapterRow(new QMenu(this))
    , FModel(new TChapterListModel(this))
{
    setObjectName(QStringLiteral("ChapterPanel"));
    BtnChapterRule->setObjectName(QStringLiteral("BtnChapterRule"));
    LabelChapterState->setObjectName(QStringLiteral("LabelChapterState"));
    LabelChapterState->setTextFormat(Qt::PlainText);
    LabelChapterState->setAlignment(Qt::AlignCenter);
    // Stays hidden until ShowChapters has a state to show.
    LabelChapterState->hide();
    PopupMenuChapterRule->setObjectName(QStringLiteral("PopupMenuChapterRule"));
    TreeViewChapters->setObjectName(QStringLiteral("TreeViewChapters"));
    PopupMenuChapterRow->setObjectName(QStringLiteral("PopupMenuChapterRow"));
    QAction* hide = PopupMenuChapterRow->addAction(QStringLiteral("隐藏此章节(&H)"));
    hide->setObjectName(QStringLiteral("PM_ChapterHide"));
    connect(hide, &QAction::triggered, this, [this] {
        // FMenuLine is set by TreeViewChaptersContextMenu just before the menu pops up.
        if (FMenuLine >= 0)
            emit HideWanted(FMenuLine);
    });

    BtnChapterRule->setText(QStringLiteral("章节规则"));
    BtnChapterRule->setToolTip(QStringLiteral("选择识别章节标题的规则"));
    BtnChapterRule->setMenu(PopupMenuChapterRule);
    BtnChapterRule->setPopupMode(QToolButton::InstantPopup);
    // Stays disabled until SetChoices receives captions.
    BtnChapterRule->setEnabled(false);

    TreeViewChapters->setModel(FModel);
    // SetChapters turns the root decoration on only when some row is nested.
    TreeViewChapters->setRootIsDecorated(false);
    TreeViewChapters->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeViewChapters->setUniformRowHeights(true);
    TreeViewChapters->setAllColumnsShowFocus(true);
    TreeViewChapters->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeViewChapters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The title column takes the spare width and the page column fits its numbers.
    TreeViewChapters->header()->setStretchLastSection(false);
    TreeViewChapters->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    TreeViewChapters->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(BtnChapterRule, 0, Qt::AlignLeft);
    layout->addWidget(LabelChapterState);
    layout->addWidget(TreeViewChapters, 1);

    // Both clicks and keyboard activation lead to the same jump.
    connect(TreeViewChapters, &QTreeView::clicked, this, &TChapterPanel::TreeViewChaptersActivated);
    connect(TreeViewChapters, &QTreeView::activated, this, &TChapterPanel::TreeViewChaptersActivated);
    connect(TreeViewChapters, &QWidget::customContextMenuRequested, this, &TChapterPanel::TreeViewChaptersContextMenu);
}

void TChapterPanel::SetDocument(TBookDocument* document)
{
    // Drops every connection from the old document's signals to this panel before taking the new
    // one. A null document leaves the shown rows as they are.
    if (FDocument)
        FDocument->disconnect(this);
    FDocument = document;
    if (!document)
        return;
    connect(document, &TBookDocument::BookChanged, this, [this] {
        // FDocument is read at each signal, so the lambda uses the current document.
        ShowScript(FDocument->Script());
        ShowChapters();
    });
    connect(document, &TBookDocument::ChaptersChanged, this, &TChapterPanel::ShowChapters);
    // The row read is the chapter the status bar names, also where a page
    // holds several.
    connect(document, &TBookDocument::CurPageChanged, this, &TChapterPanel::ShowCurrentChapter);
    connect(document, &TBookDocument::LineInPageChanged, this, &TChapterPanel::ShowCurrentChapter);
    connect(document, &TBookDocument::ScriptChanged, this, &TChapterPanel::ShowScript);
    TBookChapters* chapters = document->ChapterList();
    connect(this, &TChapterPanel::RuleChosen, chapters, &TBookChapters::ChooseMenuItem);
    connect(this, &TChapterPanel::HideWanted, chapters, &TBookChapters::Hide);
    connect(this, &TChapterPanel::ShowHiddenWanted, chapters, &TBookChapters::ShowHidden);
    ShowChapters();
}

// Needs a document. Each heading's source line is mapped to its page here, and the rows keep the
// document's heading order.
void TChapterPanel::ShowChapters()
{
    const TPages& pages = FDocument->Pages();
    std::vector<TChapterRow> rows;
    for (const TChapterHeading& heading : FDocument->Chapters())
        rows.push_back({ PageOfSourceLine(pages, heading.Line), heading.Line, heading.Level });
    const TBookChapters* chapters = FDocument->ChapterList();
    // The titles come from the text the rows were found in, whatever the
    // document holds by the time they are shown.
    SetChapters(std::move(rows),
        [text = chapters->Text()](int32_t line) { return text ? HeadingTitle(*text, line) : QString(); });
    QStringList captions;
    for (const TChapterMenuItem& item : chapters->MenuItems())
        captions << item.Caption;
    SetChoices(captions, chapters->MenuIndex(), int(chapters->BookChoice().Hidden.size()));
    // An empty state, when no book is open or chapters were found, hides the label.
    const QString state = !FDocument->IsOpen() ? QString()
        : !chapters->Ready()                   ? QStringLiteral("正在查找章节…")
        : FDocument->Chapters().empty()        ? QStringLiteral("无章节")
                                               : QString();
    LabelChapterState->setText(state);
    LabelChapterState->setVisible(!state.isEmpty());
    // The model reset cleared the view's current index, so the current row is chosen again.
    ShowCurrentChapter();
}

void TChapterPanel::ShowScript(int mode)
{
    // ConvertNone shows titles as found. Any other mode converts each title through a round trip
    // to GBK and back.
    if (mode == ConvertNone) {
        SetTitleConversion({});
        return;
    }
    SetTitleConversion([mode](const QString& title) { return FromGbk(ConvertByMode(ToGbk(title), mode)); });
}

void TChapterPanel::SetChapters(std::vector<TChapterRow> rows, TChapterListModel::TTitleOf titleOf)
{
    FModel->SetRows(std::move(rows), std::move(titleOf));
    TreeViewChapters->setRootIsDecorated(FModel->HasChildren());
    // Expanding walks every row: a flat list of a million rows need not.
    if (FModel->HasChildren())
        TreeViewChapters->expandAll();
}

// The action group makes the rule items exclusive, and each item emits its own index. With no
// captions the button is disabled and the pattern and show-hidden items are not added.
void TChapterPanel::SetChoices(const QStringList& captions, int checked, int hiddenRows)
{
    PopupMenuChapterRule->clear();
    auto* group = new QActionGroup(PopupMenuChapterRule);
    for (int i = 0; i < captions.size(); ++i) {
        QAction* item = PopupMenuChapterRule->addAction(captions[i]);
        item->setObjectName(QStringLiteral("PM_ChapterRule%1").arg(i));
        item->setCheckable(true);
        item->setChecked(i == checked);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] { emit RuleChosen(i); });
    }
    if (captions.isEmpty()) {
        BtnChapterRule->setEnabled(false);
        return;
    }
    PopupMenuChapterRule->addSeparator();
    QAction* pattern = PopupMenuChapterRule->addAction(QStringLiteral("自定义规则(&C)…"));
    pattern->setObjectName(QStringLiteral("PM_ChapterPattern"));
    connect(pattern, &QAction::triggered, this, &TChapterPanel::PatternWanted);
    // Example: hiddenRows 3 puts the count in the caption and enables the item; 0 leaves it
    // disabled.
    QAction* showHidden = PopupMenuChapterRule->addAction(
        hiddenRows > 0 ? QStringLiteral("显示隐藏的章节（%1）").arg(hiddenRows) : QStringLiteral("显示隐藏的章节"));
    showHidden->setObjectName(QStringLiteral("PM_ChapterShowHidden"));
    showHidden->setEnabled(hiddenRows > 0);
    connect(showHidden, &QAction::triggered, this, &TChapterPanel::ShowHiddenWanted);
    BtnChapterRule->setEnabled(true);
}

void TChapterPanel::SetTitleConversion(TChapterListModel::TConversion conversion)
{
    FModel->SetTitleConversion(std::move(conversion));
}

void TChapterPanel::ShowCurrentChapter()
{
    SetCurrentRow(FDocument ? FDocument->CurrentChapter() : -1);
}

void TChapterPanel::SetCurrentPage(int page)
{
    SetCurrentRow(FModel->RowOfPage(page));
}

void TChapterPanel::SetCurrentRow(int row)
{
    // Asked at every step of the reading area: the list moves only when the
    // chapter read changes, so a reader looking through it is left there.
    const QModelIndex index = FModel->IndexOf(row);
    if (index == TreeViewChapters->currentIndex())
        return;
    // Keeps the view's signals quiet while the current index moves, so following the reading area
    // causes no jump back.
    const QSignalBlocker blocker(TreeViewChapters);
    TreeViewChapters->setCurrentIndex(index);
    // A row of -1 or out of range clears the selection and does not scroll.
    if (!index.isValid()) {
        TreeViewChapters->clearSelection();
        return;
    }
    TreeViewChapters->scrollTo(index);
}

// Empties the list and the rule menu, which disables the button. The state label and the document
// are left alone.
void TChapterPanel::Clear()
{
    FModel->SetRows({}, {});
    SetChoices({}, -1);
}

void TChapterPanel::TreeViewChaptersActivated(const QModelIndex& index)
{
    // An invalid index gives row -1, and both Line and Page then give -1, so nothing is emitted.
    const int row = FModel->RowOf(index);
    const int line = FModel->Line(row);
    if (FDocument && line >= 0) {
        // The jump goes to the heading's exact display line when its place is found. Otherwise it
        // falls back to the top of the row's page.
        const TChapterPlace place = PlaceOfHeading(FDocument->Pages(), line);
        if (place.Page >= 0) {
            emit JumpToHeading(place.Page, place.Line);
            return;
        }
    }
    const int page = FModel->Page(row);
    if (page >= 0)
        emit JumpToPage(page);
}

void TChapterPanel::TreeViewChaptersContextMenu(const QPoint& at)
{
    // A right-click on empty space, or on a row with no known line, opens no menu.
    FMenuLine = FModel->Line(FModel->RowOf(TreeViewChapters->indexAt(at)));
    if (FMenuLine < 0)
        return;
    // The request's position is in viewport coordinates, so it is mapped from the viewport.
    PopupMenuChapterRow->popup(TreeViewChapters->viewport()->mapToGlobal(at));
}
