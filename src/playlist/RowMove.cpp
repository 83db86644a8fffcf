#include "playlist/RowMove.h"

RowMove::RowMove(SelectedRows moved, int before)
    : moved_(std::move(moved)), before_(before), blockStart_(before - moved_.countAbove(before)) {}

bool RowMove::changesNothing() const {
    const auto& ranges = moved_.ranges();
    return ranges.empty() || (ranges.size() == 1 && ranges.front().first == blockStart_);
}

int RowMove::rowAfter(int row) const {
    if (row < 0)
        return row;
    const int movedAbove = moved_.countAbove(row);
    if (moved_.contains(row))
        return blockStart_ + movedAbove;
    // The rows that stay keep their order; those at or after the drop place come after the block.
    const int stayingRank = row - movedAbove;
    return row < before_ ? stayingRank : stayingRank + moved_.count();
}
