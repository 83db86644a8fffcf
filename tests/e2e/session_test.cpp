// The real program on each kind of display it meets: the test X server, and natively on a
// headless Wayland compositor at scale 1 and 2. The same checks on every one: the window and its
// controls on the screen's pixels, its placement kept, a later launch handing over its files,
// the state saved on close, the screen kept awake while a clip plays, and a played clip's picture,
// drawn in software and through OpenGL.
#include "support/DbusSession.h"
#include "support/SessionSuite.h"
#include "support/SettingsFile.h"
#include "support/TestClips.h"
#include "support/Wait.h"
#include "support/WindowReader.h"
#include "support/XvfbSession.h"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using namespace MainWindowLayout;

// Clips long enough to be still playing whenever a test looks.
class Clips : public ClipFolder {
public:
    Clips() {
        make({TestClips::colourClip(QStringLiteral("red"), 60, path(QStringLiteral("red.mpg"))),
              TestClips::colourClip(QStringLiteral("blue"), 60, path(QStringLiteral("blue.mpg")))});
    }
};

const Clips& clips() {
    static const Clips shared;
    return shared;
}

class SessionE2E : public SessionSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SessionSuite::SetUp());
        ASSERT_TRUE(clips().ok());
    }
    void TearDown() override {
        SessionSuite::TearDown();
        for (auto& app : apps_) {
            if (app->isRunning()) {
                EXPECT_EQ(app->terminate(SIGTERM), 0) << app->output().toStdString();
            }
        }
    }

    // A run of the program with the test's own settings and runtime folders.
    AppProcess& launch(const QStringList& args = {}, const QProcessEnvironment& extra = {}) {
        apps_.push_back(std::make_unique<AppProcess>(
            session(), AppProcess::Options{config_.path(), args, runtime_.path(), {}, extra}));
        return *apps_.back();
    }
    // The first launch, once its window shows with the empty list's white painted.
    AppProcess& launchWindow(const QStringList& args = {}, const QProcessEnvironment& extra = {}) {
        AppProcess& app = launch(args, extra);
        EXPECT_TRUE(waitForWindow()) << app.output().toStdString();
        return app;
    }

    QString settingsPath() const { return settingsFilePath(config_.path()); }
    void writeSettings(const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(settingsPath()).path());
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray settings() const {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir config_;
    QTemporaryDir runtime_;
    std::vector<std::unique_ptr<AppProcess>> apps_;
};

// Every buffer size the program's Wayland surfaces were given, from its protocol log
// (WAYLAND_DEBUG). Objects are "wl_buffer@16" there up to libwayland 1.22, "wl_buffer#16" after.
QList<QSize> bufferSizes(const QString& protocolLog) {
    static const QRegularExpression createBuffer(QStringLiteral(
        R"(wl_shm_pool[@#]\d+\.create_buffer\(new id wl_buffer[@#]\d+, \d+, (\d+), (\d+), )"));
    QList<QSize> sizes;
    for (auto it = createBuffer.globalMatch(protocolLog); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes << QSize(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return sizes;
}

TEST_P(SessionE2E, TheWindowShowsItsControlsDrawnAtTheScreensOwnPixels) {
    QProcessEnvironment protocolLog;
    if (onWayland())
        protocolLog.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    AppProcess& app = launchWindow({}, protocolLog);
    ASSERT_FALSE(area.isEmpty());
    // The window's size in window pixels, whatever the screen's scale.
    EXPECT_EQ(area.size(), kSize * scale());
    if (!onWayland()) {
        // With no window manager a window sits where it was placed.
        EXPECT_EQ(area.topLeft(), kOrigin);
    }

    ASSERT_TRUE(waitUntil([](const WindowShot& w) {
        return w.at(kList.center()) == QColor(Qt::white) && w.playButtonInFront();
    })) << last.describe();
    const QColor face = last.face();
    const QColor white(Qt::white);
    // The video panel's face over its whole area, the list white and empty below the buttons,
    // the button area face-coloured, both options unchecked, the play button in front.
    EXPECT_EQ(last.picture(), Picture::Face) << last.describe();
    EXPECT_GT(countColour(last.image(), QRect(10, 10, 500, 480), face, 4), 500 * 480 * 99 / 100);
    EXPECT_GT(countColour(last.image(), kList.adjusted(4, 4, -4, -4), white, 4),
              (kList.width() - 8) * (kList.height() - 8) * 99 / 100);
    EXPECT_LT(countColour(last.image(), QRect(535, 4, 270, 100), white, 4), 270 * 100 / 2);
    EXPECT_EQ(last.listRows(), 0);
    EXPECT_FALSE(last.isChecked(kAutoAdvanceBox));
    EXPECT_FALSE(last.isChecked(kLoopBox));
    EXPECT_TRUE(last.playButtonInFront());
    // The video panel's sunken border: darker than the face at its top-left edge.
    EXPECT_LT(last.at({0, 300}).lightness(), face.lightness() - 40);

    if (onWayland()) {
        // Drawn at the screen's own pixels, not at the window's and scaled up by the
        // compositor: sharp at scale 2. The surface tells the compositor its buffers' scale;
        // buffers in shared memory (a window Qt draws itself, not through OpenGL) show their
        // size too.
        const QString log = app.output();
        if (scale() > 1) {
            EXPECT_TRUE(log.contains(QStringLiteral(".set_buffer_scale(%1)").arg(scale())))
                << log.right(2000).toStdString();
        }
        const QList<QSize> buffers = bufferSizes(log);
        if (!buffers.isEmpty()) {
            EXPECT_TRUE(buffers.contains(area.size())) << log.right(2000).toStdString();
            EXPECT_FALSE(scale() > 1 && buffers.contains(kSize));
        }
    }
    EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().right(2000).toStdString();
}

// A placement written on X11, with a size of its own: a run restores the size and, closing,
// writes the file back exactly as it was. On Wayland the window can neither learn nor choose
// its place, and Qt reports it at 0, 0 less its decorations: none of that may reach the file.
TEST_P(SessionE2E, AStoredPlacementSurvivesARunByteForByte) {
    QByteArray stored =
        StoredSession{{clips().path(QStringLiteral("red.mpg"))}, 0, true, false, {123, 77}}
            .exported();
    // As the program itself writes it (line feeds), and with a size of its own, 808x512.
    stored.replace("\r\n", "\n");
    stored.replace("\"123,77,934,619\"", "\"123,77,931,589\"");
    ASSERT_TRUE(stored.contains("\"NormPos\"=\"123,77,931,589\""));
    ASSERT_NO_FATAL_FAILURE(writeSettings(stored));

    // With Qt's own decorations on Wayland, whose margins made the position it reported.
    QProcessEnvironment decorated;
    decorated.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("0"));
    AppProcess& app = launchWindow({}, decorated);
    ASSERT_FALSE(area.isEmpty());
    if (onWayland()) {
        // The size came back; the decorations lie around it.
        EXPECT_GT(area.width(), 808 * scale());
        EXPECT_GT(area.height(), 512 * scale());
    } else {
        EXPECT_EQ(area, QRect(123, 77, 808, 512));
    }
    // Shown, so restored: the close saves what the restore read.
    EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().right(2000).toStdString();
    EXPECT_EQ(settings().toStdString(), stored.toStdString());
}

// A later launch hands its files to the window already running (the window's list shows them,
// the first plays) and ends at once; the close saves the list, the current file and the rest.
TEST_P(SessionE2E, ALaterLaunchHandsItsFilesToTheWindowWhichSavesThemOnClose) {
    AppProcess& first = launchWindow();
    ASSERT_TRUE(waitUntil([](const WindowShot& w) {
        return w.at(kList.center()) == QColor(Qt::white) && w.listRows() == 0;
    })) << last.describe();

    QProcessEnvironment token;
    token.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("tarnwick-e2e-token"));
    AppProcess& later = launch(
        {clips().path(QStringLiteral("red.mpg")), clips().path(QStringLiteral("blue.mpg"))}, token);
    EXPECT_EQ(later.waitForExit(30000), 0) << later.output().toStdString();
    EXPECT_TRUE(first.isRunning());

    ASSERT_TRUE(waitUntil([](const WindowShot& w) {
        return w.listRows() == 2 && w.stopButtonInFront() && w.picture() == Picture::Red;
    })) << last.describe();
    // One window only: nothing else on the screen (on Wayland, nothing of the engine's own).
    if (onWayland()) {
        const QImage screen = session().grabScreen();
        EXPECT_EQ(WaylandSession::occupiedArea(screen), area);
    }

    EXPECT_EQ(first.terminate(SIGTERM), 0) << first.output().right(2000).toStdString();
    const StoredKeys saved = readSettings(settings());
    const StoredValues list = saved.value(SettingsKeys::kList);
    EXPECT_EQ(list, StoredValues({{"Count", "2"},
                                  {"Item0", clips().path(QStringLiteral("red.mpg"))},
                                  {"Item1", clips().path(QStringLiteral("blue.mpg"))}}))
        << describe(saved);
    const StoredValues form = saved.value(SettingsKeys::kForm);
    EXPECT_TRUE(form.contains({"FileIndex_Value", "0"})) << describe(saved);
    EXPECT_TRUE(form.contains({"MPlayer_FileName", clips().path(QStringLiteral("red.mpg"))}))
        << describe(saved);
}

// The desktop's services are the same on every display: with the session bus's screen saver
// (a stand-in), the screen stays awake while a clip plays and is let go on pause and at quit;
// the desktop's media controls (playerctl) drive the player.
TEST_P(SessionE2E, TheScreenStaysAwakeWhileAClipPlaysWhateverTheDisplay) {
    DbusSession bus;
    ASSERT_TRUE(bus.isRunning());
    FakeScreenSaver screenSaver(bus, FakeScreenSaver::Kind::ScreenSaver);
    ASSERT_TRUE(screenSaver.isReady());
    QProcessEnvironment onBus;
    onBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    AppProcess& app = launchWindow({clips().path(QStringLiteral("red.mpg"))}, onBus);
    const auto calls = [&screenSaver] { return screenSaver.calls().join('|').toStdString(); };
    ASSERT_TRUE(waitWithEvents([&] { return screenSaver.held() == 1; }, 30000)) << calls();
    EXPECT_TRUE(waitUntil([](const WindowShot& w) {
        return w.stopButtonInFront() && w.picture() == Picture::Red;
    })) << last.describe();

    EXPECT_EQ(bus.run(QStringLiteral("playerctl"),
                      {QStringLiteral("--player=tarnwick"), QStringLiteral("pause")})
                  .exitCode,
              0);
    ASSERT_TRUE(waitWithEvents([&] { return screenSaver.held() == 0; }, 30000)) << calls();
    EXPECT_TRUE(waitUntil([](const WindowShot& w) { return w.playButtonInFront(); }))
        << last.describe();
    EXPECT_EQ(bus.run(QStringLiteral("playerctl"),
                      {QStringLiteral("--player=tarnwick"), QStringLiteral("play")})
                  .exitCode,
              0);
    ASSERT_TRUE(waitWithEvents([&] { return screenSaver.held() == 1; }, 30000)) << calls();
    EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().right(2000).toStdString();
    EXPECT_TRUE(waitWithEvents([&] { return screenSaver.held() == 0; }, 30000)) << calls();
    EXPECT_EQ(screenSaver.calls(),
              QStringList({"Inhibit 1", "UnInhibit 1", "Inhibit 2", "UnInhibit 2"}));
}

// The other way to draw the picture, OpenGL (forced here onto Mesa's software renderer, as there
// is no GPU), shows it on every display alike: the window's drawing turns to OpenGL with it.
// The checks above draw it in software.
TEST_P(SessionE2E, ThePictureDrawnThroughOpenGlShowsOnEveryDisplay) {
    QProcessEnvironment openGl;
    openGl.insert(QStringLiteral("TARNWICK_VIDEO"), QStringLiteral("opengl"));
    openGl.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    AppProcess& app = launchWindow({clips().path(QStringLiteral("red.mpg"))}, openGl);
    ASSERT_TRUE(waitUntil([](const WindowShot& w) {
        return w.stopButtonInFront() && w.picture() == Picture::Red && w.listRows() == 1;
    })) << last.describe()
        << app.output().right(2000).toStdString();
    // Opaque and filling its panel: no compositor background through it, no gap at its edges.
    const QRect video = kVideoArea.adjusted(1, 1, -1, -1);
    const QRect picture(video.left(), video.top() + video.height() / 2 - 10, video.width(), 20);
    EXPECT_EQ(pictureIn(last.image(), last.onImage(picture)), Picture::Red) << last.describe();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.process().processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("_dri.so") || mapped.contains("libgallium"));
    EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().right(2000).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Displays, SessionE2E, ::testing::Values(kX11, kWeston1, kWeston2),
                         [](const auto& info) { return info.param.name(); });

// A compositor that offers xdg-activation: the token a launch is given goes to the compositor
// with the window's request to be activated, the launch's own at its first show and a later
// launch's when it hands over its files; a spent token is never offered again.
class ActivationE2E : public SessionE2E {};

TEST_P(ActivationE2E, EachLaunchsTokenGoesWithTheWindowsActivationOnce) {
    QProcessEnvironment first;
    first.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    first.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("tarnwick-first-token"));
    AppProcess& app = launchWindow({}, first);
    ASSERT_FALSE(area.isEmpty());
    const auto activations = [&app] {
        static const QRegularExpression activate(QStringLiteral(
            R"(xdg_activation_v1[@#]\d+\.activate\("([^"]*)\", wl_surface[@#]\d+\))"));
        QStringList tokens;
        for (auto it = activate.globalMatch(app.output()); it.hasNext();)
            tokens << it.next().captured(1);
        return tokens;
    };
    ASSERT_TRUE(waitWithEvents([&] { return !activations().isEmpty(); }, 30000))
        << app.output().right(3000).toStdString();
    EXPECT_EQ(activations(), QStringList({"tarnwick-first-token"}));

    QProcessEnvironment token;
    token.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("tarnwick-later-token"));
    AppProcess& later = launch({clips().path(QStringLiteral("red.mpg"))}, token);
    EXPECT_EQ(later.waitForExit(30000), 0) << later.output().toStdString();
    ASSERT_TRUE(waitWithEvents([&] { return activations().size() == 2; }, 30000))
        << app.output().right(3000).toStdString();
    EXPECT_EQ(activations(), QStringList({"tarnwick-first-token", "tarnwick-later-token"}));
    ASSERT_TRUE(waitUntil([](const WindowShot& w) { return w.listRows() == 1; }))
        << last.describe();
}

INSTANTIATE_TEST_SUITE_P(Compositors, ActivationE2E, ::testing::Values(kSway1),
                         [](const auto& info) { return info.param.name(); });

} // namespace
