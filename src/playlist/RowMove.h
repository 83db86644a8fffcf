#pragma once

#include "playlist/SelectedRows.h"

// A move of the selected rows to stand together before one row: tells where any row of the
// list as it was has gone.
class RowMove {
public:
    // moved: the rows that were moved; before: the row of the old list they now stand before
    // (the count of the list: at its end).
    RowMove(SelectedRows moved, int before);

    // The first row of the moved block in the new list.
    int blockStart() const { return blockStart_; }
    int movedCount() const { return moved_.count(); }
    // Whether the list is the same afterwards: the rows already stood together there.
    bool changesNothing() const;
    // Where the item at the old row stands now; rows outside the list are returned as they are.
    int rowAfter(int row) const;

private:
    SelectedRows moved_;
    int before_;
    int blockStart_;
};
