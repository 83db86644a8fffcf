// The window's keys: Space plays and pauses wherever the focus is (the list included, which no
// longer selects with it), Enter on the list plays the focus item, F11 and Esc for full screen.
#include "ui/FullScreenMode.h"
#include "ui/PlaylistView.h"
#include "ui/PositionSlider.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

class Keys : public ShownWindow {};

TEST_F(Keys, SpaceOnTheListPlaysAndPausesAndSelectsNothing) {
    window->playlistView->setFocus();
    list().setSelected(-1, false);
    list().setSelected(1, true);
    list().setFocusRow(2);
    QTest::keyClick(window->playlistView, Qt::Key_Space);
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_TRUE(controller().isListPlaying());
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    QTest::keyClick(window->playlistView, Qt::Key_Space);
    EXPECT_EQ(player->state(), PlayerState::Paused);
    EXPECT_FALSE(controller().isListPlaying());
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    // With Ctrl it is still the list's: it toggles the focus item's selection.
    QTest::keyClick(window->playlistView, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(), QList<int>({1, 2}));
    EXPECT_EQ(player->state(), PlayerState::Paused);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(Keys, SpaceWhereverTheFocusIsButOnAButtonOrCheckBox) {
    // The slider, and the window with no control in focus.
    QWidget* noFocus = nullptr;
    for (QWidget* target : {static_cast<QWidget*>(window->positionSlider), noFocus}) {
        if (target)
            target->setFocus();
        else if (QWidget* focused = window->focusWidget())
            focused->clearFocus();
        QWidget* receiver = target ? target : window.get();
        const PlayerState before = player->state();
        QTest::keyClick(receiver, Qt::Key_Space);
        EXPECT_NE(player->state(), before) << (target ? "slider" : "window");
    }
    // A focused check box takes Space for itself, as keyboard users check it.
    window->loopBox->setFocus();
    const PlayerState beforeBox = player->state();
    QTest::keyClick(window->loopBox, Qt::Key_Space);
    EXPECT_TRUE(controller().options().loop());
    EXPECT_EQ(player->state(), beforeBox);
}

TEST_F(Keys, AHeldSpaceTogglesOnce) {
    window->playlistView->setFocus();
    QTest::keyPress(window->playlistView, Qt::Key_Space);
    for (int repeat = 0; repeat < 3; ++repeat)
        QTest::simulateEvent(window->playlistView, true, Qt::Key_Space, Qt::NoModifier, " ", true);
    QTest::keyRelease(window->playlistView, Qt::Key_Space);
    EXPECT_EQ(player->state(), PlayerState::Playing);
}

TEST_F(Keys, EnterOnTheListPlaysTheFocusItemAsADoubleClickDoes) {
    window->playlistView->setFocus();
    for (const auto& [key, row] : {std::pair{Qt::Key_Return, 2}, std::pair{Qt::Key_Enter, 1}}) {
        list().setFocusRow(row);
        QTest::keyClick(window->playlistView, key);
        EXPECT_EQ(controller().currentIndex(), row);
        EXPECT_EQ(player->openedNames().last(), list().at(row));
        EXPECT_EQ(player->state(), PlayerState::Playing);
        EXPECT_TRUE(controller().isListPlaying());
    }
    // Held down, it does not start the item again and again.
    player->clearCalls();
    QTest::simulateEvent(window->playlistView, true, Qt::Key_Return, Qt::NoModifier, "\r", true);
    EXPECT_TRUE(player->calls().isEmpty());
}

TEST_F(Keys, F11TogglesFullScreenAndEscLeavesIt) {
    window->playlistView->setFocus();
    FullScreenMode& fullScreen = window->fullScreen();
    QTest::keyClick(window->playlistView, Qt::Key_F11);
    EXPECT_TRUE(fullScreen.isActive());
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_FALSE(fullScreen.isActive());
    // The list had the focus before and has it again, so Esc there comes from the window.
    EXPECT_TRUE(window->playlistView->hasFocus());
    QTest::keyClick(window->playlistView, Qt::Key_F11);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(fullScreen.isActive());
    // Esc in the normal window is nobody's business here: the window stays.
    QTest::keyClick(window->playlistView, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(fullScreen.isActive());
}

TEST_F(Keys, TheSlidersOwnKeysStayItsOwn) {
    QTest::mouseClick(window->playButton, Qt::LeftButton);
    window->positionSlider->setFocus();
    QTest::keyClick(window->positionSlider, Qt::Key_End);
    EXPECT_EQ(window->positionSlider->range().value(), 3000);
    QTest::keyClick(window->positionSlider, Qt::Key_Home);
    EXPECT_EQ(window->positionSlider->range().value(), 0);
    QTest::keyClick(window->positionSlider, Qt::Key_Right);
    EXPECT_EQ(window->positionSlider->range().value(), 1);
    EXPECT_EQ(player->positionWrites(), QList<int>({3000, 0, 1}));
    EXPECT_EQ(player->state(), PlayerState::Playing);
}

} // namespace
