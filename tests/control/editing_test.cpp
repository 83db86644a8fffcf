#include "CommandFixture.h"

namespace {

using AddCommand = CommandTest;

TEST_F(AddCommand, AppendsInOrderAndFocusesTheFirstItemOfAnEmptyList) {
    controller.setCurrentIndex(5);
    add({"/m/a.mpg", "/m/b.mpg"});
    EXPECT_EQ(list().items(), QStringList({"/m/a.mpg", "/m/b.mpg"}));
    EXPECT_EQ(list().focusRow(), 0);
    EXPECT_EQ(list().selectedCount(), 0);
    EXPECT_EQ(controller.currentIndex(), 5);
    EXPECT_TRUE(player.calls().isEmpty());

    list().setFocusRow(1);
    add({"/m/a.mpg"});
    EXPECT_EQ(list().items(), QStringList({"/m/a.mpg", "/m/b.mpg", "/m/a.mpg"}));
    EXPECT_EQ(list().focusRow(), 1);
}

TEST_F(AddCommand, ACancelledDialogChangesNothing) {
    add({});
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(list().focusRow(), -1);
}

using ClearCommand = CommandTest;

TEST_F(ClearCommand, StopsPlaybackAndEmptiesTheListKeepingIndexAndListPlayback) {
    addABC();
    play();
    controller.setCurrentIndex(2);
    clear();
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(list().focusRow(), -1);
    EXPECT_EQ(player.state(), PlayerState::Stopped);
    EXPECT_EQ(controller.currentIndex(), 2);
    EXPECT_TRUE(controller.isListPlaying());
    // Refilled with fewer items, the next play starts from item 0.
    add({"/m/b.mpg"});
    play();
    EXPECT_EQ(controller.currentIndex(), 0);
    EXPECT_EQ(player.openedNames().last(), "/m/b.mpg");
}

TEST_F(ClearCommand, WorksBeforeAnythingWasLoaded) {
    addABC();
    clear();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(player.calls().isEmpty());
}

class DeleteCommand : public CommandTest {
protected:
    void select(const QList<int>& rows) {
        list().setSelected(-1, false);
        for (int r : rows)
            list().setSelected(r, true);
    }
};

TEST_F(DeleteCommand, Table) {
    struct Case {
        const char* name;
        QList<int> selected;
        int focus;
        bool playFirst;
        bool pauseFirst;
        QStringList remaining;
        int newFocus;
        PlayerState mode;
    };
    const Case cases[] = {
        {"nothing selected reloads the focus item",
         {},
         1,
         false,
         false,
         {"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"},
         1,
         PlayerState::Stopped},
        {"the focus item itself",
         {1},
         1,
         false,
         false,
         {"/m/a.mpg", "/m/c.mpg"},
         1,
         PlayerState::Stopped},
        {"the last item with the focus on it",
         {2},
         2,
         false,
         false,
         {"/m/a.mpg", "/m/b.mpg"},
         1,
         PlayerState::Stopped},
        {"items before the focus", {0, 1}, 2, false, false, {"/m/c.mpg"}, 0, PlayerState::Stopped},
        {"while playing plays on",
         {0},
         0,
         true,
         false,
         {"/m/b.mpg", "/m/c.mpg"},
         0,
         PlayerState::Playing},
        {"while paused stays stopped",
         {0},
         0,
         true,
         true,
         {"/m/b.mpg", "/m/c.mpg"},
         0,
         PlayerState::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list().clear();
        addABC();
        if (c.playFirst)
            play();
        if (c.pauseFirst)
            pause();
        list().setFocusRow(c.focus);
        select(c.selected);
        errors.clear();
        deleteSelected();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
        EXPECT_EQ(list().items(), c.remaining);
        EXPECT_EQ(list().focusRow(), c.newFocus);
        EXPECT_EQ(controller.currentIndex(), c.newFocus);
        EXPECT_EQ(selectedRows(), QList<int>({c.newFocus}));
        EXPECT_EQ(player.openedNames().last(), c.remaining[c.newFocus]);
        EXPECT_EQ(player.state(), c.mode);
        EXPECT_TRUE(controller.positionTimer().isActive());
    }
}

TEST_F(DeleteCommand, DeletingEverythingLeavesAnEmptyListAndTheIndexAlone) {
    addABC();
    play();
    controller.setCurrentIndex(1);
    select({0, 1, 2});
    deleteSelected();
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(list().focusRow(), -1);
    EXPECT_EQ(controller.currentIndex(), 1);
    EXPECT_EQ(player.state(), PlayerState::Stopped);
    EXPECT_TRUE(controller.positionTimer().isActive());
}

TEST_F(DeleteCommand, AFailedLoadKeepsTheItemAndSwitchesTheTimerOnAgain) {
    add({"/m/a.mpg", "/m/missing.mpg"});
    select({0});
    list().setFocusRow(0);
    deleteSelected();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(list().items(), QStringList({"/m/missing.mpg"}));
    EXPECT_EQ(player.state(), PlayerState::NotReady);
    EXPECT_TRUE(controller.positionTimer().isActive());
}

} // namespace
