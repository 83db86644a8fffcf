// The desktop around the real program, under an Xvfb and on a session bus of the test's own:
// playerctl drives it as the desktop's media controls do, a stand-in screen saver service sees
// its inhibitions, and the picture on the screen follows every command, full screen included.
#include "support/DbusSession.h"
#include "support/TestClips.h"
#include "support/Wait.h"
#include "support/WindowReader.h"
#include "support/XvfbSession.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <string>
#include <tuple>

namespace {

using namespace MainWindowLayout;

const QRect kWindow(kOrigin, kSize);
const QRect kScreen(0, 0, 1280, 1024);

// Solid colours, short and long, and a clip red for its first half and blue for its second.
class Clips : public ClipFolder {
public:
    static constexpr int kShortS = 2;
    static constexpr int kLongS = 8;
    static constexpr int kHalvesS = 20;

    Clips() {
        QList<QStringList> jobs;
        for (const char* colour : {"red", "lime", "blue"})
            for (int seconds : {kShortS, kLongS})
                jobs << TestClips::colourClip(QLatin1String(colour), seconds,
                                              path(colour, seconds));
        jobs << TestClips::redThenBlueClip(kHalvesS, halves());
        make(jobs);
    }
    QString path(const char* colour, int seconds) const {
        return ClipFolder::path(
            QStringLiteral("%1 %2s.mpg").arg(QLatin1String(colour)).arg(seconds));
    }
    QString halves() const { return ClipFolder::path(QStringLiteral("halves.mpg")); }
    static QString uri(const QString& path) {
        return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    }
};

class DesktopE2E : public XvfbSuite<Clips> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(XvfbSuite::SetUp());
        bus_ = std::make_unique<DbusSession>();
        ASSERT_TRUE(bus_->isRunning());
        screenSaver_ = std::make_unique<FakeScreenSaver>(*bus_, FakeScreenSaver::Kind::ScreenSaver);
        ASSERT_TRUE(screenSaver_->isReady());
        // The program takes the bus from the environment it is started in.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toLatin1());
        app_ = std::make_unique<AppProcess>(*x_, config_.path());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_NE(x_->waitForWindow(kCaption), 0u) << app_->output().toStdString();
        ASSERT_TRUE(until([&] {
            return bus_->run("playerctl", {"--list-all"}).output.trimmed() == "tarnwick";
        })) << "the player never appeared on the bus";
    }

    void TearDown() override {
        XvfbSuite::TearDown();
        if (app_ && app_->process().state() != QProcess::NotRunning) {
            EXPECT_EQ(app_->terminate(SIGTERM), 0) << app_->output().toStdString();
        }
        app_.reset();
        screenSaver_.reset();
        bus_.reset();
    }

    // Waits, running the event loop, until the condition holds; the last screen is kept.
    bool until(const std::function<bool()>& condition, int timeoutMs = 15000) {
        return waitWithEvents(condition, timeoutMs);
    }
    bool screenShows(const std::function<bool(const QImage&)>& condition, int timeoutMs = 15000) {
        return until(
            [&] {
                last_ = x_->screenshot();
                return !last_.isNull() && condition(last_);
            },
            timeoutMs);
    }
    Picture windowPicture() const {
        return pictureIn(last_, kPictureMiddle.translated(kWindow.topLeft()));
    }
    bool windowShows(Picture picture) {
        return screenShows([&](const QImage&) { return windowPicture() == picture; });
    }
    std::string described() const {
        return std::string("the window shows ") + nameOf(windowPicture()) +
               ", the screen's middle " +
               nameOf(
                   pictureIn(last_, QRect(kScreen.center() - QPoint(200, 200), QSize(400, 400))));
    }

    QString playerctl(const QStringList& args) {
        const DbusSession::Result r =
            bus_->run("playerctl", QStringList{"--player=tarnwick"} + args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.errors.toStdString();
        return r.output.trimmed();
    }
    bool statusIs(const QString& status) {
        return until([&] { return playerctl({"status"}) == status; });
    }
    void xdotool(const QStringList& args) const { x_->xdotool(args); }
    void clickInWindow(QPoint at) const {
        const QPoint p = kWindow.topLeft() + at;
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    QRect windowGeometry() const { return x_->windowGeometry(x_->waitForWindow(kCaption, 5000)); }

    QTemporaryDir config_;
    std::unique_ptr<DbusSession> bus_;
    std::unique_ptr<FakeScreenSaver> screenSaver_;
    std::unique_ptr<AppProcess> app_;
    QImage last_;
};

TEST_F(DesktopE2E, PlayerctlDrivesThePlayerAndThePictureFollows) {
    EXPECT_EQ(playerctl({"status"}), "Stopped");
    // Open appends and plays: three files, the last one on screen.
    for (const auto& [colour, picture] :
         {std::pair{"red", Picture::Red}, std::pair{"lime", Picture::Lime},
          std::pair{"blue", Picture::Blue}}) {
        playerctl({"open", Clips::uri(clips_->path(colour, Clips::kLongS))});
        ASSERT_TRUE(windowShows(picture)) << colour << ": " << described();
    }
    EXPECT_TRUE(statusIs("Playing"));
    EXPECT_EQ(playerctl({"metadata", "xesam:title"}), "blue 8s.mpg");
    EXPECT_EQ(playerctl({"metadata", "xesam:url"}),
              Clips::uri(clips_->path("blue", Clips::kLongS)));
    EXPECT_NEAR(playerctl({"metadata", "mpris:length"}).toDouble() / 1e6, Clips::kLongS, 0.1);

    // Previous, twice, and no further without loop.
    playerctl({"previous"});
    ASSERT_TRUE(windowShows(Picture::Lime)) << described();
    playerctl({"previous"});
    ASSERT_TRUE(windowShows(Picture::Red)) << described();
    const QString first = playerctl({"metadata", "mpris:trackid"});
    EXPECT_EQ(playerctl({"metadata", "xesam:title"}), "red 8s.mpg");
    // playerctl itself refuses: the player says it cannot go back.
    EXPECT_NE(bus_->run("playerctl", {"--player=tarnwick", "previous"}).exitCode, 0);
    EXPECT_EQ(playerctl({"metadata", "mpris:trackid"}), first);

    // With loop, from the first back to the last, and on round to the first.
    playerctl({"loop", "Playlist"});
    ASSERT_TRUE(screenShows([](const QImage& s) { return WindowShot(s).isChecked(kLoopBox); }));
    EXPECT_FALSE(WindowShot(last_).isChecked(kAutoAdvanceBox));
    playerctl({"previous"});
    ASSERT_TRUE(windowShows(Picture::Blue)) << described();
    playerctl({"next"});
    ASSERT_TRUE(windowShows(Picture::Red)) << described();
    EXPECT_EQ(playerctl({"metadata", "mpris:trackid"}), first);
    playerctl({"loop", "None"});
    ASSERT_TRUE(screenShows([](const QImage& s) { return !WindowShot(s).isChecked(kLoopBox); }));

    // Pause holds the picture; play-pause goes on.
    playerctl({"play-pause"});
    ASSERT_TRUE(statusIs("Paused"));
    const double pausedAt = playerctl({"position"}).toDouble();
    EXPECT_TRUE(windowShows(Picture::Red));
    EXPECT_EQ(playerctl({"position"}).toDouble(), pausedAt);
    playerctl({"play-pause"});
    ASSERT_TRUE(statusIs("Playing"));
    ASSERT_TRUE(until([&] { return playerctl({"position"}).toDouble() > pausedAt; }));

    // Seeking in a clip that turns from red to blue half-way.
    playerctl({"open", Clips::uri(clips_->halves())});
    ASSERT_TRUE(windowShows(Picture::Red)) << described();
    playerctl({"position", "15"});
    ASSERT_TRUE(windowShows(Picture::Blue)) << described();
    const double landed = playerctl({"position"}).toDouble();
    EXPECT_GE(landed, 15.0);
    EXPECT_LT(landed, 17.0);
    playerctl({"position", "10-"});
    ASSERT_TRUE(windowShows(Picture::Red)) << described();
    EXPECT_LT(playerctl({"position"}).toDouble(), 9.0);
    playerctl({"position", "8+"});
    ASSERT_TRUE(windowShows(Picture::Blue)) << described();

    // Stop: back at the start, stopped.
    playerctl({"stop"});
    ASSERT_TRUE(statusIs("Stopped"));
    ASSERT_TRUE(windowShows(Picture::Red)) << described();
    EXPECT_EQ(playerctl({"position"}).toDouble(), 0.0);
}

TEST_F(DesktopE2E, TheScreenStaysAwakeWhileAVideoPlaysAndIsReleasedOnPauseAndAtQuit) {
    playerctl({"open", Clips::uri(clips_->path("red", Clips::kLongS))});
    ASSERT_TRUE(windowShows(Picture::Red)) << described();
    ASSERT_TRUE(until([&] { return screenSaver_->held() == 1; }))
        << screenSaver_->calls().join("|").toStdString();
    playerctl({"pause"});
    ASSERT_TRUE(until([&] { return screenSaver_->held() == 0; }))
        << screenSaver_->calls().join("|").toStdString();
    playerctl({"play"});
    ASSERT_TRUE(until([&] { return screenSaver_->held() == 1; }));
    // Quit from the desktop closes the window as the user's close does.
    EXPECT_EQ(bus_->run("dbus-send",
                        {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.tarnwick",
                         "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"})
                  .exitCode,
              0);
    ASSERT_TRUE(until([&] { return app_->process().state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(app_->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app_->process().exitCode(), 0);
    ASSERT_TRUE(until([&] { return screenSaver_->held() == 0; }));
    const QStringList calls = screenSaver_->calls();
    EXPECT_EQ(calls, QStringList({"Inhibit 1", "UnInhibit 1", "Inhibit 2", "UnInhibit 2"}));
    // The close saved the list.
    QFile store(config_.filePath(QStringLiteral("tarnwick/registry.reg")));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(store.readAll().contains("red 8s.mpg"));
}

TEST_F(DesktopE2E, FullScreenCoversTheScreenSurvivesAutoAdvanceAndComesBack) {
    for (const char* colour : {"red", "lime", "blue"})
        playerctl({"open", Clips::uri(clips_->path(colour, Clips::kShortS))});
    ASSERT_TRUE(windowShows(Picture::Blue)) << described();
    playerctl({"stop"});
    clickInWindow(kAutoAdvanceBox.center());
    ASSERT_TRUE(
        screenShows([](const QImage& s) { return WindowShot(s).isChecked(kAutoAdvanceBox); }));
    playerctl({"loop", "Playlist"});
    // From the first, with the keyboard: F11 with the pointer over the list.
    clickInWindow(kList.topLeft() + QPoint(60, 5));
    xdotool({"key", "Return"});
    ASSERT_TRUE(windowShows(Picture::Red)) << described();
    xdotool({"key", "F11"});
    const QRect middle(kScreen.center() - QPoint(300, 300), QSize(600, 600));
    ASSERT_TRUE(until([&] { return windowGeometry() == kScreen; }));
    ASSERT_TRUE(screenShows([&](const QImage& s) { return pictureIn(s, middle) == Picture::Red; }))
        << described();
    // The picture goes on by itself, full screen throughout.
    for (Picture next : {Picture::Lime, Picture::Blue, Picture::Red}) {
        ASSERT_TRUE(screenShows([&](const QImage& s) { return pictureIn(s, middle) == next; }))
            << nameOf(next) << ": " << described();
        EXPECT_EQ(windowGeometry(), kScreen);
    }
    // Without a move of the mouse the slider goes from the bottom edge; a move brings it back.
    // There the picture's black border or the picture shows, or the slider's track and thumb.
    const QRect bottom(0, kScreen.height() - 34, kScreen.width(), 34);
    const auto sliderShown = [&](const QImage& s) {
        int drawn = 0;
        for (int y = bottom.top(); y <= bottom.bottom(); ++y)
            for (int x = bottom.left(); x <= bottom.right(); ++x) {
                const QColor c = s.pixelColor(x, y);
                drawn += !nearColour(c, Qt::black, 30) &&
                         pictureIn(s, QRect(x, y, 1, 1)) == Picture::Other;
            }
        return drawn > bottom.width();
    };
    ASSERT_TRUE(screenShows([&](const QImage& s) { return !sliderShown(s); }));
    xdotool({"mousemove", "640", "500"});
    ASSERT_TRUE(screenShows(sliderShown));
    // A double click on the video brings the window back as it was.
    xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE(until([&] { return windowGeometry() == kWindow; }));
    ASSERT_TRUE(screenShows([&](const QImage&) { return windowPicture() != Picture::Other; }))
        << described();
    EXPECT_TRUE(WindowShot(last_).isChecked(kAutoAdvanceBox));
    // And once more, quitting while full screen: the window's normal place is saved.
    xdotool({"mousemove", "400", "400", "click", "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE(until([&] { return windowGeometry() == kScreen; }));
    EXPECT_EQ(app_->terminate(SIGTERM), 0) << app_->output().toStdString();
    QFile store(config_.filePath(QStringLiteral("tarnwick/registry.reg")));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray saved = store.readAll();
    EXPECT_TRUE(saved.contains("\"NormPos\"=\"209,100,1020,642\"")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\"ShowCmd\"=\"1\"")) << saved.toStdString();
}

// The desktop's Stop then Play starts the stopped file again from its beginning, whichever list
// item has the focus: after Open, after Next, after auto-advance; Next and Previous leave a
// paused or stopped player so, on the new file.
TEST_F(DesktopE2E, StopThenPlayReplaysTheFileAndNextAndPreviousKeepAPauseOrStop) {
    const auto titleIs = [&](const QString& title) {
        return until([&] { return playerctl({"metadata", "xesam:title"}) == title; });
    };
    const auto focusOn = [&](int row) { clickInWindow(listRow(row).topLeft() + QPoint(60, 6)); };
    const auto stopThenPlay = [&](const QString& title, Picture picture) {
        playerctl({"stop"});
        ASSERT_TRUE(statusIs("Stopped"));
        playerctl({"play"});
        ASSERT_TRUE(statusIs("Playing"));
        EXPECT_EQ(playerctl({"metadata", "xesam:title"}), title);
        EXPECT_LT(playerctl({"position"}).toDouble(), 1.5);
        ASSERT_TRUE(windowShows(picture)) << title.toStdString() << ": " << described();
    };

    playerctl({"open", Clips::uri(clips_->path("red", Clips::kShortS))});
    ASSERT_TRUE(windowShows(Picture::Red)) << described();
    playerctl({"open", Clips::uri(clips_->path("lime", Clips::kLongS))});
    ASSERT_TRUE(windowShows(Picture::Lime)) << described();
    // After Open, with the focus on the first item.
    focusOn(0);
    ASSERT_NO_FATAL_FAILURE(stopThenPlay("lime 8s.mpg", Picture::Lime));

    // Previous while stopped: stopped on the first file, whose picture shows.
    playerctl({"stop"});
    ASSERT_TRUE(statusIs("Stopped"));
    playerctl({"previous"});
    ASSERT_TRUE(titleIs("red 2s.mpg"));
    ASSERT_TRUE(windowShows(Picture::Red)) << described();
    EXPECT_EQ(playerctl({"status"}), "Stopped");
    EXPECT_EQ(playerctl({"position"}).toDouble(), 0.0);

    // After auto-advance: it plays, moves on to the second file, which then stops and plays
    // again, though the focus is on the first.
    clickInWindow(kAutoAdvanceBox.center());
    ASSERT_TRUE(
        screenShows([](const QImage& s) { return WindowShot(s).isChecked(kAutoAdvanceBox); }));
    playerctl({"play"});
    ASSERT_TRUE(statusIs("Playing"));
    ASSERT_TRUE(titleIs("lime 8s.mpg")) << "no auto-advance";
    ASSERT_TRUE(windowShows(Picture::Lime)) << described();
    focusOn(0);
    ASSERT_NO_FATAL_FAILURE(stopThenPlay("lime 8s.mpg", Picture::Lime));
    clickInWindow(kAutoAdvanceBox.center());
    ASSERT_TRUE(
        screenShows([](const QImage& s) { return !WindowShot(s).isChecked(kAutoAdvanceBox); }));

    // Next and Previous while paused: paused on the new file, at its start, until Play.
    playerctl({"loop", "Playlist"});
    playerctl({"pause"});
    ASSERT_TRUE(statusIs("Paused"));
    for (const auto& [command, title, picture] :
         {std::tuple{"next", "red 2s.mpg", Picture::Red},
          std::tuple{"previous", "lime 8s.mpg", Picture::Lime}}) {
        playerctl({command});
        ASSERT_TRUE(titleIs(title)) << command;
        ASSERT_TRUE(windowShows(picture)) << command << ": " << described();
        EXPECT_EQ(playerctl({"status"}), "Paused") << command;
        EXPECT_EQ(playerctl({"position"}).toDouble(), 0.0) << command;
    }
    // Held there: the position does not move while the picture shows for a moment.
    ASSERT_TRUE(windowShows(Picture::Lime));
    EXPECT_EQ(playerctl({"position"}).toDouble(), 0.0);
    EXPECT_EQ(playerctl({"status"}), "Paused");
    playerctl({"play"});
    ASSERT_TRUE(statusIs("Playing"));
    ASSERT_TRUE(until([&] { return playerctl({"position"}).toDouble() > 0.5; }));

    // After Next (round to the first file), with the focus on the second.
    playerctl({"next"});
    ASSERT_TRUE(titleIs("red 2s.mpg"));
    ASSERT_TRUE(statusIs("Playing"));
    focusOn(1);
    ASSERT_NO_FATAL_FAILURE(stopThenPlay("red 2s.mpg", Picture::Red));
}

} // namespace
