// Inserting items at a row and moving the selected items: the items' new order, and where the
// selection and the focus end up.
#include "common/Exception.h"
#include "playlist/Playlist.h"

#include <gtest/gtest.h>

namespace {

// One item per letter: "abc" is the list a, b, c.
QStringList itemsOf(const QString& letters) {
    QStringList items;
    for (QChar c : letters)
        items << QString(c);
    return items;
}

// Joining with an empty separator puts row i's letter at position i, so comparing one string
// checks the order and the number of items together.
QString lettersOf(const Playlist& list) {
    return list.items().join(QString());
}

// Reads the flags from the top row down, so the letters come out in list order whatever order they
// were selected in. A table entry compared with this must be written in list order too.
QString selectedLetters(const Playlist& list) {
    QString letters;
    for (int row = 0; row < list.count(); ++row)
        if (list.isSelected(row))
            letters += list.at(row);
    return letters;
}

// Counts the list's itemsChanged signals.
struct ChangeCounter {
    // The connected lambda holds this counter's address, so the destructor has to disconnect it
    // before the counter goes. Only signals sent after construction are counted, which is why the
    // tests create it once their setup is done.
    explicit ChangeCounter(Playlist& list)
        : connection(QObject::connect(&list, &Playlist::itemsChanged, [this] { ++count; })) {}
    ~ChangeCounter() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
    int count = 0;
};

// Without a focus this gives a null string instead of calling at() with -1, so a lost focus shows
// up as a failed comparison with a letter.
QString focusLetter(const Playlist& list) {
    return list.focusRow() < 0 ? QString() : list.at(list.focusRow());
}

struct InsertCase {
    // The new items go before this row. The list's count is allowed as well and means the end, as
    // 5 does for the five letters used here.
    int row;
    const char* expected;
};

void PrintTo(const InsertCase& c, std::ostream* os) {
    *os << "insert at " << c.row;
}

class Insert : public testing::TestWithParam<InsertCase> {};

// Selection and focus are compared by letter because the rows shift: inserting at 3 turns "abcde"
// into "abcxyde", so d goes from row 3 to row 5 and must still be selected and focused. Two items
// inserted by one call count as one change.
TEST_P(Insert, PutsTheItemsBeforeTheRowAndKeepsSelectionAndFocusOnTheirItems) {
    const InsertCase& c = GetParam();
    Playlist list;
    list.setItems(itemsOf("abcde"));
    list.setSelected(1, true);
    list.setSelected(3, true);
    list.setFocusRow(3);
    ChangeCounter changed(list);
    list.insert(c.row, itemsOf("xy"));
    EXPECT_EQ(lettersOf(list), QString::fromLatin1(c.expected));
    EXPECT_EQ(selectedLetters(list), "bd");
    EXPECT_EQ(list.selectedCount(), 2);
    EXPECT_EQ(focusLetter(list), "d");
    EXPECT_EQ(changed.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, Insert,
                         testing::Values(InsertCase{0, "xyabcde"}, InsertCase{1, "axybcde"},
                                         InsertCase{3, "abcxyde"}, InsertCase{4, "abcdxye"},
                                         InsertCase{5, "abcdexy"}));

TEST(PlaylistInsert, IntoAnEmptyListAndNothingAtAll) {
    Playlist list;
    list.insert(0, itemsOf("ab"));
    EXPECT_EQ(lettersOf(list), "ab");
    EXPECT_EQ(list.focusRow(), -1);
    // Created after the first insertion, so it sees only the insertion of no items, which must
    // send no signal.
    ChangeCounter changed(list);
    list.insert(1, {});
    EXPECT_EQ(lettersOf(list), "ab");
    EXPECT_EQ(changed.count, 0);
}

TEST(PlaylistInsert, ARowOutsideTheListChangesNothing) {
    Playlist list;
    list.setItems(itemsOf("abc"));
    // Row 3 would be valid in a list of three, so 4 is the first row past the allowed ones.
    for (int row : {-1, 4, std::numeric_limits<int>::max()}) {
        try {
            list.insert(row, itemsOf("x"));
            ADD_FAILURE() << "no exception at " << row;
        } catch (const ListIndexError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("List index out of bounds (%1)").arg(row));
        }
        EXPECT_EQ(lettersOf(list), "abc");
    }
}

TEST(PlaylistInsert, AFullListKeepsWhatFitsAtTheRowAndRefusesALine) {
    Playlist list;
    list.setItems(itemsOf("abc"));
    list.setMaxCount(5);
    try {
        // Three items with a limit of five leave room for two: x and y go in before b, z is
        // dropped, and the exception comes with the list already changed.
        list.insert(1, itemsOf("xyz"));
        ADD_FAILURE() << "no exception";
    } catch (const ListFullError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to insert a line"));
    }
    EXPECT_EQ(lettersOf(list), "axybc");
    EXPECT_THROW(list.insert(0, itemsOf("w")), ListFullError);
    EXPECT_EQ(lettersOf(list), "axybc");
}

struct MoveCase {
    const char* selected; // the letters selected before the move
    // Counted in the list as it is before the move, from 0 to the count.
    int row;
    const char* expected;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << "move " << c.selected << " before row " << c.row;
}

class Move : public testing::TestWithParam<MoveCase> {};

// Each case is repeated with the focus on every row, so the focused item is at times among the
// moved ones and at times among those that shift around them.
TEST_P(Move, GathersTheSelectionBeforeTheRowKeepingSelectionFocusAndEveryRowsWhereabouts) {
    const MoveCase& c = GetParam();
    const QString before = QStringLiteral("abcdefgh");
    const QString selected = QString::fromLatin1(c.selected);
    for (int focus = 0; focus < before.size(); ++focus) {
        Playlist list;
        list.setItems(itemsOf(before));
        for (QChar letter : selected)
            list.setSelected(int(before.indexOf(letter)), true);
        list.setFocusRow(focus);
        ChangeCounter changed(list);
        const RowMove move = list.moveSelected(c.row);
        const QString after = QString::fromLatin1(c.expected);
        ASSERT_EQ(lettersOf(list), after) << "focus " << focus;
        EXPECT_EQ(selectedLetters(list), selected);
        EXPECT_EQ(focusLetter(list), before.at(focus));
        // A move that leaves the order as it was must send no signal.
        EXPECT_EQ(changed.count, after == before ? 0 : 1);
        EXPECT_EQ(move.changesNothing(), after == before);
        // The returned move maps old rows to new ones. For "bdg" before row 4 the result is
        // "acbdgefh", so old row 6 (g) maps to 4 and old row 4 (e) maps to 5.
        for (int row = 0; row < before.size(); ++row)
            EXPECT_EQ(after.at(move.rowAfter(row)), before.at(row)) << "row " << row;
        // No row stays no row, so an absent focus can be mapped like a present one.
        EXPECT_EQ(move.rowAfter(-1), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Move,
                         testing::Values(
                             // One item down, one up, one to the very end.
                             MoveCase{"b", 4, "acdbefgh"}, MoveCase{"f", 0, "fabcdegh"},
                             MoveCase{"a", 8, "bcdefgha"},
                             // Scattered items: to the top, the end, between them, onto one.
                             MoveCase{"bdg", 0, "bdgacefh"}, MoveCase{"bdg", 8, "acefhbdg"},
                             MoveCase{"bdg", 4, "acbdgefh"}, MoveCase{"bdg", 3, "acbdgefh"},
                             MoveCase{"bdg", 7, "acefbdgh"},
                             // A block dropped onto or right beside itself stays.
                             MoveCase{"cd", 2, "abcdefgh"}, MoveCase{"cd", 3, "abcdefgh"},
                             MoveCase{"cd", 4, "abcdefgh"}, MoveCase{"cd", 5, "abecdfgh"},
                             MoveCase{"cd", 1, "acdbefgh"},
                             // Nothing selected, or everything.
                             MoveCase{"", 3, "abcdefgh"}, MoveCase{"abcdefgh", 0, "abcdefgh"},
                             MoveCase{"abcdefgh", 8, "abcdefgh"}));

TEST(PlaylistMove, ARowOutsideTheListChangesNothing) {
    Playlist list;
    list.setItems(itemsOf("abc"));
    list.setSelected(0, true);
    for (int row : {-1, 4}) {
        EXPECT_THROW(list.moveSelected(row), ListIndexError);
        EXPECT_EQ(lettersOf(list), "abc");
        EXPECT_EQ(selectedLetters(list), "a");
    }
}

// Moving row 2 before row 1 puts the two equal texts side by side, and the texts alone can't tell
// which is which. The focus staying on row 0 and the selection ending on row 1 show that rows are
// followed, not texts.
TEST(PlaylistMove, DuplicatesMoveAsTheRowsTheyAre) {
    Playlist list;
    list.setItems({"/same", "/other", "/same", "/last"});
    list.setSelected(2, true);
    list.setFocusRow(0);
    list.moveSelected(1);
    EXPECT_EQ(list.items(), QStringList({"/same", "/same", "/other", "/last"}));
    EXPECT_EQ(list.focusRow(), 0);
    EXPECT_FALSE(list.isSelected(0));
    EXPECT_TRUE(list.isSelected(1));
}

} // namespace
