#pragma once
// The entries of one page list of the picture export: a sorted set of page
// indices shown as their captions, so a book of 36,000 pages fills and moves
// its lists at once, with no item object per entry.

#include <QAbstractListModel>

#include <vector>

class TPageCaptionList : public QAbstractListModel
{
public:
    explicit TPageCaptionList(int pageCount, QObject* parent = nullptr);

    const std::vector<int>& Pages() const { return FPages; }
    void SetPages(std::vector<int> pages);
    // Takes the entries of the given rows out (all of them with all set) and
    // returns their pages in page order.
    std::vector<int> Take(const std::vector<int>& rows, bool all);
    // Adds pages, keeping the entries in page order.
    void Merge(const std::vector<int>& pages);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int FPageCount;
    std::vector<int> FPages;
};
