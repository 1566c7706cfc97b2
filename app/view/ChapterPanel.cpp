#include "app/view/ChapterPanel.h"

#include "app/library/BookDocument.h"
#include "app/library/ChapterPlaces.h"
#include "app/model/PageConversion.h"
#include "common/Gbk.h"

#include <QActionGroup>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

TChapterListModel::TChapterListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void TChapterListModel::SetRows(std::vector<TChapterRow> rows)
{
    beginResetModel();
    FRows = std::move(rows);
    FConverted.assign(FRows.size(), QString());
    endResetModel();
}

void TChapterListModel::SetTitleConversion(TConversion conversion)
{
    FConversion = std::move(conversion);
    FConverted.assign(FRows.size(), QString());
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

QString TChapterListModel::Title(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (!FConversion)
        return FRows[size_t(row)].Title;
    QString& converted = FConverted[size_t(row)];
    if (converted.isNull())
        converted = FConversion(FRows[size_t(row)].Title);
    return converted;
}

int TChapterListModel::Page(int row) const
{
    return row >= 0 && row < rowCount() ? FRows[size_t(row)].Page : -1;
}

int32_t TChapterListModel::Line(int row) const
{
    return row >= 0 && row < rowCount() ? FRows[size_t(row)].Line : -1;
}

int TChapterListModel::RowOfPage(int page) const
{
    const auto after = std::upper_bound(
        FRows.begin(), FRows.end(), page, [](int p, const TChapterRow& row) { return p < row.Page; });
    return int(after - FRows.begin()) - 1;
}

int TChapterListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TChapterListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TChapterListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    return index.column() == 0 ? Title(index.row()) : QVariant(QString::number(Page(index.row()) + 1));
}

QVariant TChapterListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("章节") : QStringLiteral("页码");
}

TChapterPanel::TChapterPanel(QWidget* parent)
    : QWidget(parent)
    , BtnChapterRule(new QToolButton(this))
    , PopupMenuChapterRule(new QMenu(this))
    , TreeViewChapters(new QTreeView(this))
    , FModel(new TChapterListModel(this))
{
    setObjectName(QStringLiteral("ChapterPanel"));
    BtnChapterRule->setObjectName(QStringLiteral("BtnChapterRule"));
    PopupMenuChapterRule->setObjectName(QStringLiteral("PopupMenuChapterRule"));
    TreeViewChapters->setObjectName(QStringLiteral("TreeViewChapters"));

    BtnChapterRule->setText(QStringLiteral("章节规则"));
    BtnChapterRule->setToolTip(QStringLiteral("选择识别章节标题的规则"));
    BtnChapterRule->setMenu(PopupMenuChapterRule);
    BtnChapterRule->setPopupMode(QToolButton::InstantPopup);
    BtnChapterRule->setEnabled(false);

    TreeViewChapters->setModel(FModel);
    TreeViewChapters->setRootIsDecorated(false);
    TreeViewChapters->setUniformRowHeights(true);
    TreeViewChapters->setAllColumnsShowFocus(true);
    TreeViewChapters->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeViewChapters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewChapters->header()->setStretchLastSection(false);
    TreeViewChapters->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    TreeViewChapters->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(BtnChapterRule, 0, Qt::AlignLeft);
    layout->addWidget(TreeViewChapters, 1);

    connect(TreeViewChapters, &QTreeView::clicked, this, &TChapterPanel::TreeViewChaptersActivated);
    connect(TreeViewChapters, &QTreeView::activated, this, &TChapterPanel::TreeViewChaptersActivated);
}

void TChapterPanel::SetDocument(TBookDocument* document)
{
    if (FDocument)
        FDocument->disconnect(this);
    FDocument = document;
    if (!document)
        return;
    connect(document, &TBookDocument::BookChanged, this, [this] {
        ShowScript(FDocument->Script());
        ShowChapters();
    });
    connect(document, &TBookDocument::ChaptersChanged, this, &TChapterPanel::ShowChapters);
    connect(document, &TBookDocument::CurPageChanged, this, [this](int page) { SetCurrentPage(page - 1); });
    connect(document, &TBookDocument::ScriptChanged, this, &TChapterPanel::ShowScript);
    connect(this, &TChapterPanel::RuleChosen, document, &TBookDocument::SetChapterChoice);
    ShowChapters();
}

void TChapterPanel::ShowChapters()
{
    const TPages& pages = FDocument->Pages();
    std::vector<TChapterRow> rows;
    for (const TChapterHeading& heading : FDocument->Chapters())
        rows.push_back({ heading.Title, PageOfSourceLine(pages, heading.Line), heading.Line });
    SetChapters(std::move(rows));
    QStringList captions;
    for (const TChapterChoice& choice : FDocument->ChapterChoices())
        captions << choice.Caption;
    SetChoices(captions, FDocument->ChapterChoice());
    SetCurrentPage(FDocument->CurPage() - 1);
}

void TChapterPanel::ShowScript(int mode)
{
    if (mode == ConvertNone) {
        SetTitleConversion({});
        return;
    }
    SetTitleConversion([mode](const QString& title) { return FromGbk(ConvertByMode(ToGbk(title), mode)); });
}

void TChapterPanel::SetChapters(std::vector<TChapterRow> rows)
{
    FModel->SetRows(std::move(rows));
}

void TChapterPanel::SetChoices(const QStringList& captions, int checked)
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
    BtnChapterRule->setEnabled(!captions.isEmpty());
}

void TChapterPanel::SetTitleConversion(TChapterListModel::TConversion conversion)
{
    FModel->SetTitleConversion(std::move(conversion));
}

void TChapterPanel::SetCurrentPage(int page)
{
    const int row = FModel->RowOfPage(page);
    const QSignalBlocker blocker(TreeViewChapters);
    if (row < 0) {
        TreeViewChapters->clearSelection();
        return;
    }
    const QModelIndex index = FModel->index(row, 0);
    TreeViewChapters->setCurrentIndex(index);
    TreeViewChapters->scrollTo(index);
}

void TChapterPanel::Clear()
{
    FModel->SetRows({});
    SetChoices({}, -1);
}

void TChapterPanel::TreeViewChaptersActivated(const QModelIndex& index)
{
    const int line = FModel->Line(index.row());
    if (FDocument && line >= 0) {
        const TChapterPlace place = PlaceOfHeading(FDocument->Pages(), line);
        if (place.Page >= 0) {
            emit JumpToHeading(place.Page, place.Line);
            return;
        }
    }
    const int page = FModel->Page(index.row());
    if (page >= 0)
        emit JumpToPage(page);
}
