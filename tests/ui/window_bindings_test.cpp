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

// Playing shows the pause button in the play button's place, and the other way round; the one
// not shown is hidden, not covered, and a keyboard on it moves to its twin.
TEST_F(WindowBindings, OnlyOneOfThePlayAndPauseButtonsIsThere) {
    const auto shown = [&] {
        return std::pair{window->playButton->isVisible(), window->pauseButton->isVisible()};
    };
    EXPECT_EQ(shown(), std::pair(true, false));
    QTest::mouseClick(window->playButton, Qt::LeftButton);
    ASSERT_EQ(player->state(), PlayerState::Playing);
    EXPECT_EQ(shown(), std::pair(false, true));
    QTest::mouseClick(window->pauseButton, Qt::LeftButton);
    ASSERT_EQ(player->state(), PlayerState::Paused);
    EXPECT_EQ(shown(), std::pair(true, false));
    // Space on the button Tab reached presses it, and the keyboard stays in its place.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->playButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window->playButton, Qt::Key_Space);
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_TRUE(window->pauseButton->hasFocus());
    QTest::keyClick(window->pauseButton, Qt::Key_Space);
    EXPECT_EQ(player->state(), PlayerState::Paused);
    EXPECT_FALSE(window->controller().isListPlaying());
    EXPECT_TRUE(window->playButton->hasFocus());
    EXPECT_EQ(shown(), std::pair(true, false));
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
