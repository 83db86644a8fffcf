// Full screen: the video alone on the whole screen, the slider over it while the mouse moves,
// the window back as it was afterwards, and the saved placement always the normal one.
#include "ui/FullScreenMode.h"
#include "ui/Panels.h"
#include "ui/PlaylistView.h"
#include "ui/PositionSlider.h"
#include "ui/VideoView.h"
#include "WindowFixture.h"

#include <QFile>
#include <QScreen>

namespace {

// Adds screen geometry, layout snapshots and a double click to the shared window fixture. The
// window system may apply a full-screen change some time after it is requested, so tests that
// compare geometry first wait until the window's rectangle equals screenRect().
class FullScreen : public ShownWindow {
protected:
    FullScreenMode& mode() { return window->fullScreen(); }
    QRect screenRect() const { return window->screen()->geometry(); }

    // Where everything is, to compare before and after.
    struct Layout {
        QRect window;
        QRect listPanel;
        QRect videoPanel;
        QRect videoView;
        QRect slider;
        Qt::WindowStates states;
        bool listVisible;
        // The picture's background, which turns black in full screen and must return to its former
        // colour.
        QColor videoFace;
        // Defaulted, so a new field joins the comparison by itself; layout() fills the struct by
        // position and must keep the same order.
        bool operator==(const Layout&) const = default;
    };
    Layout layout() const {
        // WindowActive is masked out because activation can change between two snapshots without
        // the layout being any different.
        return {window->geometry(),
                window->listPanel->geometry(),
                window->videoPanel->geometry(),
                window->videoView->geometry(),
                window->positionSlider->geometry(),
                window->windowState() & ~Qt::WindowActive,
                window->listPanel->isVisible(),
                window->videoView->palette().color(QPalette::Button)};
    }
    // Press, release, double click and release, as a user's double click comes.
    void doubleClickVideo() {
        // Taken once before the events, since the double click itself can resize the view; the
        // release then goes to the same point.
        const QPoint middle = window->videoView->rect().center();
        QTest::mouseDClick(window->videoView, Qt::LeftButton, {}, middle);
        QTest::mouseRelease(window->videoView, Qt::LeftButton, {}, middle);
    }
};

TEST_F(FullScreen, TheVideoAloneCoversTheScreenWithTheSliderOverItsBottom) {
    QWidget* const videoParent = window->videoView->parentWidget();
    doubleClickVideo();
    // The mode is active as soon as the double click has been handled, while the geometry may lag
    // behind, hence the wait further down.
    ASSERT_TRUE(mode().isActive());
    EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screenRect(); }));
    EXPECT_FALSE(window->listPanel->isVisible());
    EXPECT_EQ(window->videoPanel->geometry(), window->rect());
    EXPECT_EQ(window->videoView->geometry(), window->videoPanel->rect());
    // The picture stays where it was (an OpenGL one keeps its context), an ordinary widget.
    EXPECT_EQ(window->videoView->parentWidget(), videoParent);
    // A zero id means that the widget has no native window of its own, so picture and slider are
    // stacked by Qt like other child widgets.
    EXPECT_FALSE(window->videoView->internalWinId());
    EXPECT_FALSE(window->positionSlider->internalWinId());
    EXPECT_EQ(window->videoView->palette().color(QPalette::Button), QColor(Qt::black));
    const QRect slider = window->positionSlider->geometry();
    EXPECT_TRUE(window->positionSlider->isVisible());
    EXPECT_EQ(slider.bottom(), window->videoPanel->rect().bottom());
    EXPECT_EQ(slider.width(), window->width());
    EXPECT_EQ(slider.height(), 34);
    // It lies over the video.
    EXPECT_EQ(window->videoPanel->childAt(slider.center()), window->positionSlider);
}

TEST_F(FullScreen, TheSliderAndThePointerHideAfterStillnessAndComeBackWithAMove) {
    QTimer& timer = mode().hideTimer();
    EXPECT_EQ(FullScreenMode::kHideDelayMs, 2000);
    // Two seconds pass: the timer runs out now, once.
    const auto letTheDelayPass = [&] {
        // These assertions leave only the lambda, not the test, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop there too.
        ASSERT_TRUE(timer.isActive());
        ASSERT_EQ(timer.interval(), FullScreenMode::kHideDelayMs);
        timer.start(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mode().controlsShown(); }));
        // start(0) also replaced the stored interval. Without restoring it, a later start() with
        // no argument would run with 0 ms, and the interval check at the top of the helper would
        // fail on its second use.
        timer.setInterval(FullScreenMode::kHideDelayMs);
    };
    mode().enter();
    EXPECT_TRUE(mode().controlsShown());
    ASSERT_NO_FATAL_FAILURE(letTheDelayPass());
    EXPECT_FALSE(window->positionSlider->isVisible());
    EXPECT_EQ(window->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(window->videoView->cursor().shape(), Qt::BlankCursor);
    // A move brings both back and starts the count again.
    QTest::mouseMove(window->videoView, {40, 40});
    EXPECT_TRUE(mode().controlsShown());
    EXPECT_TRUE(window->positionSlider->isVisible());
    EXPECT_NE(window->cursor().shape(), Qt::BlankCursor);
    EXPECT_NE(window->videoView->cursor().shape(), Qt::BlankCursor);
    ASSERT_NO_FATAL_FAILURE(letTheDelayPass());
    // A press too.
    QTest::mousePress(window->videoView, Qt::LeftButton, {}, {60, 60});
    EXPECT_TRUE(mode().controlsShown());
    QTest::mouseRelease(window->videoView, Qt::LeftButton, {}, {60, 60});
    // Leaving shows them for good.
    mode().leave();
    EXPECT_TRUE(window->positionSlider->isVisible());
    EXPECT_NE(window->cursor().shape(), Qt::BlankCursor);
    // A timer left running would hide the slider and the pointer in the ordinary window two
    // seconds later.
    EXPECT_FALSE(timer.isActive());
}

TEST_F(FullScreen, LeavingBringsTheWindowBackExactlyAsItWas) {
    // Each round enters with F11 and differs only in how it leaves, so all three exits are held to
    // the same snapshot.
    for (const char* way : {"double click", "F11", "Esc"}) {
        SCOPED_TRACE(way);
        // Entered with the key: a click on the picture would give the picture the focus.
        window->positionSlider->setFocus();
        const Layout before = layout();
        QTest::keyClick(window.get(), Qt::Key_F11);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screenRect(); }));
        // Proves that the snapshot notices full screen at all; otherwise the comparison after
        // leaving could pass without anything having been restored.
        ASSERT_NE(layout(), before);
        if (QString(way) == "double click")
            doubleClickVideo();
        else
            QTest::keyClick(window.get(), QString(way) == "F11" ? Qt::Key_F11 : Qt::Key_Escape);
        ASSERT_FALSE(mode().isActive());
        ASSERT_TRUE(QTest::qWaitFor([&] { return layout() == before; }));
        // This holds for the double click too, although that lands on the picture and not on the
        // slider.
        EXPECT_TRUE(window->positionSlider->hasFocus());
    }
}

TEST_F(FullScreen, AMaximizedWindowComesBackMaximized) {
    // Kept so that the wait below can tell a finished maximize from one where only the state flag
    // has changed.
    const QRect normal = window->geometry();
    window->showMaximized();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->isMaximized() && window->geometry() != normal; }));
    const Layout before = layout();
    const WindowPlacement saved = window->savedState().placement;
    // A maximized window is saved with 3, a normal one with 1, as the next test shows.
    EXPECT_EQ(saved.showCmd, 3);
    mode().enter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screenRect(); }));
    // Entering full screen must alter neither the saved rectangle nor the 3, or the window would
    // lose its maximized state on the next start.
    EXPECT_EQ(window->savedState().placement, saved);
    mode().leave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout() == before; }));
    EXPECT_TRUE(window->isMaximized());
}

TEST_F(FullScreen, ASaveWhileFullScreenRecordsTheNormalWindow) {
    window->move(120, 80);
    window->resize(700, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry().size() == QSize(700, 500); }));
    // Taken after the resize has arrived and before full screen, so it is the reference for both
    // the state in memory and the stored file.
    const WindowPlacement normal = window->savedState().placement;
    EXPECT_EQ(normal.showCmd, 1);
    // The right edge is exclusive: the difference is the full width of 700, not 699 as it would be
    // with QRect::right().
    EXPECT_EQ(normal.right - normal.left, 700);
    mode().enter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == screenRect(); }));
    EXPECT_EQ(window->savedState().placement, normal);
    // A close in full screen writes it too.
    window->close();
    QFile store(window->stateStorage().filePath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(store.readAll());
    EXPECT_TRUE(text.contains(QString("\"NormPos\"=\"%1,%2,%3,%4\"")
                                  .arg(normal.left)
                                  .arg(normal.top)
                                  .arg(normal.right)
                                  .arg(normal.bottom)))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\"ShowCmd\"=\"1\"")) << text.toStdString();
}

// Runs the commands one after another in a single full-screen session, each starting from the
// state the previous one left, so their order matters to the count of opened files at the end.
TEST_F(FullScreen, EveryCommandAndAutoAdvanceLeaveItFullScreen) {
    Controller& c = controller();
    c.options().setAutoAdvance(true);
    mode().enter();
    // Looks beyond the mode's own flag, because a command could bring back the list or shrink the
    // video while isActive() still says true.
    const auto stillFullScreen = [&] {
        return mode().isActive() && window->geometry() == screenRect() &&
               !window->listPanel->isVisible() &&
               window->videoView->geometry() == window->videoPanel->rect();
    };
    ASSERT_TRUE(QTest::qWaitFor(stillFullScreen));
    const std::function<void()> steps[] = {
        [&] { c.run([&] { c.play(); }); },
        [&] {
            // Ends the current file, then runs the controller's ticks by hand so that auto-advance
            // can act without waiting for a timer.
            player->finish();
            for (int i = 0; i < 10; ++i)
                c.tick();
        },
        [&] { c.run([&] { c.next(); }); },
        [&] { c.run([&] { c.pause(); }); },
        [&] { c.run([&] { c.togglePlayback(); }); },
        [&] { c.run([&] { c.seekTo(1000); }); },
        [&] { c.run([&] { c.activateItem(); }); },
        [&] { c.run([&] { c.deleteSelected(); }); },
        [&] { c.run([&] { c.stop(); }); },
        [&] { c.run([&] { c.clearList(); }); },
        [&] { window->addFiles(); },
    };
    int step = 0;
    for (const auto& run : steps) {
        run();
        EXPECT_TRUE(stillFullScreen()) << "after step " << step;
        ++step;
    }
    // Shows that the steps really opened files, so the checks above were not passed by commands
    // that did nothing.
    EXPECT_EQ(player->openedNames().size(), 6);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

} // namespace
