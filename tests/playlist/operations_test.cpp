/*
 * Checks a playlist's basic operations: reading, appending, replacing, clearing, selecting and
 * focusing, along with the errors for bad rows and full lists. Each test builds its own list,
 * changes it through the playlist or directly through its selection model, and then compares
 * items, selection and focus. The selection is read both row by row and as a count, so the two
 * must agree. A row of -1 selects or deselects every item in setSelected, clears the focus in
 * setFocusRow, and is an error when reading an item or its flag.
 */
#include "common/Exception.h"
#include "Paths.h"
#include "playlist/Playlist.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Builds the rows from isSelected() alone, in ascending order, so it checks selectedCount()
// independently.
std::vector<int> selectedRows(const Playlist& list) {
    std::vector<int> rows;
    for (int i = 0; i < list.count(); ++i)
        if (list.isSelected(i))
            rows.push_back(i);
    return rows;
}

// The values index the array of calls in the test below, so both must keep the same order.
enum class Op { At, IsSelected, Select, Deselect };

struct OutOfBoundsCase {
    Op op;
    int count;
    int index;
    const char* message;
};

void PrintTo(const OutOfBoundsCase& c, std::ostream* os) {
    *os << "op " << static_cast<int>(c.op) << ", count " << c.count << ", index " << c.index;
}

class OutOfBounds : public testing::TestWithParam<OutOfBoundsCase> {};

TEST_P(OutOfBounds, RaisesTheListsErrorAndChangesNothing) {
    const OutOfBoundsCase& c = GetParam();
    Playlist list;
    list.append(paths(c.count));
    // Gives the failed call a selection to disturb. Lists of no or one item go without, as they
    // have no row 1.
    if (c.count > 1)
        list.setSelected(1, true);
    const std::function<void()> run[] = {
        [&] { list.at(c.index); },
        [&] { list.isSelected(c.index); },
        [&] { list.setSelected(c.index, true); },
        [&] { list.setSelected(c.index, false); },
    };
    try {
        run[static_cast<int>(c.op)]();
        // Records the failure without leaving the test, so the count and selection are still
        // checked afterwards.
        ADD_FAILURE() << "no exception";
    } catch (const ListIndexError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(list.count(), c.count);
    EXPECT_EQ(list.selectedCount(), c.count > 1 ? 1 : 0);
}

constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

// Select and Deselect use -2 as their negative row because -1 stands for every item there and
// raises nothing. At and IsSelected do refuse -1.
INSTANTIATE_TEST_SUITE_P(
    Table, OutOfBounds,
    testing::Values(OutOfBoundsCase{Op::At, 0, 0, "List index out of bounds (0)"},
                    OutOfBoundsCase{Op::At, 0, -1, "List index out of bounds (-1)"},
                    OutOfBoundsCase{Op::At, 3, -1, "List index out of bounds (-1)"},
                    OutOfBoundsCase{Op::At, 3, 3, "List index out of bounds (3)"},
                    OutOfBoundsCase{Op::At, 3, IntMin, "List index out of bounds (-2147483648)"},
                    OutOfBoundsCase{Op::IsSelected, 0, 0, "List index out of bounds (0)"},
                    OutOfBoundsCase{Op::IsSelected, 3, -1, "List index out of bounds (-1)"},
                    OutOfBoundsCase{Op::IsSelected, 3, 3, "List index out of bounds (3)"},
                    OutOfBoundsCase{Op::Select, 3, 3, "List index out of bounds (3)"},
                    OutOfBoundsCase{Op::Select, 3, -2, "List index out of bounds (-2)"},
                    OutOfBoundsCase{Op::Select, 0, 0, "List index out of bounds (0)"},
                    OutOfBoundsCase{Op::Deselect, 3, IntMax,
                                    "List index out of bounds (2147483647)"},
                    OutOfBoundsCase{Op::Deselect, 3, -2, "List index out of bounds (-2)"}));

// The first and last items are equal, one is a null string and one holds a lone surrogate, which
// is not valid UTF-16. Each must come back unchanged, at its own row.
TEST(PlaylistItems, ComeBackExactlyWhateverTheirCharacters) {
    const QString loneSurrogate = QStringLiteral("/tmp/a") + QChar(0xD800) + QStringLiteral("b");
    const QStringList items = {QStringLiteral("/home/user/a.mpg"),
                               QString(),
                               QStringLiteral("/home/user/Видео/фильм.avi"),
                               QStringLiteral("/home/user/café.mov"),
                               QStringLiteral("/home/user/\U0001F3AC.dat"),
                               loneSurrogate,
                               QString(5000, QLatin1Char('x')),
                               QStringLiteral("/home/user/a.mpg")};
    Playlist list;
    for (const QString& item : items)
        list.append({item});
    ASSERT_EQ(list.count(), items.size());
    EXPECT_EQ(list.items(), items);
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(list.at(i), items[i]) << i;
    EXPECT_EQ(list.model()->data(list.model()->index(2)).toString(), items[2]);

    // Deleting keeps the others as they were.
    list.setSelected(1, true);
    list.setSelected(5, true);
    list.removeSelected();
    QStringList expected = items;
    // The higher row goes first: removing row 1 before it would shift the lone surrogate from 5 to
    // 4.
    expected.removeAt(5);
    expected.removeAt(1);
    EXPECT_EQ(list.items(), expected);
}

TEST(PlaylistAdd, AppendsAtTheEndLeavingSelectionAndFocus) {
    Playlist list;
    list.append(paths(3));
    list.setSelected(1, true);
    list.setFocusRow(2);
    list.append({QStringLiteral("/x.avi")});
    list.append({QStringLiteral("/y.avi"), QStringLiteral("/x.avi")});
    // Appending no items is allowed and adds nothing. The repeated "/x.avi" above is kept as an
    // item of its own.
    list.append({});
    EXPECT_EQ(list.items(), paths(3) + QStringList({"/x.avi", "/y.avi", "/x.avi"}));
    EXPECT_EQ(selectedRows(list), std::vector<int>{1});
    EXPECT_EQ(list.focusRow(), 2);
}

TEST(PlaylistAdd, AFullListRefusesALineKeepingWhatFits) {
    const auto expectRefused = [](const std::function<void()>& run) {
        try {
            run();
            ADD_FAILURE() << "no exception";
        } catch (const ListFullError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unable to insert a line"));
        }
    };
    Playlist list;
    list.setMaxCount(3);
    list.append(paths(2));
    // With a limit of three and two items present, "/a" still goes in before the exception, while
    // "/b" and "/c" are dropped.
    expectRefused([&] { list.append({"/a", "/b", "/c"}); });
    EXPECT_EQ(list.items(), paths(2) + QStringList({"/a"}));
    expectRefused([&] { list.append({"/d"}); });
    EXPECT_EQ(list.count(), 3);
    // The old items are replaced, so they take no room: the first three of the five paths fit and
    // the rest are refused.
    expectRefused([&] { list.setItems(paths(5)); });
    EXPECT_EQ(list.items(), paths(3));
    // Lowering the limit below the count removes nothing. It only refuses further items, so the
    // three stay.
    list.setMaxCount(0);
    expectRefused([&] { list.append({"/e"}); });
    EXPECT_EQ(list.count(), 3);
}

TEST(PlaylistClear, RemovesItemsSelectionAndFocus) {
    Playlist list;
    list.append(paths(5));
    list.setSelected(-1, true);
    list.setFocusRow(3);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.selectedCount(), 0);
    EXPECT_EQ(list.focusRow(), -1);
    // Nothing comes back with new items.
    list.append(paths(5));
    EXPECT_EQ(list.selectedCount(), 0);
    EXPECT_EQ(list.focusRow(), -1);
    list.setItems(paths(2));
    EXPECT_EQ(list.items(), paths(2));
}

TEST(PlaylistSelection, SetsAndClearsOneFlagLeavingTheOthers) {
    Playlist list;
    list.append(paths(6));
    EXPECT_EQ(list.selectedCount(), 0);
    list.setSelected(4, true);
    list.setSelected(1, true);
    // Selecting a row twice must count it once, just as deselecting row 0 below, which was not
    // selected, must change nothing.
    list.setSelected(1, true);
    EXPECT_EQ(selectedRows(list), (std::vector<int>{1, 4}));
    EXPECT_EQ(list.selectedCount(), 2);
    list.setSelected(4, false);
    list.setSelected(0, false);
    EXPECT_EQ(selectedRows(list), std::vector<int>{1});
    EXPECT_EQ(list.selectedCount(), 1);
}

TEST(PlaylistSelection, MinusOneAppliesToEveryItem) {
    Playlist list;
    // On an empty list -1 is accepted and does nothing, where any real row would be out of bounds.
    list.setSelected(-1, true);
    list.setSelected(-1, false);
    EXPECT_EQ(list.selectedCount(), 0);

    list.append(paths(7));
    // A mixed start, so selecting everything meets rows that are already selected as well as rows
    // that are not.
    for (int row : {0, 2, 3, 6})
        list.setSelected(row, true);
    list.setSelected(-1, true);
    EXPECT_EQ(list.selectedCount(), 7);
    EXPECT_EQ(selectedRows(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    list.setSelected(3, false);
    EXPECT_EQ(list.selectedCount(), 6);
    list.setSelected(-1, false);
    EXPECT_EQ(list.selectedCount(), 0);
    EXPECT_TRUE(selectedRows(list).empty());
}

TEST(PlaylistSelection, CountsOverlappingAndToggledRangesOnce) {
    Playlist list;
    list.append(paths(12));
    QItemSelectionModel* selection = list.selectionModel();
    const auto range = [&](int first, int last) {
        return QItemSelectionRange(list.model()->index(first), list.model()->index(last));
    };
    QItemSelection overlapping;
    // The ranges hold 6, 6 and 1 rows, 13 in all, but cover only rows 0 to 8. The count must be 9,
    // so adding up the range lengths would be wrong.
    overlapping << range(0, 5) << range(3, 8) << range(4, 4);
    selection->select(overlapping, QItemSelectionModel::Select);
    EXPECT_EQ(list.selectedCount(), 9);
    EXPECT_TRUE(list.isSelected(8));
    EXPECT_FALSE(list.isSelected(9));

    // Toggling 7 to 10 clears 7 and 8 and selects 9 and 10, so the count stays at 9 while the rows
    // differ.
    selection->select(QItemSelection(list.model()->index(7), list.model()->index(10)),
                      QItemSelectionModel::Toggle);
    EXPECT_EQ(selectedRows(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 9, 10}));
    EXPECT_EQ(list.selectedCount(), 9);
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 9);
}

// The focus is the selection model's current index. Appending to an empty list leaves it unset,
// and moving it selects nothing.
TEST(PlaylistFocus, IsTheCurrentIndexAndSelectingNeverMovesIt) {
    Playlist list;
    EXPECT_EQ(list.focusRow(), -1);
    list.append(paths(5));
    EXPECT_EQ(list.focusRow(), -1);
    list.setFocusRow(3);
    EXPECT_EQ(list.focusRow(), 3);
    EXPECT_EQ(list.selectionModel()->currentIndex().row(), 3);
    EXPECT_EQ(list.selectedCount(), 0);
    list.setSelected(0, true);
    list.setSelected(-1, true);
    list.setSelected(3, false);
    list.setSelected(-1, false);
    EXPECT_EQ(list.focusRow(), 3);
    for (int outside : {-1, 5, IntMax}) {
        // Puts the focus on a valid row first, so the -1 expected below must come from this
        // round's call and not from the round before. Unlike the other calls, setFocusRow raises
        // no error for a row outside the list, and 5 is the first one past the end.
        list.setFocusRow(1);
        list.setFocusRow(outside);
        EXPECT_EQ(list.focusRow(), -1) << outside;
    }
}

} // namespace
