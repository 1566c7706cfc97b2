/*
 * A list model over a sorted vector of page numbers. Each row's text is made on demand by
 * PageCaption, so no item objects exist. SetPages, Take and Merge change the vector inside a model
 * reset, and each of them leaves it sorted.
 */
#include "dialogs/PageCaptionList.h"

#include "dialogs/UnitSavePic.h"

#include <algorithm>
#include <iterator>

TPageCaptionList::TPageCaptionList(int pageCount, QObject* parent)
    : QAbstractListModel(parent)
    , FPageCount(pageCount)
{
}

void TPageCaptionList::SetPages(std::vector<int> pages)
{
    // The sort keeps the invariant that Take and Merge rely on.
    std::sort(pages.begin(), pages.end());
    beginResetModel();
    FPages = std::move(pages);
    endResetModel();
}

std::vector<int> TPageCaptionList::Take(const std::vector<int>& rows, bool all)
{
    beginResetModel();
    std::vector<int> taken;
    if (all) {
        taken.swap(FPages);
    } else {
        // Marking the rows first makes duplicate rows count once and rows outside the list do
        // nothing.
        std::vector<bool> chosen(FPages.size(), false);
        for (int row : rows)
            if (row >= 0 && row < int(FPages.size()))
                chosen[size_t(row)] = true;
        std::vector<int> kept;
        kept.reserve(FPages.size());
        for (size_t i = 0; i < FPages.size(); ++i)
            (chosen[i] ? taken : kept).push_back(FPages[i]);
        FPages.swap(kept);
    }
    endResetModel();
    return taken;
}

void TPageCaptionList::Merge(const std::vector<int>& pages)
{
    std::vector<int> merged;
    merged.reserve(FPages.size() + pages.size());
    // std::merge expects both inputs sorted. Pages that appear in both lists stay as two entries.
    std::merge(FPages.begin(), FPages.end(), pages.begin(), pages.end(), std::back_inserter(merged));
    SetPages(std::move(merged));
}

int TPageCaptionList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FPages.size());
}

QVariant TPageCaptionList::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(FPages.size()))
        return {};
    return PageCaption(FPages[size_t(index.row())], FPageCount);
}
