/*
 * Checks what replacing a playlist's whole content does when the new items may exceed its limit.
 * Each table row starts from a list with two old items, a selection and a focus row, and then
 * replaces the items. Refusal, remaining items, selection and focus must follow from the two
 * counts alone.
 */
#include "common/Exception.h"
#include "Paths.h"
#include "playlist/Playlist.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct RefusalCase {
    int count;
    int maxCount;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.count << " items, at most " << c.maxCount;
}

class SetItems : public testing::TestWithParam<RefusalCase> {};

// A list replaced by more items than it takes keeps those that fit, with no selection or focus.
TEST_P(SetItems, RefusesWhatDoesNotFit) {
    const RefusalCase& c = GetParam();
    const QStringList all = paths(c.count);
    const auto fill = [&](Playlist& list, const QStringList& items) -> bool {
        list.append({QStringLiteral("/old.mpg"), QStringLiteral("/older.mpg")});
        list.setSelected(1, true);
        list.setFocusRow(1);
        // Set after append(), so the old items go in before the case's limit applies.
        list.setMaxCount(c.maxCount);
        try {
            list.setItems(items);
            return false;
        } catch (const ListFullError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unable to insert a line"));
            return true;
        }
    };
    Playlist list;
    const bool refused = fill(list, all);
    EXPECT_EQ(refused, c.count > c.maxCount);
    // Five items with a limit of 2 leave the first two; the clamp turns a limit of -1 into none
    // and 10 into all five.
    EXPECT_EQ(list.items(), all.first(std::clamp(c.maxCount, 0, c.count)));
    EXPECT_EQ(list.selectedCount(), 0);
    EXPECT_EQ(list.focusRow(), -1);
}

INSTANTIATE_TEST_SUITE_P(Table, SetItems,
                         testing::Values(RefusalCase{5, 10}, RefusalCase{5, 5}, RefusalCase{5, 2},
                                         RefusalCase{5, 0}, RefusalCase{0, 3}, RefusalCase{3, -1}));

} // namespace
