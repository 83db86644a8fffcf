/*
 * Binds a list view to a playlist and checks that the two agree after clicks, key presses and
 * playlist commands, on selection, focus, scrolling and what accessibility clients see. Input goes
 * to the shown view through click() and press(), and results are read from the playlist, the view
 * or both. The selected() helper compares the two selections row by row, so a view that drifted
 * from its playlist fails there. The base fixture holds 20 rows; the derived one replaces them
 * with 1000 in a view ten rows high, for paging and scrolling.
 */
#include "playlist/Playlist.h"
#include "ui/PlaylistView.h"

#include <gtest/gtest.h>
#include <memory>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace {

// The list's view bound to the playlist the way the main window binds it.
class ListView : public testing::Test {
protected:
    void SetUp() override {
        QStringList items;
        for (int i = 0; i < 20; ++i)
            items.append(QStringLiteral("/home/user/Videos/clip%1.mpg").arg(i));
        list.setItems(items);
        view.setModel(list.model());
        // The view made a selection model of its own; the playlist's replaces it.
        std::unique_ptr<QItemSelectionModel> own(view.selectionModel());
        // Qt refuses a selection model built on another model than the view's, so setModel has to
        // come first. Replacing does not delete the old selection model; `own` frees it when SetUp
        // ends, after the view has let go of it.
        view.setSelectionModel(list.selectionModel());
        view.resize(240, 600);
        view.show();
        // The show and layout events must be handled before click() asks the view where a row
        // lies.
        QApplication::processEvents();
    }

    // As the window system delivers a click, with the application's keyboard modifiers set too:
    // the view may read those rather than the event's (Qt 6.8 does).
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint at = view.visualRect(list.model()->index(row)).center();
        // The row must be scrolled into view already. A failure here leaves only click(), and the
        // calling test runs on.
        ASSERT_TRUE(view.viewport()->rect().contains(at)) << row;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, at);
    }

    void press(Qt::Key key) {
        // Sent straight to the view, so it needs no keyboard focus or active window, and it is
        // handled before press() returns.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    // Rows come back in ascending order whatever order they were selected in, so tests can compare
    // them with a literal list.
    std::vector<int> selected() {
        std::vector<int> rows;
        for (int i = 0; i < list.count(); ++i) {
            EXPECT_EQ(list.isSelected(i),
                      view.selectionModel()->isSelected(list.model()->index(i)));
            if (list.isSelected(i))
                rows.push_back(i);
        }
        EXPECT_EQ(list.selectedCount(), static_cast<int>(rows.size()));
        return rows;
    }

    int viewFocus() const { return view.currentIndex().isValid() ? view.currentIndex().row() : -1; }

    // Declared before the view, so it is destroyed after it: the view uses the list's models until
    // its end.
    Playlist list;
    PlaylistView view{nullptr};
};

TEST_F(ListView, ClickSelectsTheItemAloneAndMovesTheFocus) {
    list.setSelected(1, true);
    list.setSelected(2, true);
    click(5);
    EXPECT_EQ(selected(), std::vector<int>{5});
    EXPECT_EQ(list.focusRow(), 5);
    EXPECT_EQ(viewFocus(), 5);
}

TEST_F(ListView, CtrlClickTogglesAndShiftClickSelectsARange) {
    click(2);
    click(4, Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{2, 4}));
    EXPECT_EQ(list.focusRow(), 4);
    // Ctrl+click on a selected row takes it out of the selection but still moves the focus there.
    click(2, Qt::ControlModifier);
    EXPECT_EQ(selected(), std::vector<int>{4});
    EXPECT_EQ(list.focusRow(), 2);
    click(6);
    click(8, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int>{6, 7, 8}));
}

TEST_F(ListView, SelectingByCommandLeavesTheFocus) {
    list.setFocusRow(3);
    list.setSelected(7, true);
    // Row -1 means every row: 20 selected, less row 3 below, leaves the 19 expected.
    list.setSelected(-1, true);
    list.setSelected(3, false);
    EXPECT_EQ(list.focusRow(), 3);
    EXPECT_EQ(viewFocus(), 3);
    EXPECT_EQ(list.selectedCount(), 19);
    EXPECT_FALSE(view.selectionModel()->isSelected(list.model()->index(3)));
}

TEST_F(ListView, KeepsWorkingAfterDeleteSelected) {
    click(2);
    click(3, Qt::ControlModifier);
    click(9, Qt::ControlModifier);
    click(6, Qt::ControlModifier);
    // Rows 2, 3, 6 and 9 go, with the focus on 6, the last one clicked. The next item left, clip7,
    // had three removed rows before it and so becomes row 4 with the focus.
    list.removeSelected();
    ASSERT_EQ(list.count(), 16);
    EXPECT_EQ(view.selectionModel(), list.selectionModel());
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(list.focusRow(), 4);
    EXPECT_EQ(viewFocus(), 4);
    EXPECT_EQ(view.currentIndex().data().toString(), QStringLiteral("/home/user/Videos/clip7.mpg"));
    QApplication::processEvents();

    // The focus item was not selected; the arrow key now moves focus and selection together.
    press(Qt::Key_Down);
    EXPECT_EQ(list.focusRow(), 5);
    EXPECT_EQ(selected(), std::vector<int>{5});
    click(1);
    click(12, Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{1, 12}));
    EXPECT_EQ(list.focusRow(), 12);
    click(10);
    click(12, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int>{10, 11, 12}));
    // Grabbing renders the view, so painting is exercised on the shortened list too.
    EXPECT_FALSE(view.grab().isNull());
}

} // namespace

namespace {

TEST_F(ListView, AssistiveTechnologySeesTheItemsAndTheirState) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::List);
    EXPECT_TRUE(accessible->state().multiSelectable);
    ASSERT_EQ(accessible->childCount(), 20);
    QAccessibleInterface* item = accessible->child(3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), "/home/user/Videos/clip3.mpg");
    EXPECT_EQ(item->parent(), accessible);
    EXPECT_EQ(accessible->indexOfChild(item), 3);
    const QRect local = view.visualRect(view.model()->index(5, 0));
    // Accessible rectangles are in screen coordinates, while visualRect gives viewport ones.
    const QRect global(view.viewport()->mapToGlobal(local.topLeft()), local.size());
    EXPECT_EQ(accessible->child(5)->rect(), global);
    EXPECT_EQ(accessible->childAt(global.center().x(), global.center().y()), accessible->child(5));
    EXPECT_EQ(accessible->child(3), item) << "one interface for each row";

    click(4);
    click(6, Qt::ControlModifier);
    // Leaves row 6 selected and the focus on row 4, so a selected state that merely followed the
    // focus would fail.
    click(4, Qt::ControlModifier);
    EXPECT_TRUE(accessible->child(6)->state().selected);
    EXPECT_FALSE(accessible->child(4)->state().selected);
    EXPECT_FALSE(item->state().selected);

    // An item whose row the list no longer has is no longer valid.
    QAccessibleInterface* last = accessible->child(19);
    // `last` is held across the change on purpose: its row 19 disappears, yet the interface must
    // still answer isValid().
    list.setItems(QStringList{"a", "b"});
    EXPECT_EQ(accessible->childCount(), 2);
    EXPECT_FALSE(last->isValid());
    EXPECT_EQ(accessible->child(1)->text(QAccessible::Name), "b");
}

// A list longer than the view, which shows ten items at a time.
class LongListView : public ListView {
protected:
    void SetUp() override {
        // The base binds the models first, so the 1000 items below arrive as a change to a list
        // already on show.
        ListView::SetUp();
        QStringList items;
        for (int i = 0; i < 1000; ++i)
            items.append(QStringLiteral("clip%1.mpg").arg(i));
        list.setItems(items);
        view.resize(600, 10 * PlaylistView::itemHeight);
        QApplication::processEvents();
    }

    // The scroll bar counts rows, not pixels: 1000 rows with ten in view give a maximum of 990.
    int topRow() const { return view.verticalScrollBar()->value(); }
    bool focusShownWhole() const {
        return view.viewport()->rect().contains(view.visualRect(view.currentIndex()));
    }
};

// A key, and the row it must lead to from row 500 at the top of the view.
struct KeyMove {
    Qt::Key key;
    int focus;
};

TEST_F(LongListView, KeysMoveTheFocusByItemsAndPagesAndScrollItIntoView) {
    ASSERT_EQ(view.viewport()->height(), 10 * PlaylistView::itemHeight);
    // A page moves by nine, one less than the ten rows shown: 500 to 509 or 491. End stays last,
    // as the checks after the loop rely on where it leaves the view.
    const KeyMove moves[] = {{Qt::Key_Down, 501},   {Qt::Key_Up, 499}, {Qt::Key_PageDown, 509},
                             {Qt::Key_PageUp, 491}, {Qt::Key_Home, 0}, {Qt::Key_End, 999}};
    for (const KeyMove& move : moves) {
        list.setFocusRow(500);
        view.scrollTo(view.currentIndex(), QAbstractItemView::PositionAtTop);
        press(move.key);
        EXPECT_EQ(list.focusRow(), move.focus) << move.key;
        EXPECT_TRUE(focusShownWhole()) << move.key;
    }
    // At the end the last item lies at the bottom, and the view scrolls no further.
    EXPECT_EQ(topRow(), 990);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 990);
    press(Qt::Key_Down);
    EXPECT_EQ(list.focusRow(), 999);
}

TEST_F(LongListView, ItemsAreFoundWhereTheyAreDrawnWhileScrolled) {
    view.scrollTo(list.model()->index(700), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(topRow(), 700);
    for (int row : {700, 704, 709}) {
        const QRect rect = view.visualRect(list.model()->index(row));
        EXPECT_EQ(rect.top(), (row - 700) * PlaylistView::itemHeight);
        EXPECT_EQ(rect.height(), PlaylistView::itemHeight);
        EXPECT_EQ(view.indexAt(rect.center()).row(), row);
        EXPECT_EQ(view.indexAt(rect.topLeft()).row(), row);
        // A QRect's bottom is its last pixel inside, so the top and bottom corners catch a row
        // boundary that is off by one.
        EXPECT_EQ(view.indexAt(rect.bottomLeft()).row(), row);
    }
}

TEST_F(LongListView, ShiftClickReachesBackToAnAnchorScrolledOutOfView) {
    click(5);
    view.scrollTo(list.model()->index(50), QAbstractItemView::PositionAtTop);
    // Both ends count: 5 to 55 is 51 rows, though only 50 to 59 are on show.
    click(55, Qt::ShiftModifier);
    const std::vector<int> rows = selected();
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_EQ(rows.front(), 5);
    EXPECT_EQ(rows.back(), 55);
}

TEST_F(LongListView, RemovingItemsAtTheEndKeepsTheLastItemsInView) {
    list.setFocusRow(0);
    press(Qt::Key_End);
    ASSERT_EQ(topRow(), 990);
    list.setSelected(-1, true);
    // Deselecting 0 to 994 leaves the last five rows to remove, the focus item 999 among them.
    // With 995 left, the top row can be at most 985.
    for (int row = 0; row < 995; ++row)
        list.setSelected(row, false);
    list.removeSelected();
    ASSERT_EQ(list.count(), 995);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 985);
    EXPECT_EQ(topRow(), 985);
    EXPECT_TRUE(focusShownWhole());
    // Fewer items than fit in the view leave nothing to scroll, so the old position must fall back
    // to 0.
    list.setItems({"a.mpg", "b.mpg"});
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(topRow(), 0);
}

} // namespace
