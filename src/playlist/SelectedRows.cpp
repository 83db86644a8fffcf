/*
 * Reduces selected ranges to sorted ones with gaps between them, plus a running total, so that
 * both lookups need one binary search through after().
 */
#include "playlist/SelectedRows.h"

#include <algorithm>

SelectedRows::SelectedRows(std::vector<RowRange> ranges) {
    // Selection models mostly hand their ranges over in order already.
    const auto byFirst = [](const RowRange& a, const RowRange& b) { return a.first < b.first; };
    if (!std::is_sorted(ranges.begin(), ranges.end(), byFirst))
        std::sort(ranges.begin(), ranges.end(), byFirst);
    for (const RowRange& range : ranges) {
        if (range.last < range.first)
            continue;
        // The + 1 also joins ranges that only touch: 0-2 and 3-3 become 0-3.
        // RowMove::changesNothing() relies on it, taking a single range for a solid block.
        if (!ranges_.empty() && range.first <= ranges_.back().last + 1) {
            ranges_.back().last = std::max(ranges_.back().last, range.last);
        } else {
            ranges_.push_back(range);
        }
    }
    above_.reserve(ranges_.size());
    for (const RowRange& range : ranges_) {
        above_.push_back(count_);
        count_ += range.last - range.first + 1;
    }
}

std::vector<RowRange>::const_iterator SelectedRows::after(int row) const {
    return std::upper_bound(ranges_.begin(), ranges_.end(), row,
                            [](int r, const RowRange& range) { return r < range.first; });
}

bool SelectedRows::contains(int row) const {
    const auto it = after(row);
    return it != ranges_.begin() && std::prev(it)->last >= row;
}

int SelectedRows::countAbove(int row) const {
    const auto it = after(row);
    if (it == ranges_.begin())
        return 0;
    const auto k = std::prev(it) - ranges_.begin();
    const RowRange& range = ranges_[k];
    // row - 1 leaves row itself out. With 0-3 and 5-7, row 6 gives 4 + min(7, 5) - 5 + 1 = 5, and
    // row 5 gives 4.
    return above_[k] + std::min(range.last, row - 1) - range.first + 1;
}
