// Where the keyboard's focus goes, as in media players: the picture takes it from a click,
// buttons and check boxes from Tab only, so Space plays and pauses after any use of the mouse;
// the window's keys hold in full screen too.
#include "ui/FullScreenMode.h"
#include "ui/OpenDialog.h"
#include "ui/Panels.h"
#include "ui/PlaylistDialogs.h"
#include "ui/PlaylistView.h"
#include "ui/PositionSlider.h"
#include "ui/VideoView.h"
#include "WindowFixture.h"

#include <functional>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <utility>
#include <vector>

namespace {

class FocusRules : public ShownWindow {
protected:
    void SetUp() override {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // Space as the user presses it: to whatever has the focus.
    void pressSpace() { QTest::keyClick(focused() ? focused() : window.get(), Qt::Key_Space); }
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    QList<QWidget*> controls() const {
        return {window->autoAdvanceBox, window->loopBox,    window->clearButton,
                window->addButton,      window->playButton, window->pauseButton};
    }
};

TEST_F(FocusRules, APressOnThePictureGivesItTheFocusAndSpaceThenPlaysAndPauses) {
    EXPECT_EQ(focused(), window->playlistView);
    click(window->videoView);
    EXPECT_EQ(focused(), window->videoView);
    pressSpace();
    EXPECT_EQ(player->state(), PlayerState::Playing);
    pressSpace();
    EXPECT_EQ(player->state(), PlayerState::Paused);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(FocusRules, ButtonsAndCheckBoxesTakeTheFocusFromTabOnly) {
    for (QWidget* control : controls())
        EXPECT_EQ(control->focusPolicy(), Qt::TabFocus) << control->objectName().toStdString();
    // A click leaves the focus where it was: on the list, Space still plays and pauses.
    click(window->loopBox);
    EXPECT_TRUE(window->loopBox->isChecked());
    click(window->playButton);
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_EQ(focused(), window->playlistView);
    pressSpace();
    EXPECT_EQ(player->state(), PlayerState::Paused);
    // The add button's dialog, cancelled.
    int dialogs = 0;
    window->setFileChooser([&] {
        ++dialogs;
        return QStringList();
    });
    click(window->addButton);
    EXPECT_EQ(dialogs, 1);
    pressSpace();
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_EQ(dialogs, 1) << "Space opened the dialog again";
}

// The window's file dialogs, the real ones, cancelled: the window is active again with the
// focus where it was, so Space reaches the picture.
TEST_F(FocusRules, ADialogGivesTheFocusBackWhenItGoes) {
    OpenDialog open;
    PlaylistDialogs playlists;
    const std::vector<std::pair<const char*, std::function<void()>>> dialogs{
        {"open", [&] { open.execute(window.get()); }},
        {"save list", [&] { playlists.chooseSaveFile(window.get()); }},
        {"add list", [&] { playlists.choosePlaylists(window.get()); }}};
    for (const auto& [name, run] : dialogs) {
        click(window->videoView);
        ASSERT_EQ(focused(), window->videoView) << name;
        bool shown = false;
        // Cancelled once it is up and active.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isActiveWindow()) {
                shown = true;
                dialog->reject();
            }
        });
        closer.start(10);
        run();
        EXPECT_TRUE(shown) << name;
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get())) << name;
        EXPECT_EQ(focused(), window->videoView) << name;
        const PlayerState before = player->state();
        pressSpace();
        EXPECT_NE(player->state(), before) << name << ": Space did not play or pause";
    }
}

TEST_F(FocusRules, ATabReachedButtonTakesSpaceUntilTheMouseIsUsed) {
    int dialogs = 0;
    window->setFileChooser([&] {
        ++dialogs;
        return QStringList();
    });
    window->addButton->setFocus(Qt::TabFocusReason);
    pressSpace();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(focused(), window->addButton);
    // A click on another button, on a check box, or on no control at all: Space is the
    // window's again.
    const std::function<void()> clicks[] = {
        [&] { click(window->loopBox); },
        [&] { click(window->autoAdvanceBox); },
        [&] { QTest::mouseClick(window->buttonPanel, Qt::LeftButton, {}, QPoint(3, 3)); },
        [&] { click(window->addButton); },
    };
    for (const auto& useTheMouse : clicks) {
        window->setFileChooser([&] {
            ++dialogs;
            return QStringList();
        });
        window->addButton->setFocus(Qt::TabFocusReason);
        const PlayerState before = player->state();
        const int dialogsBefore = dialogs;
        useTheMouse();
        EXPECT_EQ(focused(), window->videoView);
        pressSpace();
        EXPECT_NE(player->state(), before);
        EXPECT_LE(dialogs, dialogsBefore + 1) << "Space opened the dialog";
    }
    // A click on the list or the slider gives the focus to them, as before.
    window->loopBox->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(window->playlistView->viewport(), Qt::LeftButton);
    EXPECT_EQ(focused(), window->playlistView);
}

TEST_F(FocusRules, TheWindowsKeysHoldInFullScreen) {
    window->playlistView->setFocus();
    list().setFocusRow(1);
    QTest::keyClick(window->playlistView, Qt::Key_F11);
    ASSERT_TRUE(window->fullScreen().isActive());
    // The list is hidden: the picture has the keys.
    EXPECT_EQ(focused(), window->videoView);
    // Enter plays the list's focus item.
    pressSpace();
    EXPECT_EQ(player->state(), PlayerState::Playing);
    pressSpace();
    EXPECT_EQ(player->state(), PlayerState::Paused);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(controller().currentIndex(), 1);
    EXPECT_EQ(player->fileName(), "/m/b.mpg");
    EXPECT_EQ(player->state(), PlayerState::Playing);
    // Delete removes the selected items, as on the list.
    list().setSelected(-1, false);
    list().setSelected(0, true);
    QTest::keyClick(focused(), Qt::Key_Delete);
    EXPECT_EQ(list().items(), QStringList({"/m/b.mpg", "/m/c.mpg"}));
    // From the slider too.
    window->positionSlider->setFocus();
    QTest::keyClick(window->positionSlider, Qt::Key_Space);
    EXPECT_EQ(player->state(), PlayerState::Paused);
    // Esc leaves, and the list has the focus back.
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_FALSE(window->fullScreen().isActive());
    EXPECT_EQ(focused(), window->playlistView);
    // In the window, Enter and Delete elsewhere than on the list are nobody's.
    click(window->videoView);
    const QStringList items = list().items();
    QTest::keyClick(focused(), Qt::Key_Delete);
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(list().items(), items);
    EXPECT_EQ(player->state(), PlayerState::Paused);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(FocusRules, AfterPlayTabReachesThePauseButtonInThePlayButtonsPlace) {
    click(window->playButton);
    window->playlistView->setFocus();
    std::vector<QWidget*> visited;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        visited.push_back(focused());
    }
    EXPECT_EQ(visited, (std::vector<QWidget*>{window->autoAdvanceBox, window->loopBox,
                                              window->clearButton, window->addButton,
                                              window->pauseButton, window->positionSlider}));
}

} // namespace
