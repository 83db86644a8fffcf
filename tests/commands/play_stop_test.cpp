/*
 * Checks the play and stop buttons and the double click by the exact order of calls the fake
 * player logs. Three things are followed side by side: the player's mode, which of the two stacked
 * buttons lies in front, and whether list playback is on. They can disagree, as after a failed
 * open or a resume through the stop button, and the tests pin down those states. The log is
 * cleared between steps where just the last step's calls count.
 */
#include "CommandFixture.h"

#include <QTest>

namespace {

using PlayCommand = CommandTest;

TEST_F(PlayCommand, DoesNothingOnAnEmptyList) {
    click(form->PlayBtn);
    EXPECT_TRUE(player->calls().isEmpty());
    EXPECT_FALSE(stopInFront());
    EXPECT_FALSE(form->ListPlaying());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlayCommand, LoadsAndPlaysTheFocusItemAndSelectsTheCurrentOne) {
    addABC();
    // The focus is on 1 while the current index is still 0, which separates their roles: b.mpg is
    // opened, but row 0 gets selected.
    list().setItemIndex(1);
    click(form->PlayBtn);
    EXPECT_EQ(player->calls(), QStringList({"Close", "Open", "Play"}));
    EXPECT_EQ(player->openedNames(), QStringList({"/m/b.mpg"}));
    EXPECT_EQ(player->Mode(), MediaMode::Playing);
    // Nothing was selected, so the current index's item is; the index itself stays.
    EXPECT_EQ(selectedRows(), QList<int>({0}));
    EXPECT_EQ(form->FileIndex.Value(), 0);
    // The slider's range is the length of the opened file, 3000 ms for b.mpg.
    EXPECT_EQ(slider().MaxValue(), 3000);
    EXPECT_EQ(slider().Value(), 0);
    EXPECT_TRUE(stopInFront());
    EXPECT_TRUE(form->ListPlaying());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(PlayCommand, ResetsAnIndexAtOrBeyondTheEnd) {
    // Three items have the indexes 0 to 2, so 3 is the first one out of range and 7 lies well
    // beyond it.
    for (int index : {3, 7}) {
        addABC();
        form->FileIndex.setValue(index);
        click(form->PlayBtn);
        EXPECT_EQ(form->FileIndex.Value(), 0) << index;
        // Empties the list so that the next round has three items again; with six, an index of 3
        // would be valid.
        list().Clear();
    }
}

TEST_F(PlayCommand, ResumesAfterStopAndReloadsWhenStoppedAtTheEnd) {
    addABC();
    click(form->PlayBtn);
    player->advance(500);
    click(form->StopBtn);
    EXPECT_EQ(player->Mode(), MediaMode::Paused);
    // From here the log shows which way play went: a paused file is resumed where it stood, at
    // 500, while one stopped at its end is opened afresh and starts at 0.
    player->clearCalls();
    click(form->PlayBtn);
    EXPECT_EQ(player->calls(), QStringList({"Resume"}));
    EXPECT_EQ(player->Position(), 500);
    EXPECT_EQ(player->Mode(), MediaMode::Playing);

    player->finish();
    ASSERT_EQ(player->Mode(), MediaMode::Stopped);
    player->clearCalls();
    click(form->PlayBtn);
    EXPECT_EQ(player->calls(), QStringList({"Close", "Open", "Play"}));
    EXPECT_EQ(player->Position(), 0);
}

TEST_F(PlayCommand, SeeksTheNewFileToZeroOnlyWhenTheSliderWasElsewhere) {
    addABC();
    click(form->PlayBtn);
    // The slider was at 0 already, so setting it to 0 for the new file was no change and caused no
    // seek.
    EXPECT_TRUE(player->positionWrites().isEmpty());
    player->advance(1500);
    // The tick copies the position to the slider. When play later puts the slider back from 1500
    // to 0, that is a change, and it shows up as a setPosition between Open and Play.
    runTicks(1);
    ASSERT_EQ(slider().Value(), 1500);
    EXPECT_TRUE(player->positionWrites().isEmpty()) << "the timer's own writes never seek";
    player->finish();
    player->clearCalls();
    click(form->PlayBtn);
    EXPECT_EQ(player->calls(), QStringList({"Close", "Open", "setPosition", "Play"}));
    EXPECT_EQ(player->positionWrites(), QList<int>({0}));
}

TEST_F(PlayCommand, AFailedOpenLeavesTheStopButtonInFrontAndNothingOpen) {
    add({"/m/missing.mpg", "/m/a.mpg"});
    click(form->PlayBtn);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("missing.mpg")) << errors[0].toStdString();
    // The buttons swap before the file is opened, and list playback is switched on after that
    // succeeds, so a failure in between leaves the first done and the second not.
    EXPECT_TRUE(stopInFront());
    EXPECT_FALSE(form->ListPlaying());
    EXPECT_EQ(player->Mode(), MediaMode::NotReady);
    // The stop command that follows works without an error of its own.
    click(form->StopBtn);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(stopInFront());
    EXPECT_FALSE(form->ListPlaying());
}

using StopCommand = CommandTest;

TEST_F(StopCommand, PausesOrResumesAndEndsListPlayback) {
    addABC();
    click(form->PlayBtn);
    click(form->StopBtn);
    EXPECT_EQ(player->Mode(), MediaMode::Paused);
    EXPECT_FALSE(stopInFront());
    EXPECT_FALSE(form->ListPlaying());
    // The stop button is a toggle underneath: reached with Tab and Space while covered, it
    // resumes a paused file.
    form->StopBtn->setFocus();
    // The file plays again, but list playback stays off, so no successor would start at its end.
    QTest::keyClick(form->StopBtn, Qt::Key_Space);
    EXPECT_EQ(player->Mode(), MediaMode::Playing);
    EXPECT_FALSE(form->ListPlaying());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(StopCommand, WithNothingOpenEndsListPlaybackWithoutAnError) {
    add({"/m/missing.mpg"});
    click(form->PlayBtn);
    // Drops the error of the failed open, so that one raised by the stop command would stand out.
    errors.clear();
    click(form->StopBtn);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(form->ListPlaying());
    EXPECT_FALSE(stopInFront());
}

// Stop toggles between playing and paused; a file that has run to its end is neither, and must not
// start again.
TEST_F(StopCommand, LeavesAFileStoppedAtItsEndAlone) {
    addABC();
    click(form->PlayBtn);
    player->finish();
    player->clearCalls();
    click(form->StopBtn);
    EXPECT_EQ(player->Mode(), MediaMode::Stopped);
    EXPECT_FALSE(form->ListPlaying());
}

using DoubleClick = CommandTest;

TEST_F(DoubleClick, MakesTheFocusItemCurrentAndPlaysItEvenBeforeAnythingWasLoaded) {
    addABC();
    list().setItemIndex(2);
    form->guarded([&] { form->ListBox1DblClick(); });
    EXPECT_TRUE(errors.isEmpty());
    // The first Open is the double click's own load. Play then finds a stopped file and takes its
    // reload path, Close, Open and Play, so the same file is opened twice.
    EXPECT_EQ(player->calls(), QStringList({"Open", "Close", "Open", "Play"}));
    EXPECT_EQ(player->openedNames(), QStringList({"/m/c.mpg", "/m/c.mpg"}));
    EXPECT_EQ(form->FileIndex.Value(), 2);
    EXPECT_TRUE(stopInFront());
    EXPECT_TRUE(form->ListPlaying());
}

TEST_F(DoubleClick, StopsAnOpenFileFirst) {
    addABC();
    click(form->PlayBtn);
    player->clearCalls();
    list().setItemIndex(1);
    form->guarded([&] { form->ListBox1DblClick(); });
    // The file being played is stopped before the new one is loaded; the rest is the sequence of a
    // first double click.
    EXPECT_EQ(player->calls(), QStringList({"Stop", "Open", "Close", "Open", "Play"}));
    EXPECT_EQ(form->FileIndex.Value(), 1);
}

TEST_F(DoubleClick, AFailedLoadKeepsTheIndexAndDoesNotPlay) {
    add({"/m/a.mpg", "/m/broken.avi"});
    list().setItemIndex(1);
    form->guarded([&] { form->ListBox1DblClick(); });
    EXPECT_EQ(errors, QStringList({"broken.avi: Unrecognized file format"}));
    // The load comes before the index is changed and before play is called, so its failure leaves
    // index, buttons and list playback as they were. A failed play command differs: it leaves the
    // stop button in front.
    EXPECT_EQ(form->FileIndex.Value(), 0);
    EXPECT_FALSE(stopInFront());
    EXPECT_FALSE(form->ListPlaying());
}

TEST_F(DoubleClick, OnAnEmptyListDoesNothing) {
    form->guarded([&] { form->ListBox1DblClick(); });
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(player->calls().isEmpty());
}

TEST_F(DoubleClick, IsBoundToTheListsDoubleClick) {
    addABC();
    form->show();
    form->ListBox1->scrollToTop();
    // The rectangle is in viewport coordinates, which is why the click goes to the viewport and
    // not to the list. The focus is not set beforehand: the mouse has to move it to row 1.
    const QRect row = form->ListBox1->visualRect(list().model()->index(1, 0));
    QTest::mouseDClick(form->ListBox1->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(list().ItemIndex(), 1);
    EXPECT_EQ(form->FileIndex.Value(), 1);
    EXPECT_EQ(player->Mode(), MediaMode::Playing);
}

} // namespace
