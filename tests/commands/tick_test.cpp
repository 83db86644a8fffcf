/*
 * Runs the timer's handler by hand and checks both directions between player and slider. A tick
 * copies the position to the slider without seeking, while a change of the slider from elsewhere
 * seeks. On ticks whose count is a multiple of ten, a file found stopped with list playback and
 * AutoNext on is followed by the next item. The tests count ticks exactly, so an extra one would
 * shift the check.
 */
#include "CommandFixture.h"

#include <limits>

namespace {

// The helper runs no ticks itself, so a test on a new form starts counting at 0. It clears the
// call log last, so an empty log later means that nothing was started.
class Tick : public CommandTest {
protected:
    // Plays item 0 of a, b, c with list playback on and lets it reach its end.
    void playToEndOfFirst(bool autoNext = true, bool loop = false) {
        form->AutoNext->setChecked(autoNext);
        form->Loop->setChecked(loop);
        addABC();
        click(form->PlayBtn);
        player->finish();
        player->clearCalls();
    }
};

TEST_F(Tick, TheSliderFollowsTheMediaWithoutSeeking) {
    addABC();
    click(form->PlayBtn);
    player->advance(1234);
    runTicks(1);
    EXPECT_EQ(slider().Value(), 1234);
    EXPECT_TRUE(player->positionWrites().isEmpty());
    // The change event is attached again afterwards: a user's change seeks.
    slider().setValue(500);
    EXPECT_EQ(player->positionWrites(), QList<int>({500}));
}

TEST_F(Tick, TheEndOfFileCheckRunsOnEveryTenthTickAndMovesToTheNextItem) {
    playToEndOfFirst();
    // The count goes up before it is tested: nine ticks reach 9 and do nothing, the tenth reaches
    // 10 and runs the check.
    runTicks(9);
    EXPECT_TRUE(player->calls().isEmpty());
    runTicks(1);
    // The ticks had moved the slider away from 0, so resetting it for b.mpg adds the setPosition.
    EXPECT_EQ(player->calls(), QStringList({"Close", "Open", "setPosition", "Play"}));
    EXPECT_EQ(player->openedNames().last(), "/m/b.mpg");
    EXPECT_EQ(form->FileIndex.Value(), 1);
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    EXPECT_EQ(slider().MaxValue(), 3000);
    EXPECT_EQ(player->Mode(), MediaMode::Playing);
}

TEST_F(Tick, AtTheEndOfTheListWrapsOnlyWithLoop) {
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "loop" : "no loop");
        list().Clear();
        playToEndOfFirst(true, loop);
        // Puts the current index on the last row, although a.mpg is the file that ended. The
        // successor would be 3, equal to the count, so it becomes 0 with Loop and nothing starts
        // without it.
        form->FileIndex.setValue(2);
        list().setSelected(-1, false);
        list().setSelected(2, true);
        runTicks(10);
        if (loop) {
            EXPECT_EQ(form->FileIndex.Value(), 0);
            EXPECT_EQ(selectedRows(), QList<int>({0}));
            EXPECT_EQ(player->openedNames().last(), "/m/a.mpg");
            EXPECT_EQ(player->Mode(), MediaMode::Playing);
        } else {
            EXPECT_TRUE(player->calls().isEmpty());
            EXPECT_EQ(form->FileIndex.Value(), 2);
            // Reaching the end of the list does not switch list playback off.
            EXPECT_TRUE(form->ListPlaying());
            EXPECT_EQ(player->Mode(), MediaMode::Stopped);
        }
    }
}

TEST_F(Tick, AOneItemListWithLoopReplaysItself) {
    form->AutoNext->setChecked(true);
    form->Loop->setChecked(true);
    add({"/m/a.mpg"});
    click(form->PlayBtn);
    for (int round = 0; round < 3; ++round) {
        player->finish();
        // Ten ticks contain exactly one check, so a round replays the file once: one open from the
        // play button and three from the rounds make the 4 below.
        runTicks(10);
        EXPECT_EQ(player->Mode(), MediaMode::Playing) << round;
    }
    EXPECT_EQ(player->openedNames().size(), 4);
    EXPECT_EQ(selectedRows(), QList<int>({0}));
}

TEST_F(Tick, NoSuccessorWithoutAutoNextOrAfterTheStopCommand) {
    playToEndOfFirst(false);
    // Two checks pass, at 10 and 20, and both find AutoNext off. The file stays stopped, so the
    // check at 30 can still move on once the box is ticked.
    runTicks(20);
    EXPECT_TRUE(player->calls().isEmpty());
    // Checked again later while list playback is still on: the next item starts.
    form->AutoNext->setChecked(true);
    runTicks(10);
    EXPECT_EQ(form->FileIndex.Value(), 1);

    click(form->StopBtn); // pauses b and ends list playback
    click(form->StopBtn); // resumes b; list playback stays off
    player->finish();
    player->clearCalls();
    runTicks(20);
    EXPECT_TRUE(player->calls().isEmpty());
}

TEST_F(Tick, AWrapWithTheIndexPastTheEndGoesThrough) {
    playToEndOfFirst(true, true);
    // The list has rows 0 to 2, so there is no row 5 to deselect; the wrap must cope with that and
    // still select row 0.
    form->FileIndex.setValue(5);
    runTicks(10);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(form->FileIndex.Value(), 0);
    EXPECT_EQ(selectedRows(), QList<int>({0}));
}

TEST_F(Tick, TheCounterWrapsToZeroInsteadOfOverflowing) {
    playToEndOfFirst();
    // One more step would overflow an int, so the count restarts at 0.
    form->positionTracker().setTickCount(std::numeric_limits<int>::max());
    runTicks(1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(form->positionTracker().tickCount(), 0);
    // 0 is a multiple of ten: the check ran.
    EXPECT_EQ(form->FileIndex.Value(), 1);
}

TEST_F(Tick, AMissingNextItemIsReportedWithIndexAndSelectionAlreadyMoved) {
    form->AutoNext->setChecked(true);
    add({"/m/a.mpg", "/m/missing.mpg"});
    click(form->PlayBtn);
    player->finish();
    runTicks(10);
    ASSERT_EQ(errors.size(), 1);
    // Index and selection move before the file is opened, so they point at the item that failed.
    EXPECT_EQ(form->FileIndex.Value(), 1);
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    EXPECT_EQ(player->Mode(), MediaMode::NotReady);
    // With nothing open the check finds no stopped file and stays quiet.
    runTicks(20);
    EXPECT_EQ(errors.size(), 1);
}

using Seek = CommandTest;

// Pausing or finishing first sets the mode the seek starts from, and that mode must be the same
// afterwards.
TEST_F(Seek, MovesTheMediaAndPlaysOnOnlyWhenItWasPlaying) {
    struct Case {
        const char* name;
        bool pause;
        bool finish;
        MediaMode after;
    };
    const Case cases[] = {
        {"playing", false, false, MediaMode::Playing},
        {"paused", true, false, MediaMode::Paused},
        {"stopped at the end", false, true, MediaMode::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list().Clear();
        addABC();
        click(form->PlayBtn);
        if (c.pause)
            click(form->StopBtn);
        if (c.finish)
            player->finish();
        slider().setValue(c.finish ? 100 : 1000);
        EXPECT_EQ(player->Position(), c.finish ? 100 : 1000);
        EXPECT_EQ(player->Mode(), c.after);
        // Back to 0, so that the next case's write is a change again; setting 1000 over 1000 would
        // not seek.
        slider().setValue(0);
    }
}

TEST_F(Seek, FailuresAreSwallowed) {
    // No file is open, so the seek cannot succeed; the slider keeps its new value and no error is
    // presented.
    slider().setValue(50);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(slider().Value(), 50);
}

} // namespace
