#pragma once
// The chapter list beside the page list: one row per heading with its title
// and page, chapters under their volume, built on demand from plain rows (no
// item object per row); a menu to switch the heading rules, add a rule of
// one's own or bring hidden rows back, a row menu to hide a false heading;
// and the row of the chapter being read kept in step with the current page.

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QMenu;
class QToolButton;
class QTreeView;
class TBookDocument;

struct TChapterRow {
    int Page = 0; // 0-based index of the page holding the heading
    int32_t Line = -1; // the heading's source line; -1 when unknown
    int Level = 0; // 1: a chapter under the volume before it
};

// Rows are numbered in page order over the whole tree; an index's internal
// id is its row.
class TChapterListModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    using TConversion = std::function<QString(const QString&)>;
    // The title of the heading on a source line, asked only for rows shown:
    // a book may have a million.
    using TTitleOf = std::function<QString(int32_t line)>;

    explicit TChapterListModel(QObject* parent = nullptr);

    // Rows in page order.
    void SetRows(std::vector<TChapterRow> rows, TTitleOf titleOf);
    // Script conversion of the titles, as the page list converts its
    // summaries; an empty function shows them as found.
    void SetTitleConversion(TConversion conversion);
    QString Title(int row) const;
    int Page(int row) const;
    int32_t Line(int row) const;
    // The row of the chapter page is in: the last heading at or before it;
    // -1 before the first heading.
    int RowOfPage(int page) const;
    int RowOf(const QModelIndex& index) const;
    QModelIndex IndexOf(int row, int column = 0) const;
    bool HasChildren() const { return FTop.size() < FRows.size(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TChapterRow> FRows;
    std::vector<int> FParent; // per row: the volume's row, or -1 at the top
    std::vector<int> FPlace; // per row: its place under its parent
    std::vector<int> FTop;
    std::vector<std::vector<int>> FChildren; // per row
    TTitleOf FTitleOf;
    TConversion FConversion;
    mutable QHash<int, QString> FTitles; // by row, as rows are shown
};

class TChapterPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TChapterPanel(QWidget* parent = nullptr);

    // Shows the chapters of the open book and follows them: the rule chosen
    // here is the book's, and the row of the page being read stays selected.
    void SetDocument(TBookDocument* document);

    void SetChapters(std::vector<TChapterRow> rows, TChapterListModel::TTitleOf titleOf);
    // The rule menu's captions and the one checked, and how many rows are hidden.
    void SetChoices(const QStringList& captions, int checked, int hiddenRows = 0);
    void SetTitleConversion(TChapterListModel::TConversion conversion);
    // Selects the row of the last heading on or before page; emits nothing.
    // With a document the row follows the chapter being read by itself.
    void SetCurrentPage(int page);
    void Clear();

    TChapterListModel* Model() const { return FModel; }
    QTreeView* View() const { return TreeViewChapters; }

signals:
    void JumpToPage(int page);
    // The heading's display line on its page, for the reading area to show at its top.
    void JumpToHeading(int page, int line);
    void RuleChosen(int index);
    // The reader wants to write a rule of their own.
    void PatternWanted();
    void HideWanted(int32_t line);
    void ShowHiddenWanted();

private:
    void TreeViewChaptersActivated(const QModelIndex& index);
    void TreeViewChaptersContextMenu(const QPoint& at);
    void ShowChapters();
    void ShowScript(int mode);
    void ShowCurrentChapter();
    void SetCurrentRow(int row);

    QPointer<TBookDocument> FDocument;

    QToolButton* BtnChapterRule = nullptr;
    QLabel* LabelChapterState = nullptr; // while the list is looked for, or when the book has none
    QMenu* PopupMenuChapterRule = nullptr;
    QTreeView* TreeViewChapters = nullptr;
    QMenu* PopupMenuChapterRow = nullptr;
    TChapterListModel* FModel = nullptr;
    int32_t FMenuLine = -1; // the heading the row menu was opened on
};
