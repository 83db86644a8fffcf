#include "playlist/Playlist.h"

#include <gtest/gtest.h>
#include <memory>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>

namespace {

// A list view bound to the playlist the way the main window binds it.
class PlaylistView : public testing::Test {
protected:
    void SetUp() override {
        QStringList items;
        for (int i = 0; i < 20; ++i)
            items.append(QStringLiteral("/home/user/Videos/clip%1.mpg").arg(i));
        list.setItems(items);
        view.setModel(list.model());
        // The view made a selection model of its own; the playlist's replaces it.
        std::unique_ptr<QItemSelectionModel> own(view.selectionModel());
        view.setSelectionModel(list.selectionModel());
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setUniformItemSizes(true);
        view.resize(240, 600);
        view.show();
        QApplication::processEvents();
    }

    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint at = view.visualRect(list.model()->index(row)).center();
        ASSERT_TRUE(view.viewport()->rect().contains(at)) << row;
        const QPointF global = view.viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(view.viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            modifiers);
        QApplication::sendEvent(view.viewport(), &release);
    }

    void press(Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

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

    Playlist list;
    QListView view;
};

TEST_F(PlaylistView, ClickSelectsTheItemAloneAndMovesTheFocus) {
    list.setSelected(1, true);
    list.setSelected(2, true);
    click(5);
    EXPECT_EQ(selected(), std::vector<int>{5});
    EXPECT_EQ(list.focusRow(), 5);
    EXPECT_EQ(viewFocus(), 5);
}

TEST_F(PlaylistView, CtrlClickTogglesAndShiftClickSelectsARange) {
    click(2);
    click(4, Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{2, 4}));
    EXPECT_EQ(list.focusRow(), 4);
    click(2, Qt::ControlModifier);
    EXPECT_EQ(selected(), std::vector<int>{4});
    EXPECT_EQ(list.focusRow(), 2);
    click(6);
    click(8, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int>{6, 7, 8}));
}

TEST_F(PlaylistView, SelectingByCommandLeavesTheFocus) {
    list.setFocusRow(3);
    list.setSelected(7, true);
    list.setSelected(-1, true);
    list.setSelected(3, false);
    EXPECT_EQ(list.focusRow(), 3);
    EXPECT_EQ(viewFocus(), 3);
    EXPECT_EQ(list.selectedCount(), 19);
    EXPECT_FALSE(view.selectionModel()->isSelected(list.model()->index(3)));
}

TEST_F(PlaylistView, KeepsWorkingAfterDeleteSelected) {
    click(2);
    click(3, Qt::ControlModifier);
    click(9, Qt::ControlModifier);
    click(6, Qt::ControlModifier);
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
    EXPECT_FALSE(view.grab().isNull());
}

} // namespace
