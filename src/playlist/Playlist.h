#pragma once

#include "playlist/RowMove.h"
#include "playlist/SelectedRows.h"

#include <limits>
#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QStringList>

// The items of the list: full file paths in list order. Duplicates are allowed; the list is
// never sorted.
class PlaylistModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // Without the base's virtual bounds checks: a view's layout asks for every row.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Items can be dragged, so a view can move them.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    friend class Playlist;
    QStringList items_;
};

// The list's data: the items, one selection flag per item and the focus row, with the
// operations and failures the commands rely on. The selection and the focus live in the
// selection model, which a view shares; the focus row is its current index. Selecting never
// moves the focus.
class Playlist : public QObject {
    Q_OBJECT
public:
    explicit Playlist(QObject* parent = nullptr);

    PlaylistModel* model() { return &model_; }
    QItemSelectionModel* selectionModel() { return &selection_; }

    int count() const { return int(model_.items_.size()); }
    // Shared, not copied: holding it keeps this state of the list.
    const QStringList& items() const { return model_.items_; }
    // Raises ListIndexError "List index out of bounds (%d)" outside 0 .. count() - 1.
    QString at(int row) const;
    // Appends in order; when the list fills up on the way, the items that fit stay and
    // ListFullError "Unable to insert a line" is raised.
    void append(const QStringList& items);
    // Inserts before the row (count(): at the end), in order, filling up as append() does. The
    // selection and the focus stay on their items. A row outside 0 .. count() raises
    // ListIndexError.
    void insert(int row, const QStringList& items);
    // Replaces every item; the selection and the focus go. Items beyond maxCount() are refused
    // as by append().
    void setItems(QStringList items);
    // Removes all items, the selection and the focus.
    void clear();

    // Counts the changes of the items: equal revisions, equal items.
    quint64 revision() const { return revision_; }

    // The most items the list takes.
    int maxCount() const { return maxCount_; }
    void setMaxCount(int maxCount) { maxCount_ = maxCount; }

    int selectedCount() const;
    // Raises ListIndexError outside the list.
    bool isSelected(int row) const;
    // Row -1 applies to every item; any other row outside the list raises ListIndexError.
    void setSelected(int row, bool selected);

    // The focus row, -1 when there is none.
    int focusRow() const;
    // A row outside the list leaves no focus.
    void setFocusRow(int row);

    // Removes every selected item in one pass; afterwards nothing is selected. The focus stays on
    // its item, or moves to the item that took its place, or to the last item; with no focus
    // before, to the first item. No focus when the list becomes empty.
    void removeSelected();
    // Moves the selected items, in their order, to stand together before the row (count(): at
    // the end), a row of the list as it is now. They stay selected and the focus stays on its
    // item. A row outside 0 .. count() raises ListIndexError. The returned move tells where
    // every other row went.
    RowMove moveSelected(int row);

signals:
    // The items changed: added, removed, replaced or cleared.
    void itemsChanged();

private:
    const SelectedRows& selectedRows() const;
    void announceChange();

    PlaylistModel model_;
    QItemSelectionModel selection_;
    int maxCount_ = std::numeric_limits<int>::max();
    quint64 revision_ = 0;
    // Normalised from the selection model on demand; dropped whenever it or the rows change.
    mutable SelectedRows selectedRows_;
    mutable bool selectedRowsValid_ = false;
};
