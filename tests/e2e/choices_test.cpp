// The picture's choices in the real program under an Xvfb, on a session bus of the test's own:
// subtitles beside a film and dropped on it show on the screen and "Без субтитров" takes them
// away, the wheel and the keys over the picture set the volume the desktop's media controls
// (playerctl) read, and a film goes on where it was left after a quit and after a kill, but not
// after it was played to its end.
#include "support/DbusSession.h"
#include "support/SettingsFile.h"
#include "support/TestClips.h"
#include "support/Wait.h"
#include "support/WindowReader.h"
#include "support/XdndDrop.h"
#include "support/XvfbSession.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <string>

namespace {

using namespace MainWindowLayout;

const QRect kWindow(kOrigin, kSize);
// The picture: the video area, where mpv draws the film and, below a 4:3 film, subtitles in
// the black band; its upper and lower halves.
const QRect kPicture = kVideoArea;
const QRect kUpperHalf(kPicture.left(), kPicture.top(), kPicture.width(), kPicture.height() / 2);
const QRect kLowerHalf(kPicture.left(), kPicture.top() + kPicture.height() / 2, kPicture.width(),
                       kPicture.height() - kPicture.height() / 2);
// A line of full blocks: white wherever it is drawn.
const char kWhiteLine[] = "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588";
constexpr int kLongS = 120;

bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Black films with and without a subtitle file named as the film beside it, a subtitle file of
// its own, and a two-minute film.
class Clips : public ClipFolder {
public:
    Clips() {
        const QByteArray ass =
            QByteArray(
                "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
                "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
                "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
                "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
                "Style: Default,DejaVu Sans,48,&H00FFFFFF,&H00FFFFFF,&H00FFFFFF,"
                "&H00000000,0,0,0,0,100,100,0,0,1,0,0,2,10,10,10,1\n\n"
                "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, "
                "MarginV, Effect, Text\nDialogue: 0,0:00:00.00,0:10:00.00,Default,,0,0,0,,") +
            kWhiteLine + "\n";
        const QByteArray srt = QByteArray("1\n00:00:00,000 --> 00:10:00,000\n") + kWhiteLine + "\n";
        if (!writeText(path("film.ass"), ass) || !writeText(path("dropped.srt"), srt))
            return;
        make({TestClips::colourClip("black", 30, path("film.mpg")),
              TestClips::colourClip("black", 30, path("plain.mpg")),
              TestClips::colourClip("navy", kLongS, path("long.mpg"))});
    }
};

class ChoicesE2E : public XvfbSuite<Clips> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(XvfbSuite::SetUp());
        bus_ = std::make_unique<DbusSession>();
        ASSERT_TRUE(bus_->isRunning());
    }
    void TearDown() override {
        XvfbSuite::TearDown();
        if (app_ && app_->isRunning()) {
            EXPECT_EQ(app_->terminate(SIGTERM), 0) << app_->output().toStdString();
        }
        app_.reset();
        bus_.reset();
    }

    // Starts the program on the test's bus, with the settings and state of the test.
    void launch(const QStringList& args = {}) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toLatin1());
        app_ = std::make_unique<AppProcess>(*x_, config_.path(), args);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_NE(x_->waitForWindow(kCaption), 0u) << app_->output().toStdString();
        ASSERT_TRUE(waitWithEvents(
            [&] { return bus_->run("playerctl", {"--list-all"}).output.trimmed() == "tarnwick"; },
            15000))
            << "the player never appeared on the bus";
    }
    void quit() { ASSERT_EQ(app_->terminate(SIGTERM), 0) << app_->output().toStdString(); }

    QString playerctl(const QStringList& args) {
        const DbusSession::Result r =
            bus_->run("playerctl", QStringList{"--player=tarnwick"} + args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.errors.toStdString();
        return r.output.trimmed();
    }
    // Seconds into the open file, as the player's Position says it. (playerctl's "position"
    // says 0 for any stopped player.)
    double position() {
        const DbusSession::Result r = bus_->run(
            "dbus-send", {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.tarnwick",
                          "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
                          "string:org.mpris.MediaPlayer2.Player", "string:Position"});
        EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
        // "   variant       int64 40040000"
        return r.output.section(QLatin1String("int64"), 1).trimmed().toLongLong() / 1e6;
    }
    double volume() { return playerctl({"volume"}).toDouble(); }
    bool until(const std::function<bool()>& condition, int timeoutMs = 15000) {
        return waitWithEvents(condition, timeoutMs);
    }
    bool statusIs(const QString& status) {
        return until([&] { return playerctl({"status"}) == status; });
    }
    bool windowShows(const std::function<bool(const WindowShot&)>& condition,
                     int timeoutMs = 15000) {
        return until(
            [&] {
                last_ = WindowShot(x_->screenshot());
                return !last_.isNull() && condition(last_);
            },
            timeoutMs);
    }
    static int white(const WindowShot& shot, const QRect& rect) {
        return countColour(shot.image(), shot.onImage(rect), Qt::white, 40);
    }
    // The subtitle line shows: white in the lower half of the picture and none above.
    static bool subtitlesShow(const WindowShot& shot) {
        return white(shot, kLowerHalf) > 300 && white(shot, kUpperHalf) == 0;
    }
    static bool noSubtitles(const WindowShot& shot) {
        const QRect middle = shot.onImage(kPictureMiddle);
        return white(shot, kPicture) == 0 &&
               countColour(shot.image(), middle, Qt::black) == middle.width() * middle.height();
    }
    QPoint onScreen(QPoint inWindow) const { return kWindow.topLeft() + inWindow; }
    void xdotool(const QStringList& args) const { x_->xdotool(args); }
    void pointAt(QPoint inWindow) const {
        const QPoint p = onScreen(inWindow);
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
    }
    // The picture's menu from the keyboard: the picture takes the focus with a click, the
    // pointer goes out of the way, and Shift+F10 opens the menu; then the keys walk it.
    void menuKeys(const QStringList& keys) {
        pointAt(kPicture.center());
        xdotool({"click", "1"});
        pointAt(kList.center());
        xdotool({"key", "shift+F10"});
        for (const QString& key : keys)
            xdotool({"key", "--delay", "150", key});
    }
    // The thumb's offset for a place in the long film.
    static int thumbFor(double seconds) { return qRound(seconds / kLongS * kTrackSpan); }
    std::string described() const {
        return last_.describe() + ", white below " + std::to_string(white(last_, kLowerHalf)) +
               ", above " + std::to_string(white(last_, kUpperHalf));
    }

    QTemporaryDir config_;
    std::unique_ptr<DbusSession> bus_;
    std::unique_ptr<AppProcess> app_;
    WindowShot last_;
};

TEST_F(ChoicesE2E, SubtitlesBesideTheFilmShowAndNoSubtitlesTakesThemAway) {
    ASSERT_NO_FATAL_FAILURE(launch({clips_->path("film.mpg")}));
    ASSERT_TRUE(statusIs("Playing"));
    ASSERT_TRUE(windowShows(subtitlesShow)) << described();
    // "Субтитры" is the first item of a film without sound; "Без субтитров" the first of it.
    menuKeys({"Down", "Right", "Return"});
    EXPECT_TRUE(windowShows(noSubtitles)) << described();
    EXPECT_EQ(playerctl({"status"}), "Playing");
}

TEST_F(ChoicesE2E, ASubtitleFileDroppedShowsOnTheFilmAndTheListStaysAsItWas) {
    ASSERT_NO_FATAL_FAILURE(launch({clips_->path("plain.mpg")}));
    ASSERT_TRUE(statusIs("Playing"));
    ASSERT_TRUE(windowShows([](const WindowShot& w) { return w.listRows() == 1; })) << described();
    EXPECT_TRUE(noSubtitles(last_)) << described();
    const qulonglong window = x_->waitForWindow(kCaption, 5000);
    const QList<QUrl> dropped{QUrl::fromLocalFile(clips_->path("dropped.srt"))};
    ASSERT_TRUE(dropOnWindow(x_->display(), window, onScreen(kPicture.center()), dropped));
    EXPECT_TRUE(windowShows(subtitlesShow)) << described();
    // On the list too: it goes to the film, not into the list.
    menuKeys({"Down", "Right", "Return"});
    ASSERT_TRUE(windowShows(noSubtitles)) << described();
    ASSERT_TRUE(dropOnWindow(x_->display(), window, onScreen(kList.center()), dropped));
    EXPECT_TRUE(windowShows(subtitlesShow)) << described();
    EXPECT_EQ(last_.listRows(), 1) << described();
    quit();
    EXPECT_EQ(readSettingsFile(settingsFilePath(config_.path()))
                  .value(SettingsKeys::kList)
                  .value(0)
                  .second,
              "1");
}

TEST_F(ChoicesE2E, TheWheelAndTheKeysOverThePictureSetTheVolumeTheDesktopReads) {
    ASSERT_NO_FATAL_FAILURE(launch({clips_->path("plain.mpg")}));
    ASSERT_TRUE(statusIs("Playing"));
    EXPECT_DOUBLE_EQ(volume(), 1.0);
    pointAt(kPicture.center());
    // Button 5 is a notch of the wheel down.
    xdotool({"click", "5"});
    xdotool({"click", "5"});
    EXPECT_TRUE(until([&] { return qFuzzyCompare(volume(), 0.9); })) << volume();
    // The volume shows over the picture, in its top left corner, for a moment.
    const QRect indicator(kPicture.left() + 12, kPicture.top() + 12, 120, 28);
    EXPECT_TRUE(windowShows([&](const WindowShot& w) { return white(w, indicator) > 40; }))
        << described();
    EXPECT_TRUE(windowShows([&](const WindowShot& w) { return white(w, kPicture) == 0; }))
        << described();
    xdotool({"click", "4"});
    EXPECT_TRUE(until([&] { return qFuzzyCompare(volume(), 0.95); })) << volume();
    // The keys, once the picture has the focus.
    xdotool({"click", "1"});
    xdotool({"key", "Down"});
    EXPECT_TRUE(until([&] { return qFuzzyCompare(volume(), 0.9); })) << volume();
    xdotool({"key", "m"});
    EXPECT_TRUE(until([&] { return volume() == 0.0; })) << volume();
    xdotool({"key", "m"});
    EXPECT_TRUE(until([&] { return qFuzzyCompare(volume(), 0.9); })) << volume();
    // Kept for the next run.
    quit();
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_DOUBLE_EQ(volume(), 0.9);
}

TEST_F(ChoicesE2E, AFilmGoesOnWhereItWasLeftAfterAQuitAndAKillButNotAfterItsEnd) {
    const QString film = clips_->path("long.mpg");
    ASSERT_NO_FATAL_FAILURE(launch({film}));
    ASSERT_TRUE(statusIs("Playing"));
    // Played to 0:40: moved near it, then played on over it.
    playerctl({"position", "38"});
    ASSERT_TRUE(until([&] { return position() >= 40.0; })) << position();
    quit();

    ASSERT_NO_FATAL_FAILURE(launch());
    // The restored film opens once the window is on screen.
    ASSERT_TRUE(until([&] { return position() > 0.0; })) << position();
    EXPECT_EQ(playerctl({"status"}), "Stopped");
    const double left = position();
    EXPECT_GE(left, 40.0);
    EXPECT_LT(left, 42.0);
    ASSERT_TRUE(windowShows([&](const WindowShot& w) {
        return std::abs(w.thumbOffset() - thumbFor(left)) <= 2;
    })) << described();
    // Play goes on from there.
    xdotool({"mousemove", QString::number(onScreen(kPlayStopButton.center()).x()),
             QString::number(onScreen(kPlayStopButton.center()).y()), "click", "1"});
    ASSERT_TRUE(statusIs("Playing"));
    ASSERT_TRUE(until([&] { return position() > left + 0.5; })) << position();
    EXPECT_LT(position(), left + 10.0);

    // Killed at 1:10 after playing from 1:05: the next start is within 10 s of it.
    playerctl({"position", "65"});
    ASSERT_TRUE(until([&] { return position() >= 70.0; }, 20000)) << position();
    EXPECT_EQ(app_->terminate(SIGKILL), -1);
    ASSERT_TRUE(x_->waitForNoWindow(kCaption));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(until([&] { return position() > 0.0; })) << position();
    const double afterKill = position();
    EXPECT_GE(afterKill, 60.0);
    EXPECT_LE(afterKill, 72.0);

    // Played to its end: the next open starts at 0.
    playerctl({"position", "117"});
    playerctl({"play"});
    ASSERT_TRUE(statusIs("Playing"));
    ASSERT_TRUE(until([&] { return playerctl({"status"}) == "Stopped"; }, 20000));
    // At its end (the length mpv reads is a frame or two short of the two minutes).
    EXPECT_GT(position(), kLongS - 1.0);
    quit();
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(until([&] { return playerctl({"status"}) == "Stopped"; }));
    EXPECT_EQ(position(), 0.0);
    ASSERT_TRUE(windowShows([](const WindowShot& w) { return w.thumbOffset() == 0; }))
        << described();
}

} // namespace
