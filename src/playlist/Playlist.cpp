#include "playlist/Playlist.h"
#include "common/Exception.h"

int PlaylistModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : items_.size();
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= items_.size())
        return {};
    return items_.at(index.row());
}

Playlist::Playlist(QObject* parent) : QObject(parent), selection_(&model_) {}

QString Playlist::Strings(int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError(listIndexOutOfBounds(index));
    return model_.items_.at(index);
}

void Playlist::Add(const QString& item) { AddStrings({item}); }

void Playlist::AddStrings(const QStringList& items) {
    if (items.isEmpty())
        return;
    model_.beginInsertRows({}, Count(), Count() + items.size() - 1);
    model_.items_ += items;
    model_.endInsertRows();
}

void Playlist::setItems(const QStringList& items) {
    model_.beginResetModel();
    model_.items_ = items;
    model_.endResetModel();
}

void Playlist::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    model_.beginRemoveRows({}, index, index);
    model_.items_.removeAt(index);
    model_.endRemoveRows();
}

void Playlist::Clear() { setItems({}); }

int Playlist::SelCount() const { return selection_.selectedRows().size(); }

bool Playlist::Selected(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(listIndexOutOfBounds(index));
    return selection_.isRowSelected(index);
}

void Playlist::setSelected(int index, bool selected) {
    const auto flag = selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    if (index == -1) {
        if (Count() > 0)
            selection_.select(QItemSelection(model_.index(0), model_.index(Count() - 1)), flag);
        return;
    }
    if (index < 0 || index >= Count())
        throw EListError(listIndexOutOfBounds(index));
    selection_.select(model_.index(index), flag);
}

int Playlist::ItemIndex() const {
    const QModelIndex current = selection_.currentIndex();
    return current.isValid() ? current.row() : -1;
}

void Playlist::setItemIndex(int index) {
    selection_.setCurrentIndex(model_.index(index), QItemSelectionModel::NoUpdate);
}

void Playlist::DeleteSelected() {
    for (int i = Count() - 1; i >= 0; --i)
        if (selection_.isRowSelected(i))
            Delete(i);
}
