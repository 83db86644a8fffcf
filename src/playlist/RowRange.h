#pragma once

// Rows first .. last, both included.
struct RowRange {
    int first;
    int last;
};
