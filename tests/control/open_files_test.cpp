// Files from outside the window: opened from a launch or a drop on the video, inserted where
// they are dropped on the list, and the selected items moved within it. Where the current
// index, the selection and the focus end up, and what plays.
#include "CommandFixture.h"

namespace {

class OpenFiles : public CommandTest {
protected:
    void open(const QStringList& files, bool play, const QStringList& refused = {}) {
        controller.run([&] { controller.openFiles(IncomingFiles(files, refused), play); });
    }
    void insert(int row, const QStringList& files, const QStringList& refused = {}) {
        controller.run([&] { controller.insertFiles(row, IncomingFiles(files, refused)); });
    }
    // The row is a gap in the list as it stands before the move: with five items, 5 means after
    // the last one. The selected rows keep their order among themselves.
    void move(int row) {
        controller.run([&] { controller.moveSelected(row); });
    }
    // Row -1 addresses every row, so the old selection is dropped first and the rows given are the
    // whole selection afterwards.
    void select(const QList<int>& rows) {
        list().setSelected(-1, false);
        for (int r : rows)
            list().setSelected(r, true);
    }
};

// Row 0 is selected beforehand to show that opening replaces the selection rather than adding to
// it: index, selection and focus all land on row 1, the first row appended.
TEST_F(OpenFiles, PlaysTheFirstOfThemAsTheCurrentSelectedFocusItem) {
    add({"/m/c.mpg"});
    list().setSelected(0, true);
    open({"/m/a.mpg", "/m/b.mpg"}, true);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_EQ(list().items(), QStringList({"/m/c.mpg", "/m/a.mpg", "/m/b.mpg"}));
    EXPECT_EQ(controller.currentIndex(), 1);
    EXPECT_EQ(selectedRows(), QList<int>{1});
    EXPECT_EQ(list().focusRow(), 1);
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_EQ(player.openedNames(), QStringList{"/m/a.mpg"});
    EXPECT_TRUE(controller.isListPlaying());
    EXPECT_TRUE(pauseInFront());

    // Auto-advance goes on from it to the next file opened with it.
    controller.options().setAutoAdvance(true);
    player.finish();
    // The advance comes with the controller's ticks, not with the end of the file itself, so the
    // index moves on only after they run.
    runTicks(10);
    EXPECT_EQ(controller.currentIndex(), 2);
    EXPECT_EQ(player.openedNames().last(), "/m/b.mpg");
    EXPECT_EQ(selectedRows(), QList<int>{2});
}

// The play command would resume a paused file. Opening gives up the position of 500 instead, and
// the new file in row 3, after a, b and c, starts at 0.
TEST_F(OpenFiles, ReplacesAPausedFileFromItsStart) {
    addABC();
    play();
    player.advance(500);
    pause();
    ASSERT_EQ(player.state(), PlayerState::Paused);
    open({"/m/c.mpg"}, true);
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_EQ(player.fileName(), "/m/c.mpg");
    EXPECT_EQ(player.position(), 0);
    EXPECT_EQ(controller.currentIndex(), 3);
}

TEST_F(OpenFiles, EnqueuedOnlyAppendsLikeTheAddCommand) {
    // Index 7 lies outside the list both before and after the two files arrive. It has to survive,
    // since appending leaves the index alone; the play command would have set it to 0.
    controller.setCurrentIndex(7);
    open({"/m/a.mpg", "/m/b.mpg"}, false);
    EXPECT_EQ(list().items(), QStringList({"/m/a.mpg", "/m/b.mpg"}));
    EXPECT_EQ(list().focusRow(), 0);
    EXPECT_EQ(list().selectedCount(), 0);
    EXPECT_EQ(controller.currentIndex(), 7);
    EXPECT_TRUE(player.calls().isEmpty());
    EXPECT_FALSE(controller.isListPlaying());
}

TEST_F(OpenFiles, RefusedOnesAreNamedAfterTheOthersAreAddedAndPlaying) {
    open({"/m/b.mpg"}, true, {"http://example.org/x.mpg (not a local file)"});
    EXPECT_EQ(list().items(), QStringList{"/m/b.mpg"});
    EXPECT_EQ(player.state(), PlayerState::Playing);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("http://example.org/x.mpg (not a local file)"))
        << errors[0].toStdString();

    // Nothing left to add: the message alone, nothing else changes.
    errors.clear();
    player.clearCalls();
    open({}, true, {"/m/gone.mpg (no such file or folder)"});
    EXPECT_EQ(list().count(), 1);
    EXPECT_TRUE(player.calls().isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("/m/gone.mpg")) << errors[0].toStdString();
}

// The player's error and the refusal have to arrive in a single message. The file stays in the
// list though it could not be opened.
TEST_F(OpenFiles, AFileThatFailsToOpenIsReportedWithTheRefusals) {
    open({"/m/broken.avi"}, true, {"/m/gone.mpg (no such file or folder)"});
    EXPECT_EQ(list().items(), QStringList{"/m/broken.avi"});
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Unrecognized file format")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("/m/gone.mpg")) << errors[0].toStdString();
}

TEST_F(OpenFiles, AFullListPlaysWhatFitAndRefusesALine) {
    addABC();
    // With three of four rows taken, b.mpg gets row 3 and plays while c.mpg finds no room, which
    // gives one error line.
    list().setMaxCount(4);
    open({"/m/b.mpg", "/m/c.mpg"}, true);
    EXPECT_EQ(list().count(), 4);
    EXPECT_EQ(errors, QStringList{"Unable to insert a line"});
    EXPECT_EQ(controller.currentIndex(), 3);
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_EQ(player.fileName(), "/m/b.mpg");

    errors.clear();
    open({"/m/a.mpg"}, true);
    EXPECT_EQ(errors, QStringList{"Unable to insert a line"});
    EXPECT_EQ(controller.currentIndex(), 3);
}

struct InsertCase {
    int row;
    int currentBefore;
    int currentAfter;
};

TEST_F(OpenFiles, InsertingKeepsTheCurrentIndexOnItsItem) {
    // An index on or after the insertion row grows by the two files: inserting at 1 takes 1 to 3,
    // inserting at 2 leaves 1. Index 3 is already past the three items and belongs to none, so it
    // stays, as does -1.
    const InsertCase cases[] = {{0, 1, 3}, {1, 1, 3}, {2, 1, 1},  {3, 2, 2},
                                {0, 0, 2}, {0, 3, 3}, {1, -1, -1}};
    for (const InsertCase& c : cases) {
        list().clear();
        addABC();
        controller.setCurrentIndex(c.currentBefore);
        // The focus is on c.mpg and is checked by name below, because its row varies with the
        // case: 4 after an insert at 0, still 2 after one at 3.
        list().setFocusRow(2);
        insert(c.row, {"/m/x.mpg", "/m/y.mpg"});
        EXPECT_EQ(list().count(), 5);
        EXPECT_EQ(list().at(c.row), "/m/x.mpg");
        EXPECT_EQ(controller.currentIndex(), c.currentAfter)
            << "insert at " << c.row << ", current " << c.currentBefore;
        EXPECT_EQ(list().at(list().focusRow()), "/m/c.mpg");
    }
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(player.calls().isEmpty()) << "inserting loads nothing";
}

TEST_F(OpenFiles, InsertingIntoAnEmptyListFocusesTheFirstItem) {
    insert(0, {"/m/a.mpg"}, {"smb://server/share/b.avi (not a local file)"});
    EXPECT_EQ(list().items(), QStringList{"/m/a.mpg"});
    EXPECT_EQ(list().focusRow(), 0);
    EXPECT_EQ(list().selectedCount(), 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("smb://server/share/b.avi")) << errors[0].toStdString();
}

TEST_F(OpenFiles, MovingKeepsTheCurrentIndexOnThePlayingFile) {
    add({"/m/a.mpg", "/m/b.mpg", "/m/c.mpg", "/m/a.mpg", "/m/b.mpg"});
    list().setFocusRow(2);
    controller.setCurrentIndex(2);
    play();
    ASSERT_EQ(player.fileName(), "/m/c.mpg");
    player.clearCalls();

    // The current item among the moved ones, then one that was not moved.
    select({0, 2});
    // Rows 0 and 2, a.mpg and c.mpg, leave b, a, b behind and go after them in their old order, so
    // c.mpg ends in row 4 and takes index, focus and loaded row along.
    move(5);
    EXPECT_EQ(list().items(),
              QStringList({"/m/b.mpg", "/m/a.mpg", "/m/b.mpg", "/m/a.mpg", "/m/c.mpg"}));
    EXPECT_EQ(controller.currentIndex(), 4);
    EXPECT_EQ(selectedRows(), QList<int>({3, 4}));
    EXPECT_EQ(list().focusRow(), 4);
    // The row of the open file goes with it too.
    EXPECT_EQ(controller.loadedRow(), 4);
    select({0});
    move(5);
    EXPECT_EQ(controller.currentIndex(), 3);
    EXPECT_EQ(controller.loadedRow(), 3);
    EXPECT_EQ(list().at(3), "/m/c.mpg");
    // Files inserted above it push it down.
    insert(1, {"/m/b.mpg"});
    EXPECT_EQ(controller.loadedRow(), 4);
    EXPECT_EQ(controller.currentIndex(), 4);
    // Row 5 is directly below c.mpg in row 4, so nothing above it changes and the loaded row
    // stays.
    insert(5, {"/m/a.mpg"});
    EXPECT_EQ(controller.loadedRow(), 4);
    EXPECT_EQ(list().at(4), "/m/c.mpg");
    EXPECT_TRUE(player.calls().isEmpty()) << "moving leaves the player alone";
    EXPECT_EQ(player.state(), PlayerState::Playing);

    // Auto-advance goes on from the current item's new place.
    controller.options().setAutoAdvance(true);
    player.finish();
    runTicks(10);
    EXPECT_EQ(controller.currentIndex(), 5);
    EXPECT_EQ(player.fileName(), list().at(5));
    EXPECT_TRUE(errors.isEmpty());
}

// Neither 9 nor -1 points at an item that could move, so reordering must not pull them into range.
// The second move works on the row the first one left selected.
TEST_F(OpenFiles, MovingLeavesAnIndexBeyondTheList) {
    addABC();
    controller.setCurrentIndex(9);
    select({0});
    move(3);
    EXPECT_EQ(controller.currentIndex(), 9);
    controller.setCurrentIndex(-1);
    move(0);
    EXPECT_EQ(controller.currentIndex(), -1);
}

} // namespace
