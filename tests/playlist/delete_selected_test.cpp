#include "Paths.h"
#include "playlist/Playlist.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// The deletion as the command describes it, on plain items and flags taken from the selection
// model itself: repeat one more time than the number of selected items: scan from the top and
// delete the first selected item found.
QStringList deleteNaively(Playlist& list) {
    std::vector<std::pair<QString, bool>> items;
    for (int i = 0; i < list.count(); ++i)
        items.emplace_back(list.at(i), list.selectionModel()->isRowSelected(i));
    int selected = 0;
    for (const auto& item : items)
        selected += item.second;
    for (int round = 0; round <= selected; ++round) {
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (it->second) {
                items.erase(it);
                break;
            }
        }
    }
    QStringList result;
    for (const auto& item : items)
        result.append(item.first);
    return result;
}

void expectNothingSelected(const Playlist& list) {
    EXPECT_EQ(list.selectedCount(), 0);
    for (int i = 0; i < list.count(); ++i)
        EXPECT_FALSE(list.isSelected(i)) << i;
}

struct DeleteCase {
    const char* name;
    int count;
    std::vector<int> selected;
    int focus;
    int expectedFocus;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.name;
}

class DeleteSelected : public testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteSelected, MatchesTheNaiveDeletionAndPlacesTheFocus) {
    const DeleteCase& c = GetParam();
    Playlist list;
    list.append(paths(c.count));
    for (int row : c.selected)
        list.setSelected(row, true);
    list.setFocusRow(c.focus);
    const QString focusText = c.focus >= 0 ? list.at(c.focus) : QString();
    const bool focusSurvives = c.focus >= 0 && std::find(c.selected.begin(), c.selected.end(),
                                                         c.focus) == c.selected.end();
    const QStringList expected = deleteNaively(list);

    list.removeSelected();

    EXPECT_EQ(list.items(), expected);
    EXPECT_EQ(list.focusRow(), c.expectedFocus);
    if (focusSurvives) {
        EXPECT_EQ(list.at(list.focusRow()), focusText);
    }
    expectNothingSelected(list);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeleteSelected,
    testing::Values(
        DeleteCase{"EmptyList", 0, {}, -1, -1},
        DeleteCase{"NothingSelectedKeepsFocus", 5, {}, 2, 2},
        DeleteCase{"NothingSelectedNoFocusTakesFirst", 3, {}, -1, 0},
        DeleteCase{"Everything", 4, {0, 1, 2, 3}, 2, -1}, DeleteCase{"TheOnlyItem", 1, {0}, 0, -1},
        DeleteCase{"FocusSurvivesBelowDeletions", 6, {0, 2}, 4, 2},
        DeleteCase{"FocusSurvivesAboveDeletions", 6, {3, 5}, 1, 1},
        DeleteCase{"FocusDeletedNextTakesItsPlace", 5, {1, 2}, 1, 1},
        DeleteCase{"FocusDeletedScattered", 5, {0, 2, 4}, 2, 1},
        DeleteCase{"FocusDeletedNothingAfterTakesLast", 5, {3, 4}, 4, 2},
        DeleteCase{"FocusDeletedAtTheTop", 4, {0}, 0, 0},
        DeleteCase{"NoFocusTakesFirst", 3, {0}, -1, 0},
        DeleteCase{"FocusOnLastSurvives", 5, {0, 1}, 4, 2},
        // More separate ranges than are removed one by one: the list is reset.
        DeleteCase{"ManyRangesFocusSurvives", 30, {0, 3, 6, 9, 12, 15, 18, 21, 24, 27}, 13, 8},
        DeleteCase{"ManyRangesFocusDeleted", 30, {0, 3, 6, 9, 12, 15, 18, 21, 24, 27}, 12, 8}),
    [](const testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// The items of a list of the count: repeated and empty texts, so that only their places tell
// them apart.
QStringList itemsFor(int count) {
    const QStringList texts = {"/a.mpg", "/b.mpg", "/Видео/в.avi", "/a.mpg", QString()};
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(texts[i % texts.size()] + QString::number(i % 3 == 2 ? 0 : 1));
    return items;
}

// The ways views build one selection out of ranges, each leaving the selection model other
// ranges: every run of neighbours selected; the whole span selected, then every gap in it
// deselected; the whole list toggled, then every run left out toggled back.
enum class Building { Runs, SpanLessGaps, ToggledBack };
const Building kBuildings[] = {Building::Runs, Building::SpanLessGaps, Building::ToggledBack};

// The maximal runs of rows whose flag is the one asked for.
std::vector<std::pair<int, int>> runsOf(const std::vector<bool>& rows, bool flag) {
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < int(rows.size()); ++i) {
        if (rows[std::size_t(i)] != flag)
            continue;
        if (!runs.empty() && runs.back().second == i - 1)
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    return runs;
}

void select(Playlist& list, const std::vector<bool>& rows, Building building) {
    QItemSelectionModel* selection = list.selectionModel();
    const auto apply = [&](int first, int last, QItemSelectionModel::SelectionFlag flag) {
        selection->select(QItemSelection(list.model()->index(first), list.model()->index(last)),
                          flag);
    };
    const std::vector<std::pair<int, int>> selected = runsOf(rows, true);
    if (selected.empty())
        return;
    switch (building) {
    case Building::Runs:
        for (const auto& [first, last] : selected)
            apply(first, last, QItemSelectionModel::Select);
        break;
    case Building::SpanLessGaps:
        apply(selected.front().first, selected.back().second, QItemSelectionModel::Select);
        for (const auto& [first, last] : runsOf(rows, false))
            if (first > selected.front().first && last < selected.back().second)
                apply(first, last, QItemSelectionModel::Deselect);
        break;
    case Building::ToggledBack:
        apply(0, int(rows.size()) - 1, QItemSelectionModel::Toggle);
        for (const auto& [first, last] : runsOf(rows, false))
            apply(first, last, QItemSelectionModel::Toggle);
        break;
    }
}

// Deletes the rows selected the given way from the list of the count, with the focus on the
// row (-1: none), and checks it against the naive deletion.
void checkDeletion(int count, const std::vector<bool>& rows, Building building, int focus) {
    std::string what = "count " + std::to_string(count) + ", selected";
    for (int i = 0; i < count; ++i)
        what += rows[std::size_t(i)] ? " " + std::to_string(i) : "";
    what += ", built " + std::to_string(int(building)) + ", focus " + std::to_string(focus);
    Playlist list;
    list.setItems(itemsFor(count));
    select(list, rows, building);
    list.setFocusRow(focus);

    int selectedAbove = 0;
    int selectedCount = 0;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(list.selectionModel()->isRowSelected(i), rows[std::size_t(i)]) << what;
        ASSERT_EQ(list.isSelected(i), rows[std::size_t(i)]) << what << ": row " << i;
        selectedCount += rows[std::size_t(i)];
        selectedAbove += rows[std::size_t(i)] && i < focus;
    }
    ASSERT_EQ(list.selectedCount(), selectedCount) << what;
    const QStringList expected = deleteNaively(list);
    const int remaining = count - selectedCount;
    const int expectedFocus =
        remaining == 0 ? -1 : std::min(std::max(focus, 0) - selectedAbove, remaining - 1);

    list.removeSelected();

    ASSERT_EQ(list.items(), expected) << what;
    ASSERT_EQ(list.focusRow(), expectedFocus) << what;
    expectNothingSelected(list);
}

// Every selection of a short list, built every way, with the focus on every row and on none.
TEST(DeleteSelectedEverySelection, MatchesTheNaiveDeletion) {
    for (int count = 0; count <= 7; ++count)
        for (unsigned mask = 0; mask < 1u << count; ++mask) {
            std::vector<bool> rows;
            for (int i = 0; i < count; ++i)
                rows.push_back((mask >> i) & 1u);
            for (Building building : kBuildings)
                for (int focus = -1; focus < count; ++focus)
                    ASSERT_NO_FATAL_FAILURE(checkDeletion(count, rows, building, focus));
        }
}

// Longer lists whose selections have more separate runs than are removed one by one, and runs
// longer than one row: every period-th row and its neighbours up to the length, from every
// offset, with the focus on none, the ends, the middle and the first selected and unselected
// rows.
TEST(DeleteSelectedManyRuns, MatchesTheNaiveDeletion) {
    const std::pair<int, int> patterns[] = {{2, 1}, {3, 1}, {3, 2}, {4, 1}, {4, 3}, {5, 2}};
    for (int count : {17, 30, 40})
        for (const auto& [period, length] : patterns)
            for (int offset = 0; offset < period; ++offset) {
                std::vector<bool> rows;
                for (int i = 0; i < count; ++i)
                    rows.push_back((i + offset) % period < length);
                const int firstSelected =
                    int(std::find(rows.begin(), rows.end(), true) - rows.begin());
                const int firstUnselected =
                    int(std::find(rows.begin(), rows.end(), false) - rows.begin());
                for (Building building : kBuildings)
                    for (int focus : {-1, 0, count / 2, count - 1, firstSelected, firstUnselected})
                        ASSERT_NO_FATAL_FAILURE(checkDeletion(count, rows, building, focus));
            }
}

TEST(DeleteSelectedLarge, RemovesScatteredItemsFromALongList) {
    Playlist list;
    list.setItems(paths(5000));
    // Every third row and every eleventh besides: gaps of every width from none to two.
    QItemSelection scattered;
    for (int i = 0; i < 5000; ++i)
        if (i % 3 == 0 || i % 11 == 5)
            scattered.select(list.model()->index(i), list.model()->index(i));
    list.selectionModel()->select(scattered, QItemSelectionModel::Select);
    list.setFocusRow(4999);
    const QStringList expected = deleteNaively(list);
    list.removeSelected();
    EXPECT_EQ(list.items(), expected);
    EXPECT_EQ(list.focusRow(), list.count() - 1);
}

} // namespace
