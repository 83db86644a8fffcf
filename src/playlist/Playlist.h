#pragma once

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QStringList>

// The items of the list: full file paths in list order. (Placeholder.)
class PlaylistModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QStringList& Items() const { return items_; }

private:
    friend class Playlist;
    QStringList items_;
};

// The list box's data: items, the per-item selection flags and the focus item, with the
// operations and failures the commands rely on. (Placeholder.)
class Playlist : public QObject {
    Q_OBJECT
public:
    explicit Playlist(QObject* parent = nullptr);

    PlaylistModel* model() { return &model_; }
    QItemSelectionModel* selectionModel() { return &selection_; }

    int Count() const { return model_.items_.size(); }
    const QStringList& Items() const { return model_.items_; }
    // Raises EStringListError "List index out of bounds (%d)" outside 0 .. Count() - 1.
    QString Strings(int index) const;
    // Raises EOutOfResources "Unable to insert a line" when the list is full.
    void Add(const QString& item);
    void AddStrings(const QStringList& items);
    // Replaces every item; selection and focus go.
    void setItems(const QStringList& items);
    // An index outside the list is ignored.
    void Delete(int index);
    // Removes all items, the selection and the focus.
    void Clear();

    int SelCount() const;
    // Raises EListError "List index out of bounds (%d)" outside the list.
    bool Selected(int index) const;
    // -1 applies to every item; any other index outside the list raises EListError.
    void setSelected(int index, bool selected);

    // The focus item, -1 when there is none.
    int ItemIndex() const;
    void setItemIndex(int index);

    // Deletes every selected item in one pass. The focus stays on its item, or moves to the
    // item that took its place, or to the last item.
    void DeleteSelected();

private:
    PlaylistModel model_;
    QItemSelectionModel selection_;
};
