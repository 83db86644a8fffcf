/*
 * Keeps a list of numbers parallel to the playlist's rows by following its model's signals.
 * Inserts, removals and moves edit the same rows in ids_. A reset takes two steps: prepareReset
 * saves the unselected rows while the old list can still be read, and finishReset compares them
 * with the new list to choose between the saved numbers and fresh ones.
 */
#include "desktop/TrackIds.h"

#include "playlist/Playlist.h"

#include <algorithm>
#include <QItemSelectionModel>

TrackIds::TrackIds(Playlist& playlist, QObject* parent) : QObject(parent), playlist_(playlist) {
    // Rows already present get their numbers before any signal is handled, so later row indexes
    // fit ids_.
    ids_ = freshIds(playlist.count());
    const QAbstractItemModel* model = playlist.model();
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { insertRows(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeRows(first, last); });
    connect(model, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int row) {
                moveRows(first, last, row);
            });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TrackIds::prepareReset);
    connect(model, &QAbstractItemModel::modelReset, this, &TrackIds::finishReset);
}

quint64 TrackIds::at(int row) const {
    return row >= 0 && row < ids_.size() ? ids_.at(row) : 0;
}

QList<quint64> TrackIds::freshIds(qsizetype count) {
    QList<quint64> ids;
    ids.reserve(count);
    // Counting up before use makes 1 the first number, which leaves 0 free for at() to mean no
    // row.
    for (qsizetype i = 0; i < count; ++i)
        ids.append(++last_);
    return ids;
}

void TrackIds::insertRows(int first, int last) {
    const QList<quint64> added = freshIds(last - first + 1);
    // Opens a gap of zeros, then fills it: inserting two rows at 1 turns 1 2 into 1 0 0 2, then 1
    // 3 4 2.
    ids_.insert(first, added.size(), 0);
    std::copy(added.cbegin(), added.cend(), ids_.begin() + first);
}

void TrackIds::removeRows(int first, int last) {
    ids_.remove(first, last - first + 1);
}

void TrackIds::moveRows(int first, int last, int destination) {
    // Moving rows 1 to 2 of 1 2 3 4 5 to destination 5 leaves 1 4 5, so the block goes in at 5 - 2
    // = 3, giving 1 4 5 2 3.
    const QList<quint64> block = ids_.mid(first, last - first + 1);
    ids_.remove(first, block.size());
    // The destination names a row before the move.
    const qsizetype at = destination > last ? destination - block.size() : destination;
    ids_.insert(at, block.size(), 0);
    std::copy(block.cbegin(), block.cend(), ids_.begin() + at);
}

void TrackIds::prepareReset() {
    unselectedItems_.clear();
    unselectedIds_.clear();
    // With the sizes apart, items and numbers cannot be paired; the saved lists then stay empty.
    const QStringList& items = playlist_.items();
    if (items.size() != ids_.size())
        return;
    QList<QItemSelectionRange> ranges = playlist_.selectionModel()->selection();
    std::sort(ranges.begin(), ranges.end(),
              [](const QItemSelectionRange& a, const QItemSelectionRange& b) {
                  return a.top() < b.top();
              });
    // The rows from `next` up to each selected range stay; ranges may overlap.
    qsizetype next = 0;
    const auto keepUpTo = [&](qsizetype end) {
        unselectedItems_.append(items.sliced(next, end - next));
        unselectedIds_.append(ids_.sliced(next, end - next));
    };
    for (const QItemSelectionRange& range : ranges) {
        // Clamping keeps next within the list, so the slices stay valid. With six rows and 1 to 2
        // and 4 selected, rows 0, 3 and 5 are kept.
        const qsizetype bottom = std::min<qsizetype>(range.bottom(), items.size() - 1);
        if (bottom < next || range.top() > bottom)
            continue;
        // A range that overlaps or touches the one before has no rows to keep ahead of it and only
        // moves next on.
        if (range.top() > next)
            keepUpTo(range.top());
        next = bottom + 1;
    }
    keepUpTo(items.size());
}

void TrackIds::finishReset() {
    // Anything but the unselected rows is a new list: new entries.
    if (playlist_.items() == unselectedItems_)
        ids_ = unselectedIds_;
    else
        ids_ = freshIds(playlist_.count());
    unselectedItems_.clear();
    unselectedIds_.clear();
}
