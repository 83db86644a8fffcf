// The commands the desktop's media controls add: next and previous as auto-advance moves on,
// stop, a seek to a position, opening files to play them; and what the controller tells of the
// loaded row, a coming advance and seeks.
#include "CommandFixture.h"

#include <QSignalSpy>

namespace {

class NextPrevious : public CommandTest {
protected:
    void next() {
        controller.run([&] { controller.next(); });
    }
    void previous() {
        controller.run([&] { controller.previous(); });
    }
    void stop() {
        controller.run([&] { controller.stop(); });
    }
    void seekTo(int ms) {
        controller.run([&] { controller.seekTo(ms); });
    }
    // a, b, c with the current index and the selection on one row, nothing playing.
    void listAt(int current, bool loop = false) {
        addABC();
        controller.options().setLoop(loop);
        controller.setCurrentIndex(current);
        list().setSelected(-1, false);
        list().setSelected(current, true);
    }
};

TEST_F(NextPrevious, MoveAsAutoAdvanceDoesAndPlay) {
    listAt(0);
    next();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_EQ(player.calls(), QStringList({"close", "open", "play"}));
    EXPECT_EQ(player.openedNames(), QStringList({"/m/b.mpg"}));
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_EQ(controller.currentIndex(), 1);
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    EXPECT_EQ(controller.loadedRow(), 1);
    EXPECT_EQ(slider.maximum(), 3000);
    // List playback is on, as after the play command; auto-advance goes on from here.
    EXPECT_TRUE(controller.isListPlaying());
    EXPECT_TRUE(pauseInFront());
    // The focus is the user's: it stays.
    EXPECT_EQ(list().focusRow(), 0);

    previous();
    EXPECT_EQ(player.openedNames().last(), "/m/a.mpg");
    EXPECT_EQ(controller.currentIndex(), 0);
    EXPECT_EQ(selectedRows(), QList<int>({0}));
    EXPECT_EQ(player.state(), PlayerState::Playing);
}

TEST_F(NextPrevious, WrapRoundOnlyWithLoop) {
    struct Case {
        int current;
        bool loop;
        bool forward;
        int expected; // -1: nothing happens
    };
    const Case cases[] = {
        {2, false, true, -1},
        {2, true, true, 0},
        {0, false, false, -1},
        {0, true, false, 2},
        {1, false, true, 2},
        {1, false, false, 0},
        // An index past the end (a list refilled shorter): after the last item.
        {7, false, true, -1},
        {7, true, true, 0},
        {7, false, false, 2},
        // A negative stored index comes before the first item.
        {-3, false, true, 0},
        {-3, false, false, -1},
        {-3, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.current << (c.loop ? " looping" : "")
                                        << (c.forward ? " next" : " previous"));
        list().clear();
        addABC();
        controller.options().setLoop(c.loop);
        controller.setCurrentIndex(c.current);
        player.clearCalls();
        EXPECT_EQ(c.forward ? controller.hasNext() : controller.hasPrevious(), c.expected >= 0);
        c.forward ? next() : previous();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
        if (c.expected < 0) {
            EXPECT_TRUE(player.calls().isEmpty());
            EXPECT_EQ(controller.currentIndex(), c.current);
        } else {
            EXPECT_EQ(controller.currentIndex(), c.expected);
            EXPECT_EQ(player.openedNames(), QStringList({list().at(c.expected)}));
            EXPECT_EQ(player.state(), PlayerState::Playing);
        }
    }
}

TEST_F(NextPrevious, OnAnEmptyListDoNothing) {
    EXPECT_FALSE(controller.hasNext());
    EXPECT_FALSE(controller.hasPrevious());
    next();
    previous();
    EXPECT_TRUE(player.calls().isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(NextPrevious, AFileThatFailsShowsTheErrorAndTheIndexHasMoved) {
    add({"/m/a.mpg", "/m/broken.avi"});
    next();
    EXPECT_EQ(errors, QStringList({"broken.avi: Unrecognized file format"}));
    EXPECT_EQ(controller.currentIndex(), 1);
    EXPECT_EQ(player.state(), PlayerState::NotReady);
    EXPECT_FALSE(controller.isListPlaying());
}

TEST_F(NextPrevious, StopRewindsAndEndsListPlayback) {
    addABC();
    play();
    player.advance(1500);
    runTicks(1);
    stop();
    EXPECT_EQ(player.state(), PlayerState::Stopped);
    EXPECT_EQ(player.position(), 0);
    EXPECT_EQ(slider.value(), 0);
    EXPECT_FALSE(controller.isListPlaying());
    EXPECT_FALSE(pauseInFront());
    // Play then starts the focus item from its beginning.
    player.clearCalls();
    play();
    EXPECT_EQ(player.calls(), QStringList({"close", "open", "play"}));
    // With nothing open, stop only ends list playback.
    clear();
    player.close();
    player.clearCalls();
    stop();
    EXPECT_TRUE(player.calls().isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(NextPrevious, SeekToMovesTheMediaAndTheSliderAndTellsOfIt) {
    QSignalSpy seeked(&controller, &Controller::seeked);
    addABC();
    play();
    player.clearCalls();
    seeked.clear();
    seekTo(1200);
    EXPECT_EQ(player.positionWrites(), QList<int>({1200}));
    EXPECT_EQ(slider.value(), 1200);
    // Playing goes on from there.
    EXPECT_EQ(player.state(), PlayerState::Playing);
    ASSERT_EQ(seeked.count(), 1);
    EXPECT_EQ(seeked.at(0).at(0).toInt(), 1200);

    // The slider may already show the target while the media has moved on: it seeks anyway.
    player.advance(300);
    seekTo(1200);
    EXPECT_EQ(player.position(), 1200);
    EXPECT_EQ(seeked.count(), 2);

    // Limited to the file (paused: playing on from the end would start again); a user's move of
    // the slider tells of itself too.
    pause();
    seekTo(99999);
    EXPECT_EQ(player.position(), 2000);
    EXPECT_EQ(slider.value(), 2000);
    slider.setValue(100);
    EXPECT_EQ(seeked.count(), 4);
    EXPECT_EQ(seeked.last().at(0).toInt(), 100);
}

TEST_F(NextPrevious, ASeekWithNothingOpenTellsOfNothing) {
    QSignalSpy seeked(&controller, &Controller::seeked);
    seekTo(500);
    EXPECT_EQ(seeked.count(), 0);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(NextPrevious, OpenFilesAppendsAndPlaysTheFirstOfThemAsADoubleClickDoes) {
    addABC();
    list().setSelected(0, true);
    const IncomingFiles files({"/m/c.mpg", "/m/b.mpg"}, {});
    controller.run([&] { controller.openFiles(files, true); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_EQ(list().count(), 5);
    EXPECT_EQ(list().focusRow(), 3);
    EXPECT_EQ(selectedRows(), QList<int>({3}));
    EXPECT_EQ(controller.currentIndex(), 3);
    EXPECT_EQ(controller.loadedRow(), 3);
    EXPECT_EQ(player.openedNames().last(), "/m/c.mpg");
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_TRUE(controller.isListPlaying());

    // Without play, only appended.
    player.clearCalls();
    controller.run([&] { controller.openFiles(IncomingFiles({"/m/a.mpg"}, {}), false); });
    EXPECT_EQ(list().count(), 6);
    EXPECT_TRUE(player.calls().isEmpty());
}

TEST_F(NextPrevious, TheLoadedRowFollowsEveryLoadAndGoesWithTheRows) {
    EXPECT_EQ(controller.loadedRow(), -1);
    addABC();
    list().setFocusRow(2);
    play();
    EXPECT_EQ(controller.loadedRow(), 2);
    // The double click loads the focus item.
    list().setFocusRow(1);
    activate();
    EXPECT_EQ(controller.loadedRow(), 1);
    // Deleting reloads: the row of the item that took the focus.
    list().setSelected(-1, false);
    list().setSelected(0, true);
    list().setFocusRow(0);
    deleteSelected();
    EXPECT_EQ(player.openedNames().last(), "/m/b.mpg");
    EXPECT_EQ(controller.loadedRow(), 0);
    // Auto-advance.
    controller.options().setAutoAdvance(true);
    player.finish();
    runTicks(10);
    EXPECT_EQ(controller.loadedRow(), controller.currentIndex());
    // Clearing leaves no row.
    clear();
    EXPECT_EQ(controller.loadedRow(), -1);
}

TEST_F(NextPrevious, WillAdvanceOnlyWhenTheEndOfAFileIsFollowedByAnother) {
    addABC();
    controller.options().setAutoAdvance(true);
    play();
    EXPECT_FALSE(controller.willAdvance()); // playing
    player.finish();
    EXPECT_TRUE(controller.willAdvance());
    controller.options().setAutoAdvance(false);
    EXPECT_FALSE(controller.willAdvance());
    controller.options().setAutoAdvance(true);
    // On the last item only with loop.
    controller.setCurrentIndex(2);
    EXPECT_FALSE(controller.willAdvance());
    controller.options().setLoop(true);
    EXPECT_TRUE(controller.willAdvance());
    // List playback ended by the user.
    pause();
    EXPECT_FALSE(controller.willAdvance());
}

} // namespace
