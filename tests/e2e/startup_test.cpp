#include "support/Wait.h"
#include "support/WindowReader.h"
#include "support/XvfbSession.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

using namespace MainWindowLayout;

class StartupE2E : public ::testing::Test {
protected:
    void TearDown() override { x.saveScreenOnFailure(); }

    XvfbSession x;
    QTemporaryDir config;
};

TEST_F(StartupE2E, WindowShowsItsLayoutFollowsResizesAndEndsOnSigterm) {
    ASSERT_TRUE(x.isRunning());
    AppProcess app(x, config.path());
    const qulonglong window = x.waitForWindow(kCaption);
    ASSERT_NE(window, 0u) << app.output().toStdString() << " state " << app.process().state()
                          << " exit " << app.process().exitCode();

    // Placed exactly at its designed bounds (no window manager, so frame = client area).
    const QRect bounds = x.windowGeometry(window);
    EXPECT_EQ(bounds, QRect(kOrigin, kSize));

    // Mapped is not yet painted: wait for the list's white.
    const QColor white(255, 255, 255);
    QImage shot;
    ASSERT_TRUE(waitWithEvents(
        [&] {
            shot = x.screenshot();
            return !shot.isNull() && shot.pixelColor(209 + 700, 100 + 400) == white;
        },
        30000));
    const QColor face = shot.pixelColor(209 + 250, 100 + 250);
    // The video panel: button face over its whole client area above the slider.
    EXPECT_GT(countColour(shot, QRect(209 + 10, 100 + 10, 500, 480), face, 2),
              500 * 480 * 99 / 100);
    EXPECT_NE(face, QColor(Qt::black));
    // The list fills the right panel below the button area, white and empty.
    EXPECT_GT(countColour(shot, QRect(209 + 540, 100 + 120, 260, 400), white, 2),
              260 * 400 * 99 / 100);
    // The button area above it is face-coloured, not list-white.
    EXPECT_LT(countColour(shot, QRect(209 + 535, 100 + 4, 270, 100), white, 2), 270 * 100 / 2);
    // The play button is the one in front: its caption is short, the stop button's is long.
    EXPECT_TRUE(WindowShot(shot).playButtonInFront());

    // A larger window: the right panel stays 280 wide, the list fills it below 111 pixels of
    // buttons, and the video panel takes the rest. The window's new size comes before its new
    // layout is painted: wait for the panels where they must be.
    x.xdotool({QStringLiteral("windowsize"), QString::number(window), QStringLiteral("1000"),
               QStringLiteral("700")});
    ASSERT_TRUE(
        waitWithEvents([&] { return x.windowGeometry(window).size() == QSize(1000, 700); }));
    const int panelLeft = 209 + 1000 - 280;
    const QRect list(panelLeft + 4, 100 + 120, 270, 570);
    const QRect video(209 + 10, 100 + 10, panelLeft - 209 - 20, 600);
    const auto laidOut = [&] {
        return countColour(shot, list, white, 2) > 270 * 570 * 99 / 100 &&
               countColour(shot, video, face, 2) > (panelLeft - 229) * 600 * 99 / 100;
    };
    waitWithEvents([&] {
        shot = x.screenshot();
        return laidOut();
    });
    EXPECT_GT(countColour(shot, list, white, 2), 270 * 570 * 99 / 100);
    EXPECT_GT(countColour(shot, video, face, 2), (panelLeft - 229) * 600 * 99 / 100);
    // The video panel's sunken border: darker than the face at its top-left edge.
    EXPECT_LT(shot.pixelColor(209, 400).lightness(), face.lightness() - 40);
    EXPECT_LT(shot.pixelColor(600, 100).lightness(), face.lightness() - 40);

    EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().toStdString();
}

TEST_F(StartupE2E, SigintAndSighupCloseTheWindowToo) {
    ASSERT_TRUE(x.isRunning());
    for (int sig : {SIGINT, SIGHUP}) {
        AppProcess app(x, config.path());
        ASSERT_NE(x.waitForWindow(kCaption), 0u)
            << app.output().toStdString() << " state " << app.process().state();
        EXPECT_EQ(app.terminate(sig), 0) << "signal " << sig;
    }
}

} // namespace
