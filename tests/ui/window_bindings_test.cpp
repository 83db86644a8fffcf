// The window's controls reach the commands: keys, clicks and double clicks as a user makes them.
#include "control/Controller.h"
#include "support/FakePlayer.h"
#include "support/TestPrinting.h"
#include "ui/MainWindow.h"
#include "ui/PlaylistView.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class WindowBindings : public ::testing::Test {
protected:
    WindowBindings() {
        // The window saves its state when it goes: into a folder of this test's own.
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        auto fake = std::make_unique<FakePlayer>();
        player = fake.get();
        for (const char* f : {"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"})
            player->addFile(f, 3000);
        window = std::make_unique<MainWindow>(std::move(fake));
        window->setErrorPresenter([this](const QString&, const QString& m) { errors << m; });
        window->controller().positionTimer().stop();
        window->setFileChooser([] { return QStringList{"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"}; });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->addFiles();
    }

    Playlist& list() { return window->playlist(); }

    QTemporaryDir home;
    FakePlayer* player = nullptr;
    std::unique_ptr<MainWindow> window;
    QStringList errors;
};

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
