#pragma once
// Rows of the page list: one per page, built on demand from the pages, so a
// book of 100,000 pages creates no item objects. Column 0 is the page number,
// column 1 the page's first line; the list shows both in one row.

#include "app/model/PageModel.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

class TPageListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TPageListModel(QObject* parent = nullptr);

    void SetBookmarkIcon(const QIcon& icon) { FBookmarkIcon = icon; }
    const QIcon& BookmarkIcon() const { return FBookmarkIcon; }
    // Shows the given pages in the given script; the model reads them, it does not own them.
    void Reset(const TPages* pages, int convertMode = 0);
    void Clear() { Reset(nullptr); }
    void PageChanged(int row);
    // Shows the first-line texts mapped by a page ConvertMode (0: as laid
    // out). Rows are mapped when they are shown, and remembered.
    void SetConvertMode(int mode);
    int ConvertMode() const { return FConvertMode; }

    QString Caption(int row) const;
    QString FirstText(int row) const;
    bool Bookmarked(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TPages* FPages = nullptr;
    QIcon FBookmarkIcon;
    int FConvertMode = 0;
    // Mapped first-line texts of the rows shown so far; bounded, since a
    // user may page through all of a big book's rows.
    mutable QHash<int, QString> FFirstTexts;
};
