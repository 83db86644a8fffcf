#pragma once

#include "common/TextSource.h"
#include "playlist/PackedStrings.h"
#include "playlist/SelectedRows.h"

#include <limits>
#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QStringList>

// The items of the list: full file paths in list order, packed so that a long list stays small.
class PlaylistModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // Without the base's virtual bounds checks: a view's layout asks for every row.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    friend class Playlist;
    PackedStrings items_;
};

// The list box's data: items, the per-item selection flags and the focus item, with the
// operations and failures the commands rely on. The selection and the focus live in the
// selection model, which a view shares; the focus item is its current index.
class Playlist : public QObject {
    Q_OBJECT
public:
    explicit Playlist(QObject* parent = nullptr);

    PlaylistModel* model() { return &model_; }
    QItemSelectionModel* selectionModel() { return &selection_; }

    int Count() const { return static_cast<int>(model_.items_.size()); }
    // A copy of every item, built on each call.
    QStringList Items() const { return itemTexts().toStringList(); }
    // The items one at a time, without a string object each: text(i, scratch) allocates only
    // while scratch grows. Valid while the list is neither changed nor destroyed.
    TextSource itemTexts() const;
    // Raises EStringListError "List index out of bounds (%d)" outside 0 .. Count() - 1.
    QString Strings(int index) const;
    // Raises EOutOfResources "Unable to insert a line" when the list is full.
    void Add(const QString& item);
    // Appends in order; when the list fills up on the way, the items that fit stay and
    // EOutOfResources is raised.
    void AddStrings(const QStringList& items);
    // Replaces every item; selection and focus go. Items beyond MaxCount() are refused as by
    // AddStrings(). Each text is read twice: once to size the list, once to copy it.
    void setItems(const TextSource& items);
    void setItems(const QStringList& items) { setItems(TextSource::of(items)); }
    // An index outside the list is ignored.
    void Delete(int index);
    // Removes all items, the selection and the focus.
    void Clear();

    // The most items the list takes; lowered only to try a full list.
    int MaxCount() const { return maxCount_; }
    void setMaxCount(int maxCount) { maxCount_ = maxCount; }

    int SelCount() const;
    // Raises EListError "List index out of bounds (%d)" outside the list.
    bool Selected(int index) const;
    // -1 applies to every item; any other index outside the list raises EListError.
    void setSelected(int index, bool selected);

    // The focus item, -1 when there is none. Selecting never moves it.
    int ItemIndex() const;
    // An index outside the list leaves no focus item.
    void setItemIndex(int index);

    // Deletes every selected item in one pass; afterwards nothing is selected. The focus stays
    // on its item, or moves to the item that took its place, or to the last item; with no focus
    // before, the first item. No focus when the list becomes empty.
    void DeleteSelected();

private:
    const SelectedRows& selectedRows() const;
    // Appends the leading items that fit, then raises EOutOfResources if any did not.
    void append(const QStringList& items);

    PlaylistModel model_;
    QItemSelectionModel selection_;
    int maxCount_ = std::numeric_limits<int>::max();
    // Normalised from the selection model on demand; dropped whenever it or the rows change.
    mutable SelectedRows selectedRows_;
    mutable bool selectedRowsValid_ = false;
};
