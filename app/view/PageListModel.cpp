/*
 * Exposes the open book's pages as two-column rows without owning them, making each cell's value
 * only when a view asks for it through data. Reset swaps in new pages and clears remembered texts.
 * SetConvertMode refreshes only column 1. First lines in a converted script are mapped once and
 * kept in a bounded hash.
 */
#include "app/view/PageListModel.h"

#include "app/model/PageConversion.h"
#include "common/Gbk.h"

namespace
{

constexpr qsizetype FirstTextCacheSize = 4096;

} // namespace

TPageListModel::TPageListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void TPageListModel::Reset(const TPages* pages, int convertMode)
{
    beginResetModel();
    FPages = pages;
    FConvertMode = convertMode;
    // Row numbers now refer to other pages, so texts mapped for the old ones must go.
    FFirstTexts.clear();
    endResetModel();
}

void TPageListModel::PageChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, 1));
}

void TPageListModel::SetConvertMode(int mode)
{
    FConvertMode = mode;
    FFirstTexts.clear();
    // With no rows, index(-1, 1) would be invalid, so no signal is sent.
    if (rowCount() > 0)
        emit dataChanged(index(0, 1), index(rowCount() - 1, 1), { Qt::DisplayRole });
}

QString TPageListModel::Caption(int row) const
{
    // Rows are 0-based: row 0 is captioned "1".
    return QString::number(row + 1);
}

QString TPageListModel::FirstText(int row) const
{
    if (!FPages || row < 0 || row >= rowCount())
        return {};
    // Mode 0 needs no mapping, so nothing is cached.
    if (FConvertMode == 0)
        return FromGbk(OriginalFirstText((*FPages)[row]));
    const auto it = FFirstTexts.constFind(row);
    if (it != FFirstTexts.constEnd())
        return *it;
    // When 4096 texts are held, the whole hash is dropped rather than evicting one entry.
    if (FFirstTexts.size() >= FirstTextCacheSize)
        FFirstTexts.clear();
    const QString text = FromGbk(ConvertByMode(OriginalFirstText((*FPages)[row]), FConvertMode));
    FFirstTexts.insert(row, text);
    return text;
}

bool TPageListModel::Bookmarked(int row) const
{
    return FPages && row >= 0 && row < rowCount() && FPages->Bookmarked(size_t(row));
}

int TPageListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !FPages)
        return 0;
    return static_cast<int>(FPages->size());
}

int TPageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TPageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? Caption(index.row()) : FirstText(index.row());
    // FPages is set here: with no pages rowCount is 0 and the check above returned.
    if (role == Qt::DecorationRole && index.column() == 0 && FPages->Bookmarked(size_t(index.row())))
        return FBookmarkIcon;
    return {};
}

QVariant TPageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("页码") : QStringLiteral("首行内容");
}
