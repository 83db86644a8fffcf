#include "playlist/Playlist.h"
#include "common/Exception.h"

#include <QSignalBlocker>

#include <algorithm>
#include <new>
#include <stdexcept>

QModelIndex PlaylistModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || row >= items_.size() || column != 0 || parent.isValid())
        return {};
    return createIndex(row, 0);
}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= items_.size())
        return {};
    return items_.at(index.row());
}

Playlist::Playlist(QObject* parent) : QObject(parent), selection_(&model_) {
    const auto invalidate = [this] { selectedRowsValid_ = false; };
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, invalidate);
    // A model reset empties the selection model without a selectionChanged.
    connect(&model_, &QAbstractItemModel::modelReset, this, invalidate);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, invalidate);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, invalidate);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, invalidate);
}

QString Playlist::Strings(int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError(listIndexOutOfBounds(index));
    return model_.items_.at(index);
}

void Playlist::Add(const QString& item) {
    append({item});
}

void Playlist::AddStrings(const QStringList& items) {
    append(items);
}

namespace {

[[noreturn]] void refuseLine() {
    throw EOutOfResources(QStringLiteral("Unable to insert a line"));
}

// Runs an allocation, turning running out of memory into the list's own failure.
template <class Allocate> void allocateLines(Allocate allocate) {
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        refuseLine();
    } catch (const std::length_error&) {
        refuseLine();
    }
}

} // namespace

void Playlist::append(const QStringList& items) {
    const qsizetype fit = std::min<qsizetype>(items.size(), std::max(0, maxCount_ - Count()));
    if (fit > 0) {
        const std::span<const QString> added(items.constData(), static_cast<std::size_t>(fit));
        // Room is made before the view hears of new rows, so a failure changes nothing.
        allocateLines([&] { model_.items_.reserveFor(added); });
        model_.beginInsertRows({}, Count(), Count() + static_cast<int>(fit) - 1);
        model_.items_.append(added);
        model_.endInsertRows();
    }
    if (fit < items.size())
        refuseLine();
}

TextSource Playlist::itemTexts() const {
    // One pointer captured, so the function holds no heap block of its own.
    const PackedStrings* items = &model_.items_;
    return {items->size(),
            [items](qsizetype i, QString& scratch) { return items->text(i, scratch); }};
}

void Playlist::setItems(const TextSource& items) {
    const qsizetype fit = std::min<qsizetype>(items.count, std::max(0, maxCount_));
    PackedStrings fresh;
    allocateLines([&] { fresh = PackedStrings(items, fit); });
    model_.beginResetModel();
    std::swap(model_.items_, fresh);
    model_.endResetModel();
    if (fit < items.count)
        refuseLine();
}

void Playlist::Delete(int index) {
    if (index < 0 || index >= Count())
        return;
    model_.beginRemoveRows({}, index, index);
    model_.items_.removeAt(index);
    model_.endRemoveRows();
}

void Playlist::Clear() {
    model_.beginResetModel();
    model_.items_.clear();
    model_.endResetModel();
}

const SelectedRows& Playlist::selectedRows() const {
    if (!selectedRowsValid_) {
        std::vector<RowRange> ranges;
        for (const QItemSelectionRange& range : selection_.selection())
            ranges.push_back({range.top(), range.bottom()});
        selectedRows_ = SelectedRows(std::move(ranges));
        selectedRowsValid_ = true;
    }
    return selectedRows_;
}

int Playlist::SelCount() const {
    return selectedRows().count();
}

bool Playlist::Selected(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(listIndexOutOfBounds(index));
    return selectedRows().contains(index);
}

void Playlist::setSelected(int index, bool selected) {
    if (index == -1) {
        if (!selected) {
            selection_.clearSelection();
        } else if (Count() > 0) {
            // Clearing first keeps this linear: Qt would compare old and new ranges pairwise.
            // The clearing goes unannounced, as "all selected" covers every row anyway; views
            // spend time on every range a change names.
            if (selection_.hasSelection()) {
                const QSignalBlocker quiet(&selection_);
                selection_.clearSelection();
            }
            selection_.select(QItemSelection(model_.index(0), model_.index(Count() - 1)),
                              QItemSelectionModel::Select);
        }
        return;
    }
    if (index < 0 || index >= Count())
        throw EListError(listIndexOutOfBounds(index));
    if (Selected(index) != selected)
        selection_.select(model_.index(index),
                          selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int Playlist::ItemIndex() const {
    const QModelIndex current = selection_.currentIndex();
    return current.isValid() ? current.row() : -1;
}

void Playlist::setItemIndex(int index) {
    // model_.index() is invalid outside the list, which clears the focus.
    selection_.setCurrentIndex(model_.index(index), QItemSelectionModel::NoUpdate);
}

void Playlist::DeleteSelected() {
    // A copy: slots run during the reset may rebuild the cached ranges.
    const SelectedRows selected = selectedRows();
    const int focus = ItemIndex();
    const int remaining = Count() - selected.count();
    const int newFocus =
        remaining == 0
            ? -1
            : std::min(focus < 0 ? 0 : focus - selected.countAbove(focus), remaining - 1);
    if (selected.count() > 0) {
        // One reset: removing rows one by one makes every view and persistent index follow each
        // step. The reset also empties the selection and the focus.
        model_.beginResetModel();
        model_.items_.removeRanges(selected.ranges());
        model_.endResetModel();
    }
    if (newFocus != ItemIndex())
        setItemIndex(newFocus);
}
