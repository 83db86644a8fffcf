#pragma once

#include "playlist/RowRange.h"

#include <vector>

// The selected rows as sorted, disjoint ranges. A selection model keeps ranges in any order and
// may let them overlap; normalised once, a lookup is a binary search and the count a sum.
class SelectedRows {
public:
    SelectedRows() = default;
    // ranges: any order, may overlap.
    explicit SelectedRows(std::vector<RowRange> ranges);

    int count() const { return count_; }
    bool contains(int row) const;
    // The number of selected rows above row (with a smaller index).
    int countAbove(int row) const;
    const std::vector<RowRange>& ranges() const { return ranges_; }

private:
    // The first range whose first row lies beyond row.
    std::vector<RowRange>::const_iterator after(int row) const;

    std::vector<RowRange> ranges_;
    std::vector<int> above_; // selected rows above each range
    int count_ = 0;
};
