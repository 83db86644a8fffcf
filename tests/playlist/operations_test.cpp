#include "common/Exception.h"
#include "playlist/Playlist.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

QStringList paths(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("/home/user/Videos/clip%1.mpg").arg(i));
    return list;
}

std::vector<int> selectedRows(const Playlist& list) {
    std::vector<int> rows;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Selected(i))
            rows.push_back(i);
    return rows;
}

enum class Op { Strings, Selected, Select, Deselect };

struct OutOfBoundsCase {
    Op op;
    int count;
    int index;
    bool listError; // EListError, else EStringListError
    const char* message;
};

void PrintTo(const OutOfBoundsCase& c, std::ostream* os) {
    *os << "op " << static_cast<int>(c.op) << ", count " << c.count << ", index " << c.index;
}

class OutOfBounds : public testing::TestWithParam<OutOfBoundsCase> {};

TEST_P(OutOfBounds, RaisesTheListsErrorAndChangesNothing) {
    const OutOfBoundsCase& c = GetParam();
    Playlist list;
    list.AddStrings(paths(c.count));
    if (c.count > 1)
        list.setSelected(1, true);
    const std::function<void()> run[] = {
        [&] { list.Strings(c.index); },
        [&] { list.Selected(c.index); },
        [&] { list.setSelected(c.index, true); },
        [&] { list.setSelected(c.index, false); },
    };
    try {
        run[static_cast<int>(c.op)]();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(dynamic_cast<const EListError*>(&e) != nullptr, c.listError);
        EXPECT_EQ(dynamic_cast<const EStringListError*>(&e) != nullptr, !c.listError);
    }
    EXPECT_EQ(list.Count(), c.count);
    EXPECT_EQ(list.SelCount(), c.count > 1 ? 1 : 0);
}

constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();

INSTANTIATE_TEST_SUITE_P(
    Table, OutOfBounds,
    testing::Values(
        OutOfBoundsCase{Op::Strings, 0, 0, false, "List index out of bounds (0)"},
        OutOfBoundsCase{Op::Strings, 0, -1, false, "List index out of bounds (-1)"},
        OutOfBoundsCase{Op::Strings, 3, -1, false, "List index out of bounds (-1)"},
        OutOfBoundsCase{Op::Strings, 3, 3, false, "List index out of bounds (3)"},
        OutOfBoundsCase{Op::Strings, 3, IntMin, false, "List index out of bounds (-2147483648)"},
        OutOfBoundsCase{Op::Selected, 0, 0, true, "List index out of bounds (0)"},
        OutOfBoundsCase{Op::Selected, 3, -1, true, "List index out of bounds (-1)"},
        OutOfBoundsCase{Op::Selected, 3, 3, true, "List index out of bounds (3)"},
        OutOfBoundsCase{Op::Select, 3, 3, true, "List index out of bounds (3)"},
        OutOfBoundsCase{Op::Select, 3, -2, true, "List index out of bounds (-2)"},
        OutOfBoundsCase{Op::Select, 0, 0, true, "List index out of bounds (0)"},
        OutOfBoundsCase{Op::Deselect, 3, IntMax, true, "List index out of bounds (2147483647)"},
        OutOfBoundsCase{Op::Deselect, 3, -2, true, "List index out of bounds (-2)"}));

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
        list.Add(item);
    ASSERT_EQ(list.Count(), items.size());
    EXPECT_EQ(list.Items(), items);
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(list.Strings(i), items[i]) << i;
    EXPECT_EQ(list.model()->data(list.model()->index(2)).toString(), items[2]);

    // Deleting moves wide and narrow texts past each other.
    list.Delete(1);
    list.Delete(3);
    QStringList expected = items;
    expected.removeAt(1);
    expected.removeAt(3);
    EXPECT_EQ(list.Items(), expected);
}

TEST(PlaylistAdd, AppendsAtTheEndLeavingSelectionAndFocus) {
    Playlist list;
    list.AddStrings(paths(3));
    list.setSelected(1, true);
    list.setItemIndex(2);
    list.Add(QStringLiteral("/x.avi"));
    list.AddStrings({QStringLiteral("/y.avi"), QStringLiteral("/x.avi")});
    list.AddStrings({});
    EXPECT_EQ(list.Items(), paths(3) + QStringList({"/x.avi", "/y.avi", "/x.avi"}));
    EXPECT_EQ(selectedRows(list), std::vector<int>{1});
    EXPECT_EQ(list.ItemIndex(), 2);
}

TEST(PlaylistAdd, AFullListRefusesALineKeepingWhatFits) {
    const auto expectRefused = [](const std::function<void()>& run) {
        try {
            run();
            ADD_FAILURE() << "no exception";
        } catch (const EOutOfResources& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unable to insert a line"));
        }
    };
    Playlist list;
    list.setMaxCount(3);
    list.AddStrings(paths(2));
    expectRefused([&] { list.AddStrings({"/a", "/b", "/c"}); });
    EXPECT_EQ(list.Items(), paths(2) + QStringList({"/a"}));
    expectRefused([&] { list.Add("/d"); });
    EXPECT_EQ(list.Count(), 3);
    expectRefused([&] { list.setItems(paths(5)); });
    EXPECT_EQ(list.Items(), paths(3));
    list.setMaxCount(0);
    expectRefused([&] { list.Add("/e"); });
    EXPECT_EQ(list.Count(), 3);
}

TEST(PlaylistDelete, RemovesOneItemAndIgnoresIndicesOutside) {
    Playlist list;
    list.AddStrings(paths(4));
    for (int index : {-1, 4, 100, IntMin, IntMax})
        list.Delete(index);
    EXPECT_EQ(list.Items(), paths(4));

    // The flags move with their items.
    list.setSelected(2, true);
    list.setSelected(3, true);
    list.Delete(1);
    QStringList expected = paths(4);
    expected.removeAt(1);
    EXPECT_EQ(list.Items(), expected);
    EXPECT_EQ(selectedRows(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.SelCount(), 2);
}

TEST(PlaylistClear, RemovesItemsSelectionAndFocus) {
    Playlist list;
    list.AddStrings(paths(5));
    list.setSelected(-1, true);
    list.setItemIndex(3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.SelCount(), 0);
    EXPECT_EQ(list.ItemIndex(), -1);
    // Nothing comes back with new items.
    list.AddStrings(paths(5));
    EXPECT_EQ(list.SelCount(), 0);
    EXPECT_EQ(list.ItemIndex(), -1);
    list.setItems(paths(2));
    EXPECT_EQ(list.Items(), paths(2));
}

TEST(PlaylistSelection, SetsAndClearsOneFlagLeavingTheOthers) {
    Playlist list;
    list.AddStrings(paths(6));
    EXPECT_EQ(list.SelCount(), 0);
    list.setSelected(4, true);
    list.setSelected(1, true);
    list.setSelected(1, true);
    EXPECT_EQ(selectedRows(list), (std::vector<int>{1, 4}));
    EXPECT_EQ(list.SelCount(), 2);
    list.setSelected(4, false);
    list.setSelected(0, false);
    EXPECT_EQ(selectedRows(list), std::vector<int>{1});
    EXPECT_EQ(list.SelCount(), 1);
}

TEST(PlaylistSelection, MinusOneAppliesToEveryItem) {
    Playlist list;
    list.setSelected(-1, true);
    list.setSelected(-1, false);
    EXPECT_EQ(list.SelCount(), 0);

    list.AddStrings(paths(7));
    for (int row : {0, 2, 3, 6})
        list.setSelected(row, true);
    list.setSelected(-1, true);
    EXPECT_EQ(list.SelCount(), 7);
    EXPECT_EQ(selectedRows(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    list.setSelected(3, false);
    EXPECT_EQ(list.SelCount(), 6);
    list.setSelected(-1, false);
    EXPECT_EQ(list.SelCount(), 0);
    EXPECT_TRUE(selectedRows(list).empty());
}

TEST(PlaylistSelection, CountsOverlappingAndToggledRangesOnce) {
    Playlist list;
    list.AddStrings(paths(12));
    QItemSelectionModel* selection = list.selectionModel();
    const auto range = [&](int first, int last) {
        return QItemSelectionRange(list.model()->index(first), list.model()->index(last));
    };
    QItemSelection overlapping;
    overlapping << range(0, 5) << range(3, 8) << range(4, 4);
    selection->select(overlapping, QItemSelectionModel::Select);
    EXPECT_EQ(list.SelCount(), 9);
    EXPECT_TRUE(list.Selected(8));
    EXPECT_FALSE(list.Selected(9));

    selection->select(QItemSelection(list.model()->index(7), list.model()->index(10)),
                      QItemSelectionModel::Toggle);
    EXPECT_EQ(selectedRows(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 9, 10}));
    EXPECT_EQ(list.SelCount(), 9);
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 9);
}

TEST(PlaylistFocus, IsTheCurrentIndexAndSelectingNeverMovesIt) {
    Playlist list;
    EXPECT_EQ(list.ItemIndex(), -1);
    list.AddStrings(paths(5));
    EXPECT_EQ(list.ItemIndex(), -1);
    list.setItemIndex(3);
    EXPECT_EQ(list.ItemIndex(), 3);
    EXPECT_EQ(list.selectionModel()->currentIndex().row(), 3);
    EXPECT_EQ(list.SelCount(), 0);
    list.setSelected(0, true);
    list.setSelected(-1, true);
    list.setSelected(3, false);
    list.setSelected(-1, false);
    EXPECT_EQ(list.ItemIndex(), 3);
    for (int outside : {-1, 5, IntMax}) {
        list.setItemIndex(1);
        list.setItemIndex(outside);
        EXPECT_EQ(list.ItemIndex(), -1) << outside;
    }
}

} // namespace
