// The window's controls reach the commands: keys, clicks and double clicks as a user makes them.
#include "ui/PlaylistView.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

using WindowBindings = ShownWindow;

TEST_F(WindowBindings, AHeldDeleteKeyDeletesOneItemAfterAnother) {
    window->playlistView->setFocus();
    list().setSelected(0, true);
    list().setFocusRow(0);
    for (int repeat = 0; repeat < 2; ++repeat)
        QTest::keyPress(window->playlistView, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_EQ(list().items(), QStringList({"/m/c.mpg"}));
    EXPECT_EQ(player->openedNames(), QStringList({"/m/b.mpg", "/m/c.mpg"}));
    // Other keys are the list's own.
    QTest::keyClick(window->playlistView, Qt::Key_Backspace);
    EXPECT_EQ(list().count(), 1);
}

TEST_F(WindowBindings, ACoveredPauseButtonStillTakesTabAndSpace) {
    QTest::mouseClick(window->playButton, Qt::LeftButton);
    ASSERT_EQ(player->state(), PlayerState::Playing);
    QTest::mouseClick(window->pauseButton, Qt::LeftButton);
    ASSERT_EQ(player->state(), PlayerState::Paused);
    // The play button lies on top now; the pause button is still reached from the keyboard.
    window->pauseButton->setFocus();
    QTest::keyClick(window->pauseButton, Qt::Key_Space);
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_FALSE(window->controller().isListPlaying());
}

TEST_F(WindowBindings, ADoubleClickOnARowPlaysIt) {
    window->playlistView->scrollToTop();
    const QRect row = window->playlistView->visualRect(list().model()->index(1, 0));
    QTest::mouseDClick(window->playlistView->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(list().focusRow(), 1);
    EXPECT_EQ(window->controller().currentIndex(), 1);
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_EQ(player->openedNames().last(), "/m/b.mpg");
}

TEST_F(WindowBindings, TheCheckBoxesAndTheOptionsFollowEachOther) {
    PlaybackOptions& options = window->controller().options();
    QTest::mouseClick(window->autoAdvanceBox, Qt::LeftButton);
    EXPECT_TRUE(options.autoAdvance());
    options.setLoop(true);
    EXPECT_TRUE(window->loopBox->isChecked());
    options.setAutoAdvance(false);
    EXPECT_FALSE(window->autoAdvanceBox->isChecked());
}

} // namespace
