/*
 * Runs the play, pause and activate commands on a list and a recording player, and checks the
 * calls the player received, the button in front, list playback and the messages. Play resumes a
 * paused file or else loads the focus item, and leaves a valid current index alone, whereas
 * activating loads the focus item, makes it current and then plays it. Pause toggles a playing or
 * paused file but ends list playback either way. Where a call sequence is compared after some
 * setup, the recorded calls are cleared first, so that it belongs to the command under test.
 */
#include "CommandFixture.h"

namespace {

using PlayCommand = CommandTest;

TEST_F(PlayCommand, DoesNothingOnAnEmptyList) {
    play();
    EXPECT_TRUE(player.calls().isEmpty());
    EXPECT_FALSE(pauseInFront());
    EXPECT_FALSE(controller.isListPlaying());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlayCommand, LoadsAndPlaysTheFocusItemAndSelectsTheCurrentOne) {
    addABC();
    list().setFocusRow(1);
    play();
    EXPECT_EQ(player.calls(), QStringList({"close", "open", "play"}));
    EXPECT_EQ(player.openedNames(), QStringList({"/m/b.mpg"}));
    EXPECT_EQ(player.state(), PlayerState::Playing);
    // Nothing was selected, so the current index's item is; the index itself stays.
    EXPECT_EQ(selectedRows(), QList<int>({0}));
    EXPECT_EQ(controller.currentIndex(), 0);
    EXPECT_EQ(slider.maximum(), 3000);
    EXPECT_EQ(slider.value(), 0);
    EXPECT_TRUE(pauseInFront());
    EXPECT_TRUE(controller.isListPlaying());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlayCommand, ResetsAnIndexAtOrBeyondTheEnd) {
    for (int index : {3, 7}) {
        addABC();
        controller.setCurrentIndex(index);
        play();
        EXPECT_EQ(controller.currentIndex(), 0) << index;
        list().clear();
    }
}

TEST_F(PlayCommand, ResumesAfterStopAndReloadsWhenStoppedAtTheEnd) {
    addABC();
    play();
    player.advance(500);
    pause();
    EXPECT_EQ(player.state(), PlayerState::Paused);
    player.clearCalls();
    play();
    EXPECT_EQ(player.calls(), QStringList({"resume"}));
    EXPECT_EQ(player.position(), 500);
    EXPECT_EQ(player.state(), PlayerState::Playing);

    player.finish();
    ASSERT_EQ(player.state(), PlayerState::Stopped);
    player.clearCalls();
    play();
    // There is no setPosition among the calls: no tick ran, so the slider never left 0 and
    // resetting it changes nothing.
    EXPECT_EQ(player.calls(), QStringList({"close", "open", "play"}));
    EXPECT_EQ(player.position(), 0);
}

TEST_F(PlayCommand, SeeksTheNewFileToZeroOnlyWhenTheSliderWasElsewhere) {
    addABC();
    play();
    EXPECT_TRUE(player.positionWrites().isEmpty());
    player.advance(1500);
    runTicks(1);
    ASSERT_EQ(slider.value(), 1500);
    EXPECT_TRUE(player.positionWrites().isEmpty()) << "the timer's own writes never seek";
    player.finish();
    player.clearCalls();
    play();
    // Loading sets the slider from 1500 back to 0. That is a real change, so it reaches the player
    // as a seek, after open and before play.
    EXPECT_EQ(player.calls(), QStringList({"close", "open", "setPosition", "play"}));
    EXPECT_EQ(player.positionWrites(), QList<int>({0}));
}

TEST_F(PlayCommand, AFailedOpenLeavesTheStopButtonInFrontAndNothingOpen) {
    add({"/m/missing.mpg", "/m/a.mpg"});
    play();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("missing.mpg")) << errors[0].toStdString();
    // The button is switched although the open fails, so button and list playback differ here
    // until the stop command brings them together.
    EXPECT_TRUE(pauseInFront());
    EXPECT_FALSE(controller.isListPlaying());
    EXPECT_EQ(player.state(), PlayerState::NotReady);
    // The stop command that follows works without an error of its own.
    pause();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(pauseInFront());
    EXPECT_FALSE(controller.isListPlaying());
}

using PauseCommand = CommandTest;

TEST_F(PauseCommand, PausesOrResumesAndEndsListPlayback) {
    addABC();
    play();
    pause();
    EXPECT_EQ(player.state(), PlayerState::Paused);
    EXPECT_FALSE(pauseInFront());
    EXPECT_FALSE(controller.isListPlaying());
    // A toggle underneath: pressed again (covered, through the keyboard), it resumes.
    pause();
    EXPECT_EQ(player.state(), PlayerState::Playing);
    // Resuming this way does not bring list playback back, so the end of the file would not lead
    // on to the next one.
    EXPECT_FALSE(controller.isListPlaying());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PauseCommand, WithNothingOpenEndsListPlaybackWithoutAnError) {
    add({"/m/missing.mpg"});
    play();
    errors.clear();
    pause();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(controller.isListPlaying());
    EXPECT_FALSE(pauseInFront());
}

TEST_F(PauseCommand, LeavesAFileStoppedAtItsEndAlone) {
    addABC();
    play();
    player.finish();
    player.clearCalls();
    // At its end the file is Stopped, not Paused, so the toggle has nothing to resume and only
    // list playback ends.
    pause();
    EXPECT_EQ(player.state(), PlayerState::Stopped);
    EXPECT_FALSE(controller.isListPlaying());
}

using ActivateItem = CommandTest;

TEST_F(ActivateItem, MakesTheFocusItemCurrentAndPlaysItEvenBeforeAnythingWasLoaded) {
    addABC();
    list().setFocusRow(2);
    activate();
    EXPECT_TRUE(errors.isEmpty());
    // The first open is the activation loading the item itself; the close, open, play after it is
    // the play command's usual sequence, so the file is opened twice.
    EXPECT_EQ(player.calls(), QStringList({"open", "close", "open", "play"}));
    EXPECT_EQ(player.openedNames(), QStringList({"/m/c.mpg", "/m/c.mpg"}));
    EXPECT_EQ(controller.currentIndex(), 2);
    EXPECT_TRUE(pauseInFront());
    EXPECT_TRUE(controller.isListPlaying());
}

TEST_F(ActivateItem, StopsAnOpenFileFirst) {
    addABC();
    play();
    player.clearCalls();
    list().setFocusRow(1);
    activate();
    EXPECT_EQ(player.calls(), QStringList({"stop", "open", "close", "open", "play"}));
    EXPECT_EQ(controller.currentIndex(), 1);
}

TEST_F(ActivateItem, AFailedLoadKeepsTheIndexAndDoesNotPlay) {
    add({"/m/a.mpg", "/m/broken.avi"});
    list().setFocusRow(1);
    activate();
    EXPECT_EQ(errors, QStringList({"broken.avi: Unrecognized file format"}));
    // The load fails before the index is set and before play is reached, so the button stays as
    // well; the next command, by contrast, has already moved the index when its load fails.
    EXPECT_EQ(controller.currentIndex(), 0);
    EXPECT_FALSE(pauseInFront());
    EXPECT_FALSE(controller.isListPlaying());
}

TEST_F(ActivateItem, OnAnEmptyListDoesNothing) {
    activate();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(player.calls().isEmpty());
}

} // namespace
