#include "playlist/Playlist.h"

#include <gtest/gtest.h>
#include <random>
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

QStringList paths(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("/srv/media/film%1.avi").arg(i));
    return list;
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

// Random lists with selections built the way views build them: overlapping selects,
// deselects and toggles of ranges.
TEST(DeleteSelectedRandom, MatchesTheNaiveDeletion) {
    std::mt19937 random(20240611);
    const QStringList texts = {"/a.mpg", "/b.mpg", "/Видео/в.avi", "/c.mov", QString()};
    for (int round = 0; round < 400; ++round) {
        const int count = std::uniform_int_distribution(0, 40)(random);
        QStringList items;
        for (int i = 0; i < count; ++i)
            items.append(texts[random() % texts.size()] + QString::number(random() % 4));
        Playlist list;
        list.setItems(items);
        QItemSelectionModel* selection = list.selectionModel();
        const int operations = count == 0 ? 0 : std::uniform_int_distribution(0, 8)(random);
        for (int op = 0; op < operations; ++op) {
            const int first = std::uniform_int_distribution(0, count - 1)(random);
            const int last =
                std::uniform_int_distribution(first, std::min(count - 1, first + 9))(random);
            const QItemSelectionModel::SelectionFlag flags[] = {QItemSelectionModel::Select,
                                                                QItemSelectionModel::Deselect,
                                                                QItemSelectionModel::Toggle};
            selection->select(QItemSelection(list.model()->index(first), list.model()->index(last)),
                              flags[random() % 3]);
        }
        const int focus = std::uniform_int_distribution(-1, count - 1)(random);
        list.setFocusRow(focus);

        int selectedAbove = 0;
        int selectedCount = 0;
        for (int i = 0; i < count; ++i) {
            const bool selected = selection->isRowSelected(i);
            EXPECT_EQ(list.isSelected(i), selected) << "round " << round << " row " << i;
            selectedCount += selected;
            selectedAbove += selected && i < focus;
        }
        ASSERT_EQ(list.selectedCount(), selectedCount) << "round " << round;
        const QStringList expected = deleteNaively(list);
        const int remaining = count - selectedCount;
        const int expectedFocus =
            remaining == 0 ? -1 : std::min(std::max(focus, 0) - selectedAbove, remaining - 1);

        list.removeSelected();

        ASSERT_EQ(list.items(), expected) << "round " << round;
        ASSERT_EQ(list.focusRow(), expectedFocus) << "round " << round;
        expectNothingSelected(list);
    }
}

TEST(DeleteSelectedLarge, RemovesScatteredItemsFromALongList) {
    Playlist list;
    list.setItems(paths(5000));
    std::mt19937 random(7);
    QItemSelection scattered;
    for (int i = 0; i < 5000; ++i)
        if (random() % 3 == 0)
            scattered.select(list.model()->index(i), list.model()->index(i));
    list.selectionModel()->select(scattered, QItemSelectionModel::Select);
    list.setFocusRow(4999);
    const QStringList expected = deleteNaively(list);
    list.removeSelected();
    EXPECT_EQ(list.items(), expected);
    EXPECT_EQ(list.focusRow(), list.count() - 1);
}

} // namespace
