#include "playlist/Playlist.h"

#include "common/Exception.h"

#include <algorithm>
#include <new>
#include <QSignalBlocker>
#include <stdexcept>

QModelIndex PlaylistModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || row >= items_.size() || column != 0 || parent.isValid())
        return {};
    return createIndex(row, 0);
}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= items_.size())
        return {};
    return items_.at(index.row());
}

Qt::ItemFlags PlaylistModel::flags(const QModelIndex& index) const {
    return QAbstractListModel::flags(index) |
           (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
}

namespace {

// Above this many separate ranges a removal resets the model instead.
constexpr std::size_t kMaxRangesRemovedOneByOne = 8;

[[noreturn]] void refuseLine() {
    throw ListFullError(QStringLiteral("Unable to insert a line"));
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

Playlist::Playlist(QObject* parent) : QObject(parent), selection_(&model_) {
    const auto invalidate = [this] { selectedRowsValid_ = false; };
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, invalidate);
    // A model reset empties the selection model without a selectionChanged.
    connect(&model_, &QAbstractItemModel::modelReset, this, invalidate);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, invalidate);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, invalidate);
    connect(&model_, &QAbstractItemModel::rowsMoved, this, invalidate);
    connect(&model_, &QAbstractItemModel::layoutChanged, this, invalidate);
}

QString Playlist::at(int row) const {
    if (row < 0 || row >= count())
        throw ListIndexError(listIndexOutOfBounds(row));
    return model_.items_.at(row);
}

void Playlist::append(const QStringList& items) {
    const qsizetype fit = std::min<qsizetype>(items.size(), std::max(0, maxCount_ - count()));
    if (fit > 0) {
        // Room is made before the view hears of new rows, so a failure changes nothing.
        allocateLines([&] { model_.items_.reserve(model_.items_.size() + fit); });
        model_.beginInsertRows({}, count(), count() + int(fit) - 1);
        model_.items_.append(fit == items.size() ? items : items.first(fit));
        model_.endInsertRows();
        announceChange();
    }
    if (fit < items.size())
        refuseLine();
}

void Playlist::insert(int row, const QStringList& items) {
    if (row < 0 || row > count())
        throw ListIndexError(listIndexOutOfBounds(row));
    const qsizetype fit = std::min<qsizetype>(items.size(), std::max(0, maxCount_ - count()));
    if (fit > 0) {
        allocateLines([&] { model_.items_.reserve(model_.items_.size() + fit); });
        // Inserted rows: the selection model moves the selection and the focus past them.
        model_.beginInsertRows({}, row, row + int(fit) - 1);
        model_.items_.insert(row, fit, QString());
        std::copy(items.cbegin(), items.cbegin() + fit, model_.items_.begin() + row);
        model_.endInsertRows();
        announceChange();
    }
    if (fit < items.size())
        refuseLine();
}

void Playlist::setItems(QStringList items) {
    const bool tooMany = items.size() > maxCount_;
    if (tooMany)
        items.resize(std::max(0, maxCount_));
    model_.beginResetModel();
    model_.items_ = std::move(items);
    model_.endResetModel();
    announceChange();
    if (tooMany)
        refuseLine();
}

void Playlist::clear() {
    model_.beginResetModel();
    model_.items_.clear();
    model_.endResetModel();
    announceChange();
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

int Playlist::selectedCount() const {
    return selectedRows().count();
}

bool Playlist::isSelected(int row) const {
    if (row < 0 || row >= count())
        throw ListIndexError(listIndexOutOfBounds(row));
    return selectedRows().contains(row);
}

void Playlist::setSelected(int row, bool selected) {
    if (row == -1) {
        if (!selected) {
            selection_.clearSelection();
        } else if (count() > 0) {
            // Clearing first keeps this linear: Qt would compare old and new ranges pairwise.
            // The clearing goes unannounced, as "all selected" covers every row anyway; views
            // spend time on every range a change names.
            if (selection_.hasSelection()) {
                const QSignalBlocker quiet(&selection_);
                selection_.clearSelection();
            }
            selection_.select(QItemSelection(model_.index(0), model_.index(count() - 1)),
                              QItemSelectionModel::Select);
        }
        return;
    }
    if (row < 0 || row >= count())
        throw ListIndexError(listIndexOutOfBounds(row));
    if (isSelected(row) != selected)
        selection_.select(model_.index(row),
                          selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int Playlist::focusRow() const {
    const QModelIndex current = selection_.currentIndex();
    return current.isValid() ? current.row() : -1;
}

void Playlist::setFocusRow(int row) {
    // model_.index() is invalid outside the list, which clears the focus.
    selection_.setCurrentIndex(model_.index(row), QItemSelectionModel::NoUpdate);
}

void Playlist::announceChange() {
    ++revision_;
    emit itemsChanged();
}

void Playlist::removeSelected() {
    // A copy: slots run during the reset may rebuild the cached ranges.
    const SelectedRows selected = selectedRows();
    const int focus = focusRow();
    const int remaining = count() - selected.count();
    const int newFocus =
        remaining == 0
            ? -1
            : std::min(focus < 0 ? 0 : focus - selected.countAbove(focus), remaining - 1);
    if (selected.count() > 0 && selected.ranges().size() <= kMaxRangesRemovedOneByOne) {
        // A few ranges go one by one, from the last: the views follow each cheaply, where a reset
        // would make them lay out every row again (0.2 ms against 4 ms for one row of 100,000).
        allocateLines([&] { model_.items_.detach(); });
        const std::vector<RowRange>& ranges = selected.ranges();
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            model_.beginRemoveRows({}, range->first, range->last);
            model_.items_.remove(range->first, range->last - range->first + 1);
            model_.endRemoveRows();
        }
        announceChange();
    } else if (selected.count() > 0) {
        // The kept items move down over the removed ones in one pass, in place: no copy while
        // the list is not shared (a saved state being written shares it; it is copied once
        // then, before the view hears of anything, so running out of memory changes nothing).
        QStringList& items = model_.items_;
        allocateLines([&] { items.detach(); });
        // One reset: removing many ranges one by one makes every view and persistent index
        // follow each step (seconds for thousands of scattered rows). The reset also empties the
        // selection and the focus.
        model_.beginResetModel();
        QString* data = items.data();
        qsizetype kept = 0;
        int next = 0;
        const auto keep = [&](qsizetype first, qsizetype end) {
            for (qsizetype i = first; i < end; ++i, ++kept)
                if (kept != i)
                    data[kept] = std::move(data[i]);
        };
        for (const RowRange& range : selected.ranges()) {
            keep(next, range.first);
            next = range.last + 1;
        }
        keep(next, items.size());
        items.resize(kept);
        model_.endResetModel();
        announceChange();
    }
    if (newFocus != focusRow())
        setFocusRow(newFocus);
}

RowMove Playlist::moveSelected(int row) {
    if (row < 0 || row > count())
        throw ListIndexError(listIndexOutOfBounds(row));
    // A copy: the reset below drops the cached ranges.
    const SelectedRows selected = selectedRows();
    RowMove move(selected, row);
    if (move.changesNothing())
        return move;
    const int newFocus = move.rowAfter(focusRow());
    QStringList staying;
    QStringList moved;
    QStringList reordered;
    allocateLines([&] {
        staying.reserve(count() - selected.count());
        moved.reserve(selected.count());
        reordered.reserve(count());
    });
    int next = 0;
    for (const RowRange& range : selected.ranges()) {
        staying.append(model_.items_.sliced(next, range.first - next));
        moved.append(model_.items_.sliced(range.first, range.last - range.first + 1));
        next = range.last + 1;
    }
    staying.append(model_.items_.sliced(next));
    reordered.append(staying.first(move.blockStart()));
    reordered.append(moved);
    reordered.append(staying.sliced(move.blockStart()));
    // One reset, as in removeSelected(): moving scattered rows one range at a time makes every
    // view follow each step. The selection and the focus are set again after it.
    model_.beginResetModel();
    model_.items_ = std::move(reordered);
    model_.endResetModel();
    selection_.select(QItemSelection(model_.index(move.blockStart()),
                                     model_.index(move.blockStart() + move.movedCount() - 1)),
                      QItemSelectionModel::Select);
    setFocusRow(newFocus);
    announceChange();
    return move;
}
