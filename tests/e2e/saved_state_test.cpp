// The saved state end to end: a run fills the list through the real open dialog, sets the
// options, plays an item, moves the window and ends on SIGTERM; the settings file must then hold
// exactly that state, and the next run must come back in it with the current item loaded.
#include "support/SettingsFile.h"
#include "support/TestClips.h"
#include "support/Wait.h"
#include "support/WindowReader.h"
#include "support/XvfbSession.h"

#include <csignal>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace MainWindowLayout;

// The program's position timer.
constexpr int kTickMs = 100;

struct Clip {
    QString name;
    QColor colour;
};
// The second is the item the test makes current. The dialog hands several files over in the
// order they were typed, or in its listing's order once it has read the folder in the meantime:
// names typed in the listing's order come in the same order either way.
const QList<Clip> kClips = {{QStringLiteral("first.mpg"), QColor(255, 0, 0)},
                            {QStringLiteral("second кадр é.mpg"), QColor(0, 0, 255)},
                            {QStringLiteral("third.mpg"), QColor(0, 255, 0)}};
constexpr int kCurrent = 1;

// Pixels that differ between two pictures of the same size.
int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!nearColour(a.pixelColor(x, y), b.pixelColor(x, y), 8))
                ++count;
    return count;
}

// What the program wrote, once it has been ended.
std::string stopped(AppProcess& app) {
    app.terminate(SIGKILL);
    return app.output().toStdString();
}

class SavedStateE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.isRunning());
        ASSERT_TRUE(clips.isValid() && config.isValid());
        QList<QStringList> jobs;
        for (const Clip& clip : kClips)
            jobs << TestClips::colourClip(clip.colour.name(), 10, path(clip.name));
        ASSERT_TRUE(TestClips::ffmpegAll(jobs));
    }
    void TearDown() override { x.saveScreenOnFailure(); }

    QString path(const QString& name) const { return QDir(clips.path()).filePath(name); }
    QString storePath() const { return settingsFilePath(config.path()); }

    // Points are in the window's client area, at the window's current place. Several clicks
    // make one multiple click.
    void click(QPoint at, int count = 1) {
        const QPoint p = origin + at;
        x.xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "--repeat",
                   QString::number(count), "--delay", "80", "1"});
    }
    // Off the window, so no control is drawn hovered.
    void moveMouseAway() { x.xdotool({"mousemove", "1270", "1010"}); }

    WindowShot shot() const { return WindowShot(x.screenshot(), origin); }
    static bool videoShows(const WindowShot& s, QColor colour) {
        const QRect r = s.onImage(kPictureMiddle);
        return countColour(s.image(), r, colour, 60) > r.width() * r.height() * 95 / 100;
    }
    // Samples the window until the condition holds on a sample, kept in last.
    bool shows(const std::function<bool(const WindowShot&)>& condition, int timeoutMs = 15000) {
        return waitWithEvents(
            [&] {
                last = shot();
                return condition(last);
            },
            timeoutMs);
    }

    XvfbSession x;
    QTemporaryDir clips;
    QTemporaryDir config;
    QPoint origin = kOrigin;
    WindowShot last;
};

TEST_F(SavedStateE2E, ListOptionsCurrentItemAndPlaceSurviveARestart) {
    const QStringList items = {path(kClips[0].name), path(kClips[1].name), path(kClips[2].name)};
    const QPoint moved(150, 60);
    // How the first run left the list and the option boxes.
    QList<ListRow> rows;
    QList<QImage> checkedBoxes;
    {
        AppProcess app(x, config.path());
        const qulonglong window = x.waitForWindow(kCaption, 60000);
        ASSERT_NE(window, 0u) << "no window; the program said:\n" << stopped(app);
        ASSERT_EQ(x.windowGeometry(window), QRect(origin, kSize));
        moveMouseAway();
        ASSERT_TRUE(shows([](const WindowShot& s) {
            return s.at(listRow(20).center()) == QColor(Qt::white);
        })) << "the window was never painted";
        const WindowShot unchecked = last;

        click(kAddButton.center());
        ASSERT_TRUE(
            x.pickInOpenDialog(clips.path(), {kClips[0].name, kClips[1].name, kClips[2].name}))
            << "the open dialog did not take the files";
        ASSERT_TRUE(shows([](const WindowShot& s) { return s.rowHasText(2); }))
            << "the files never reached the list: " << last.describe();
        EXPECT_FALSE(last.rowHasText(3));

        click(kAutoAdvanceBox.center());
        click(kLoopBox.center());
        // The double click's first press selects the item and gives it the focus.
        click(listRow(kCurrent).center(), 2);
        moveMouseAway();
        ASSERT_TRUE(shows([](const WindowShot& s) {
            return videoShows(s, kClips[kCurrent].colour) && s.stopButtonInFront();
        })) << "the double-clicked item never played: "
            << last.describe();
        for (int i = 0; i < 4; ++i)
            rows << last.row(i);
        for (const QRect& box : {kAutoAdvanceBox, kLoopBox}) {
            checkedBoxes << last.part(box);
            EXPECT_GT(differingPixels(unchecked.part(box), checkedBoxes.last()), 10)
                << "an option box looks unchecked";
        }

        click(kPlayStopButton.center());
        moveMouseAway();
        ASSERT_TRUE(shows([](const WindowShot& s) { return s.playButtonInFront(); }))
            << "stop never brought the play button back";

        x.xdotool({"windowmove", QString::number(window), QString::number(moved.x()),
                   QString::number(moved.y())});
        ASSERT_TRUE(waitWithEvents([&] { return x.windowGeometry(window).topLeft() == moved; }));
        // Every change reaches the file within a second: the end must come after the move's.
        const StoredSession session{items, kCurrent, true, true, moved};
        ASSERT_TRUE(waitWithEvents(
            [&] {
                return readSettingsFile(storePath()).value(SettingsKeys::kForm) ==
                       session.keys().value(SettingsKeys::kForm);
            },
            15000))
            << "the move never reached the settings file:\n"
            << describe(readSettingsFile(storePath()));
        EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().toStdString();
    }

    const StoredKeys expected = StoredSession{items, kCurrent, true, true, moved}.keys();
    const StoredKeys stored = readSettingsFile(storePath());
    ASSERT_EQ(stored, expected) << "stored:\n"
                                << describe(stored) << "expected:\n"
                                << describe(expected);
    // Names outside ASCII are kept as readable text, not as hex.
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(kClips[kCurrent].name.toUtf8()));

    {
        AppProcess app(x, config.path());
        const qulonglong window = x.waitForWindow(kCaption, 60000);
        ASSERT_NE(window, 0u) << "no window; the program said:\n" << stopped(app);
        EXPECT_EQ(x.windowGeometry(window), QRect(moved, kSize));
        origin = moved;
        ASSERT_TRUE(shows([](const WindowShot& s) {
            return videoShows(s, kClips[kCurrent].colour);
        })) << "the current item's first frame never showed";
        // mpv draws on its own; the list may be painted a moment later.
        shows([](const WindowShot& s) { return s.row(0).inkCount() > 0; }, 5000);
        // The same rows, the current one selected, and both options checked.
        for (int i = 0; i < rows.size(); ++i) {
            const ListRow seen = last.row(i);
            EXPECT_TRUE(nearColour(seen.background, rows[i].background, 8)) << "row " << i;
            EXPECT_EQ(seen.inkCount() > 0, i < items.size()) << "row " << i;
            EXPECT_LE(seen.inkDifference(rows[i]), seen.ink.size() / 500) << "row " << i;
        }
        EXPECT_NE(rows[kCurrent].background, QColor(Qt::white));
        EXPECT_EQ(differingPixels(last.part(kAutoAdvanceBox), checkedBoxes[0]), 0);
        EXPECT_EQ(differingPixels(last.part(kLoopBox), checkedBoxes[1]), 0);
        // Loaded, not playing: the play button in front, and the slider and the picture
        // standing still over eight of the program's ticks.
        EXPECT_TRUE(last.playButtonInFront());
        const QImage slider = last.part(kSlider);
        EXPECT_TRUE(holdsForTicks(
            [&] {
                const WindowShot now = shot();
                return differingPixels(slider, now.part(kSlider)) == 0 &&
                       videoShows(now, kClips[kCurrent].colour);
            },
            8, kTickMs));
        EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().toStdString();
    }
    // Nothing changed in the second run, so its save stores the same.
    EXPECT_EQ(readSettingsFile(storePath()), expected);
}

} // namespace
