/*
 * Drives the controller's periodic tick by hand against a fake player and checks what it does to
 * the slider, the current item, the selection and the player. A tick moves the slider to the
 * media's position, and on each tenth count it also looks for a file that has ended and starts its
 * successor. The tests set the player's state first, then run an exact number of ticks, and
 * compare the recorded calls. The Seek tests cover the other direction, where a slider change
 * moves the media.
 */
#include "CommandFixture.h"

#include <limits>
#include <QSignalSpy>

namespace {

class Tick : public CommandTest {
protected:
    // Plays item 0 of a, b, c with list playback on and lets it reach its end.
    void playToEndOfFirst(bool autoNext = true, bool loop = false) {
        controller.options().setAutoAdvance(autoNext);
        controller.options().setLoop(loop);
        addABC();
        play();
        player.finish();
        // Comes last so that the calls recorded afterwards are those made by the ticks, not by
        // adding and playing.
        player.clearCalls();
    }
};

TEST_F(Tick, TheSliderFollowsTheMediaWithoutSeeking) {
    addABC();
    play();
    player.advance(1234);
    runTicks(1);
    EXPECT_EQ(slider.value(), 1234);
    // If the tick's own slider change reached the seek handler, it would write 1234 back to the
    // player and disturb playback.
    EXPECT_TRUE(player.positionWrites().isEmpty());
    // The change event is attached again afterwards: a user's change seeks.
    slider.setValue(500);
    EXPECT_EQ(player.positionWrites(), QList<int>({500}));
}

TEST_F(Tick, TheEndOfFileCheckRunsOnEveryTenthTickAndMovesToTheNextItem) {
    playToEndOfFirst();
    // Counts 1 to 9 contain no multiple of ten, so the ended file is left alone until the next
    // tick.
    runTicks(9);
    EXPECT_TRUE(player.calls().isEmpty());
    runTicks(1);
    EXPECT_EQ(player.calls(), QStringList({"close", "open", "setPosition", "play"}));
    EXPECT_EQ(player.openedNames().last(), "/m/b.mpg");
    EXPECT_EQ(controller.currentIndex(), 1);
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    EXPECT_EQ(slider.maximum(), 3000);
    EXPECT_EQ(player.state(), PlayerState::Playing);
}

TEST_F(Tick, AtTheEndOfTheListWrapsOnlyWithLoop) {
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "loop" : "no loop");
        // Both rounds share one fixture, so the second must start from an empty list.
        list().clear();
        playToEndOfFirst(true, loop);
        // Only the index and the selection move to the last row; the ended file is still a. The
        // choice of successor goes by the index, so this is enough to reach the end of the list.
        // Row -1 stands for all rows when deselecting.
        controller.setCurrentIndex(2);
        list().setSelected(-1, false);
        list().setSelected(2, true);
        // Ten ticks in a row hold exactly one multiple of ten wherever the counter stands, so the
        // check runs once.
        runTicks(10);
        if (loop) {
            EXPECT_EQ(controller.currentIndex(), 0);
            EXPECT_EQ(selectedRows(), QList<int>({0}));
            EXPECT_EQ(player.openedNames().last(), "/m/a.mpg");
            EXPECT_EQ(player.state(), PlayerState::Playing);
        } else {
            EXPECT_TRUE(player.calls().isEmpty());
            EXPECT_EQ(controller.currentIndex(), 2);
            // Reaching the end does not switch list playback off; the file just stays stopped.
            EXPECT_TRUE(controller.isListPlaying());
            EXPECT_EQ(player.state(), PlayerState::Stopped);
        }
    }
}

TEST_F(Tick, AOneItemListWithLoopReplaysItself) {
    controller.options().setAutoAdvance(true);
    controller.options().setLoop(true);
    add({"/m/a.mpg"});
    play();
    for (int round = 0; round < 3; ++round) {
        player.finish();
        runTicks(10);
        EXPECT_EQ(player.state(), PlayerState::Playing) << round;
    }
    // One open from the play command and one for each of the three rounds: the item is opened
    // anew, not merely rewound.
    EXPECT_EQ(player.openedNames().size(), 4);
    EXPECT_EQ(selectedRows(), QList<int>({0}));
}

TEST_F(Tick, NoSuccessorWithoutAutoAdvanceOrAfterThePauseCommand) {
    playToEndOfFirst(false);
    // Twenty ticks hold two checks, so a successor delayed by one check would show as well.
    runTicks(20);
    EXPECT_TRUE(player.calls().isEmpty());
    // Checked again later while list playback is still on: the next item starts.
    controller.options().setAutoAdvance(true);
    runTicks(10);
    EXPECT_EQ(controller.currentIndex(), 1);

    pause(); // pauses b and ends list playback
    pause(); // resumes b; list playback stays off
    player.finish();
    player.clearCalls();
    // Automatic advance is still on here, so the ended list playback alone must hold the next item
    // back.
    runTicks(20);
    EXPECT_TRUE(player.calls().isEmpty());
}

TEST_F(Tick, AWrapWithTheIndexPastTheEndGoesThrough) {
    playToEndOfFirst(true, true);
    // The list has three rows, so 5 is no valid index. With loop on it counts as past the end and
    // wraps to 0 without an error.
    controller.setCurrentIndex(5);
    runTicks(10);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(controller.currentIndex(), 0);
    EXPECT_EQ(selectedRows(), QList<int>({0}));
}

TEST_F(Tick, TheCounterWrapsToZeroInsteadOfOverflowing) {
    playToEndOfFirst();
    // One more increment would overflow a signed int, which is undefined behaviour in C++, so the
    // counter must be reset before it is raised.
    controller.tracker().setTickCount(std::numeric_limits<int>::max());
    runTicks(1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(controller.tracker().tickCount(), 0);
    // 0 is a multiple of ten: the check ran.
    EXPECT_EQ(controller.currentIndex(), 1);
}

TEST_F(Tick, AMissingNextItemIsReportedWithIndexAndSelectionAlreadyMoved) {
    controller.options().setAutoAdvance(true);
    add({"/m/a.mpg", "/m/missing.mpg"});
    play();
    player.finish();
    // The index and the selection move before the file is opened, so a failed open leaves them on
    // the missing item, and the old file is already closed.
    runTicks(10);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(controller.currentIndex(), 1);
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    EXPECT_EQ(player.state(), PlayerState::NotReady);
    // With nothing open the check finds no stopped file and stays quiet.
    runTicks(20);
    EXPECT_EQ(errors.size(), 1);
}

using Seek = CommandTest;

TEST_F(Seek, MovesTheMediaAndPlaysOnOnlyWhenItWasPlaying) {
    struct Case {
        const char* name;
        bool pause;
        bool finish;
        PlayerState after;
    };
    const Case cases[] = {
        {"playing", false, false, PlayerState::Playing},
        {"paused", true, false, PlayerState::Paused},
        {"stopped at the end", false, true, PlayerState::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list().clear();
        addABC();
        play();
        if (c.pause)
            pause();
        if (c.finish)
            player.finish();
        // Setting the slider stands for the user's drag, and its change signal carries the seek to
        // the player.
        slider.setValue(c.finish ? 100 : 1000);
        EXPECT_EQ(player.position(), c.finish ? 100 : 1000);
        EXPECT_EQ(player.state(), c.after);
        // A slider signals only a changed value, so going back to 0 lets the next row's 1000 count
        // as a change.
        slider.setValue(0);
    }
}

TEST_F(Seek, FailuresAreSwallowed) {
    // Nothing is open, so the seek cannot succeed. The slider keeps the user's value and no error
    // box appears.
    slider.setValue(50);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(slider.value(), 50);
}

} // namespace

TEST_F(Tick, ListenersHearOnlyOfTicksThatChangedTheStateTheItemOrTheFile) {
    QSignalSpy changed(&controller, &Controller::changed);
    playToEndOfFirst();
    // Drops the notices caused by adding and playing, so the counts below start from the ended
    // file.
    changed.clear();
    // The file ended before this tick: the first tick tells of it, the next ones do not.
    runTicks(1);
    EXPECT_EQ(changed.count(), 1);
    runTicks(8);
    EXPECT_EQ(changed.count(), 1);
    // The tenth moves on to the next item.
    runTicks(1);
    EXPECT_EQ(controller.currentIndex(), 1);
    EXPECT_EQ(changed.count(), 2);
    // Playing on moves only the thumb.
    player.advance(500);
    // These are ticks 11 to 15, which include no end-of-file check and change only the position.
    runTicks(5);
    EXPECT_EQ(changed.count(), 2);
}
