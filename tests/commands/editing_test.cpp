/*
 * Drives the add, clear and delete commands through the form and checks the list, the current
 * index and what the fake player was asked to do. Two positions matter: the list's ItemIndex,
 * which is the focus, and FileIndex, which is the current item. Tests set them apart on purpose,
 * to show which of the two a command touches. Delete also loads the item that ends up with the
 * focus, so its tests look at the opened names as well.
 */
#include "CommandFixture.h"

#include <QTest>

namespace {

using AddCommand = CommandTest;

TEST_F(AddCommand, AppendsInOrderAndFocusesTheFirstItemOfAnEmptyList) {
    // Five lies beyond the two items added, so finding it unchanged shows that adding neither
    // resets nor clamps the index.
    form->FileIndex.setValue(5);
    add({"/m/a.mpg", "/m/b.mpg"});
    EXPECT_EQ(list().Items(), QStringList({"/m/a.mpg", "/m/b.mpg"}));
    EXPECT_EQ(list().ItemIndex(), 0);
    EXPECT_EQ(list().SelCount(), 0);
    EXPECT_EQ(form->FileIndex.Value(), 5);
    EXPECT_TRUE(player->calls().isEmpty());

    // With the focus already on an item, a second add leaves it there; a file that is in the list
    // already is appended again.
    list().setItemIndex(1);
    add({"/m/a.mpg"});
    EXPECT_EQ(list().Items(), QStringList({"/m/a.mpg", "/m/b.mpg", "/m/a.mpg"}));
    EXPECT_EQ(list().ItemIndex(), 1);
}

TEST_F(AddCommand, ACancelledDialogChangesNothing) {
    add({});
    EXPECT_EQ(list().Count(), 0);
    EXPECT_EQ(list().ItemIndex(), -1);
}

using ClearCommand = CommandTest;

TEST_F(ClearCommand, StopsPlaybackAndEmptiesTheListKeepingIndexAndListPlayback) {
    addABC();
    click(form->PlayBtn);
    // The index outlives the clear: 2 stays although no item is left. It is the later play, with
    // one item in the list, that finds 2 out of range and resets it to 0.
    form->FileIndex.setValue(2);
    click(form->ClearBtn);
    EXPECT_EQ(list().Count(), 0);
    EXPECT_EQ(list().ItemIndex(), -1);
    EXPECT_EQ(player->Mode(), MediaMode::Stopped);
    EXPECT_EQ(form->FileIndex.Value(), 2);
    EXPECT_TRUE(form->ListPlaying());
    // Refilled with fewer items, the next play starts from item 0.
    add({"/m/b.mpg"});
    click(form->PlayBtn);
    EXPECT_EQ(form->FileIndex.Value(), 0);
    EXPECT_EQ(player->openedNames().last(), "/m/b.mpg");
}

// With no file open, the clear must not send the player even a stop.
TEST_F(ClearCommand, WorksBeforeAnythingWasLoaded) {
    addABC();
    click(form->ClearBtn);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(list().Count(), 0);
    EXPECT_TRUE(player->calls().isEmpty());
}

class DeleteCommand : public CommandTest {
protected:
    void select(const QList<int>& rows) {
        // Row -1 stands for the whole list, so the selection starts empty before the given rows
        // are added.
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
        // The row expected to have the focus, to be the current index and to be the one selected
        // row; the file opened last is the one at this row of what remains. Deleting 0 and 1 with
        // the focus on 2 moves c.mpg up to row 0, while deleting the last row, 2, moves the focus
        // back to 1.
        int newFocus;
        MediaMode mode;
    };
    const Case cases[] = {
        {"nothing selected reloads the focus item",
         {},
         1,
         false,
         false,
         {"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"},
         1,
         MediaMode::Stopped},
        {"the focus item itself",
         {1},
         1,
         false,
         false,
         {"/m/a.mpg", "/m/c.mpg"},
         1,
         MediaMode::Stopped},
        {"the last item with the focus on it",
         {2},
         2,
         false,
         false,
         {"/m/a.mpg", "/m/b.mpg"},
         1,
         MediaMode::Stopped},
        {"items before the focus", {0, 1}, 2, false, false, {"/m/c.mpg"}, 0, MediaMode::Stopped},
        {"while playing plays on",
         {0},
         0,
         true,
         false,
         {"/m/b.mpg", "/m/c.mpg"},
         0,
         MediaMode::Playing},
        {"while paused stays stopped",
         {0},
         0,
         true,
         true,
         {"/m/b.mpg", "/m/c.mpg"},
         0,
         MediaMode::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list().Clear();
        addABC();
        if (c.playFirst)
            click(form->PlayBtn);
        // The stop button pauses a playing file. The reload after the delete opens a new file
        // without playing it, hence Stopped and not Paused.
        if (c.pauseFirst)
            click(form->StopBtn);
        list().setItemIndex(c.focus);
        select(c.selected);
        errors.clear();
        pressKey(Qt::Key_Delete);
        EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
        EXPECT_EQ(list().Items(), c.remaining);
        EXPECT_EQ(list().ItemIndex(), c.newFocus);
        EXPECT_EQ(form->FileIndex.Value(), c.newFocus);
        EXPECT_EQ(selectedRows(), QList<int>({c.newFocus}));
        EXPECT_EQ(player->openedNames().last(), c.remaining[c.newFocus]);
        EXPECT_EQ(player->Mode(), c.mode);
        // The fixture stopped the timer, so the delete command itself must have switched it on.
        EXPECT_TRUE(form->Timer1->isActive());
    }
}

TEST_F(DeleteCommand, DeletingEverythingLeavesAnEmptyListAndTheIndexAlone) {
    addABC();
    click(form->PlayBtn);
    // No item remains to load or to make current, so this value has to survive, unlike in the
    // table above.
    form->FileIndex.setValue(1);
    select({0, 1, 2});
    pressKey(Qt::Key_Delete);
    EXPECT_EQ(list().Count(), 0);
    EXPECT_EQ(list().ItemIndex(), -1);
    EXPECT_EQ(form->FileIndex.Value(), 1);
    EXPECT_EQ(player->Mode(), MediaMode::Stopped);
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(DeleteCommand, AHeldKeyDeletesOneItemAfterAnotherThroughTheBoundEvent) {
    addABC();
    form->show();
    form->ListBox1->setFocus();
    select({0});
    list().setItemIndex(0);
    // Two presses without a release. The first removes a.mpg, then loads and selects b.mpg, which
    // moved up to row 0; that selection is what the second press deletes, leaving c.mpg loaded.
    for (int repeat = 0; repeat < 2; ++repeat)
        QTest::keyPress(form->ListBox1, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_EQ(list().Items(), QStringList({"/m/c.mpg"}));
    // The first open is the start's own, of the current item, run before the first delete.
    EXPECT_EQ(player->openedNames(), QStringList({"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"}));
    // Other keys are the list's own.
    QTest::keyClick(form->ListBox1, Qt::Key_Backspace);
    EXPECT_EQ(list().Count(), 1);
}

TEST_F(DeleteCommand, AFailedLoadKeepsTheItemAndSwitchesTheTimerOnAgain) {
    // Deleting a.mpg succeeds, and the load of its successor then fails. The timer must come back
    // on even on this error path, or the ticks would end here.
    add({"/m/a.mpg", "/m/missing.mpg"});
    select({0});
    list().setItemIndex(0);
    pressKey(Qt::Key_Delete);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(list().Items(), QStringList({"/m/missing.mpg"}));
    EXPECT_EQ(player->Mode(), MediaMode::NotReady);
    EXPECT_TRUE(form->Timer1->isActive());
}

} // namespace
