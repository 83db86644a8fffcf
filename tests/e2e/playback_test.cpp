// Playing, pausing, deleting, double-clicking, moving on by itself and seeking, driven through
// the real window with real input and checked on the screen's pixels.
#include "support/TestClips.h"
#include "support/Wait.h"
#include "support/WindowReader.h"
#include "support/XvfbSession.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace {

using namespace MainWindowLayout;

// The program's position timer: the thumb moves at most once a tick.
constexpr int kTickMs = 100;

// The clips of this file: solid colours, and one that turns from red to blue half-way.
class PlaybackClips : public ClipFolder {
public:
    static constexpr int kShortMs = 2000;
    static constexpr int kLongMs = 6000;
    static constexpr int kHalvesMs = 20000;

    PlaybackClips() {
        QDir(dir()).mkpath(QStringLiteral("short"));
        QDir(dir()).mkpath(QStringLiteral("long"));
        QList<QStringList> jobs;
        for (const QString colour : {"red", "lime", "blue"}) {
            jobs << TestClips::colourClip(colour, kShortMs / 1000,
                                          shortDir() + "/" + colour + ".mpg");
            jobs << TestClips::colourClip(colour, kLongMs / 1000,
                                          longDir() + "/" + colour + ".mpg");
        }
        jobs << TestClips::redThenBlueClip(kHalvesMs / 1000, halves());
        make(jobs);
    }

    QString shortDir() const { return path(QStringLiteral("short")); }
    QString longDir() const { return path(QStringLiteral("long")); }
    QString halves() const { return path(QStringLiteral("halves.mpg")); }
};

class PlaybackE2E : public XvfbSuite<PlaybackClips> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(XvfbSuite::SetUp());
        app_ = std::make_unique<AppProcess>(*x_, config_.path());
        ASSERT_NE(x_->waitForWindow(kCaption), 0u) << app_->output().toStdString();
        // Mapped is not yet painted: wait for the empty list's white and the play button.
        ASSERT_TRUE(waitUntil([](const WindowShot& w) {
            return w.at(kList.center()) == QColor(Qt::white) && w.playButtonInFront() &&
                   w.picture() == Picture::Face;
        })) << last_.describe();
    }

    void TearDown() override {
        XvfbSuite::TearDown();
        if (app_) {
            EXPECT_EQ(app_->terminate(SIGTERM), 0) << app_->output().toStdString();
        }
    }

    // The window alone, read straight from the server: an ImageMagick import per sample would
    // cost a third of a second, too coarse to time when one clip follows another.
    WindowShot grabWindow() const {
        return WindowShot(x_->screenshot(QRect(kOrigin, kSize)), QPoint(0, 0));
    }

    // Samples the window until the condition holds on a sample (kept in last_).
    bool waitUntil(const std::function<bool(const WindowShot&)>& condition, int timeoutMs = 15000) {
        return waitWithEvents(
            [&] {
                last_ = grabWindow();
                return !last_.isNull() && condition(last_);
            },
            timeoutMs);
    }

    void xdotool(const QStringList& args) const { x_->xdotool(args); }
    static QStringList moveTo(QPoint inWindow) {
        const QPoint p = kOrigin + inWindow;
        return {"mousemove", QString::number(p.x()), QString::number(p.y())};
    }
    void click(QPoint inWindow) const { xdotool(moveTo(inWindow) + QStringList{"click", "1"}); }
    void doubleClick(QPoint inWindow) const {
        xdotool(moveTo(inWindow) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
    }
    void press(QPoint inWindow) const { xdotool(moveTo(inWindow) + QStringList{"mousedown", "1"}); }
    // With the button held: moves in two steps and lets go; then moves the pointer off the
    // window so that no tooltip stays over it. The server keeps the events in order, so the
    // program sees them so.
    void dragTo(QPoint from, QPoint to) const {
        xdotool(moveTo((from + to) / 2) + moveTo(to) + QStringList{"mouseup", "1"});
        xdotool({"mousemove", "5", "5"});
    }

    // Picks files in one folder through the add dialog, typing as a user does. The dialog
    // returns several names in the order its file view selected them, which depends on when
    // the folder's listing arrived: not necessarily the typed order.
    void addFiles(const QString& folder, const QStringList& names) {
        const int before = grabWindow().listRows();
        click(kAddButton.center());
        ASSERT_TRUE(x_->pickInOpenDialog(folder, names)) << "the open dialog did not take them";
        ASSERT_TRUE(waitUntil([&](const WindowShot& w) {
            return w.listRows() == before + int(names.size()) &&
                   w.picture() != Picture::Other; // the dialog has gone
        })) << last_.describe();
    }

    // Waits until the thumb has moved on from the offset, as it does while the media plays.
    bool thumbMovesOn(int from) {
        return waitUntil([from](const WindowShot& w) { return w.thumbOffset() > from + 3; }, 5000);
    }
    // Samples the window at the program's ticks until the thumb and the picture have held still
    // over that many of them (a thumb that moves shows it at every tick); the last sample is in
    // last_. False when they never did within the bound.
    bool holdsStill(int ticks = 10) {
        WindowShot before = grabWindow();
        return waitUntilHoldsForTicks(
            [&] {
                last_ = grabWindow();
                const bool still = last_.thumbOffset() == before.thumbOffset() &&
                                   last_.picture() == before.picture();
                before = last_;
                return still;
            },
            ticks, kTickMs);
    }

    QTemporaryDir config_;
    std::unique_ptr<AppProcess> app_;
    WindowShot last_;
};

const QPoint kPlayStop = kPlayStopButton.center();

QPoint rowPoint(int row) {
    return {kList.left() + 60, listRow(row).center().y()};
}

TEST_F(PlaybackE2E, PlayPauseResumeDeleteAndDoubleClick) {
    // Three at once; the dialog decides their order, so the rows' colours are learnt by playing.
    ASSERT_NO_FATAL_FAILURE(addFiles(clips_->longDir(), {"red.mpg", "lime.mpg", "blue.mpg"}));
    EXPECT_EQ(last_.picture(), Picture::Face) << "adding loads nothing";

    // Play: the first item's picture, the stop button in front, the thumb moving.
    click(kPlayStop);
    ASSERT_TRUE(waitUntil([](const WindowShot& w) {
        return isClip(w.picture()) && w.stopButtonInFront();
    })) << last_.describe();
    const Picture first = last_.picture();
    ASSERT_TRUE(thumbMovesOn(last_.thumbOffset())) << last_.describe();

    // Stop pauses: the play button comes back, the picture and the thumb hold.
    click(kPlayStop);
    ASSERT_TRUE(waitUntil([](const WindowShot& w) { return w.playButtonInFront(); }))
        << last_.describe();
    ASSERT_TRUE(holdsStill()) << last_.describe();
    const int paused = last_.thumbOffset();
    ASSERT_GT(paused, 0);
    EXPECT_EQ(last_.picture(), first) << last_.describe();
    EXPECT_FALSE(last_.stopButtonInFront());

    // Play again resumes where it stopped: the thumb never goes back to the start.
    click(kPlayStop);
    int lowest = paused;
    ASSERT_TRUE(waitUntil([&](const WindowShot& w) {
        lowest = std::min(lowest, w.thumbOffset());
        return w.stopButtonInFront() && w.thumbOffset() > paused + 3;
    })) << last_.describe();
    EXPECT_GE(lowest, paused - 2);
    EXPECT_EQ(last_.picture(), first);

    // Delete the second item while playing: it leaves the list, and the item that takes its
    // place, another clip, is loaded and plays on.
    click(rowPoint(1));
    xdotool({"key", "Delete"});
    ASSERT_TRUE(waitUntil([&](const WindowShot& w) {
        return w.listRows() == 2 && isClip(w.picture()) && w.picture() != first;
    })) << last_.describe();
    const Picture third = last_.picture();
    EXPECT_TRUE(last_.stopButtonInFront());
    ASSERT_TRUE(thumbMovesOn(last_.thumbOffset())) << last_.describe();

    // Double-clicking plays the item clicked, from its start: the two that are left.
    for (const auto& [row, picture] :
         {std::pair{0, first}, std::pair{1, third}, std::pair{0, first}}) {
        doubleClick(rowPoint(row));
        ASSERT_TRUE(waitUntil([&, p = picture](const WindowShot& w) {
            return w.picture() == p && w.thumbOffset() >= 0 && w.thumbOffset() < kTrackSpan / 4;
        })) << "row "
            << row << ": " << last_.describe();
        EXPECT_TRUE(last_.stopButtonInFront());
        EXPECT_TRUE(thumbMovesOn(last_.thumbOffset())) << last_.describe();
    }
    EXPECT_EQ(last_.listRows(), 2);
}

// A picture as the screen showed it: when it first appeared, and when its clip had played to
// the end (the thumb at the end of the track), -1 until then.
struct Shown {
    Picture picture;
    qint64 atMs;
    qint64 endedAtMs = -1;
};

TEST_F(PlaybackE2E, MovesOnByItselfStaysOnTheLastAndWrapsWhenLooping) {
    // One at a time, so that the list's order is known.
    for (const char* name : {"red.mpg", "lime.mpg", "blue.mpg"})
        ASSERT_NO_FATAL_FAILURE(addFiles(clips_->shortDir(), {name}));
    click(kAutoAdvanceBox.center());
    ASSERT_TRUE(waitUntil([](const WindowShot& w) { return w.isChecked(kAutoAdvanceBox); }));
    EXPECT_FALSE(last_.isChecked(kLoopBox));

    constexpr qint64 kClip = PlaybackClips::kShortMs;
    QElapsedTimer clock;
    std::vector<Shown> seen;
    // Records a change of picture or the end of a clip that a sample of the window shows.
    const auto note = [&](const WindowShot& w) {
        const qint64 now = clock.elapsed();
        const Picture p = w.picture();
        if (p != Picture::Other && (seen.empty() || seen.back().picture != p))
            seen.push_back({p, now});
        // Well into the clip, so that the thumb is not the last clip's before a repaint.
        else if (!seen.empty() && seen.back().endedAtMs < 0 && now > seen.back().atMs + kClip / 2 &&
                 w.thumbOffset() >= kTrackSpan - 2)
            seen.back().endedAtMs = now;
    };
    // Records every change of picture and every end of a clip until the condition holds.
    const auto watch = [&](const std::function<bool()>& done, int timeoutMs) {
        return waitUntil(
            [&](const WindowShot& w) {
                note(w);
                return done();
            },
            timeoutMs);
    };
    const auto record = [&] {
        std::string text;
        for (const Shown& s : seen)
            text += std::string(nameOf(s.picture)) + "@" + std::to_string(s.atMs) + "-" +
                    std::to_string(s.endedAtMs) + " ";
        return text;
    };
    // The end of a clip is looked for once a second. Opening the next one into the window takes
    // 0.3 to 1.1 s more under the sanitizers, and up to 2 s when other tests load the machine
    // (the engine starts its video output anew for every file). The benchmark times it closely.
    constexpr qint64 kCheckEvery = 1000;
    constexpr qint64 kSlack = 2500;
    // Picture i followed the end of picture i - 1, within the bound.
    const auto followedTheEnd = [&](std::size_t i) {
        ASSERT_GE(seen[i - 1].endedAtMs, 0) << "no end seen before " << i << ": " << record();
        EXPECT_GT(seen[i].atMs, seen[i - 1].endedAtMs) << record();
        EXPECT_LE(seen[i].atMs - seen[i - 1].endedAtMs, kCheckEvery + kSlack) << record();
    };

    clock.start();
    // The empty video area, seen before the click: the first picture may be there before the
    // click's own command has returned.
    watch([] { return true; }, 0);
    click(kPlayStop);
    ASSERT_TRUE(watch([&] { return seen.size() >= 4; }, 20000)) << record();
    const std::vector<Picture> firstPass = {Picture::Face, Picture::Red, Picture::Lime,
                                            Picture::Blue};
    for (std::size_t i = 0; i < firstPass.size(); ++i)
        ASSERT_EQ(seen[i].picture, firstPass[i]) << record();
    followedTheEnd(2);
    followedTheEnd(3);

    // Not looping: the last picture stays over as many of the program's ticks as a wrap would
    // have been given.
    ASSERT_TRUE(watch([&] { return seen.back().endedAtMs >= 0; }, 10000)) << record();
    EXPECT_TRUE(holdsForTicks(
        [&] {
            last_ = grabWindow();
            note(last_);
            return seen.size() == 4;
        },
        int(kCheckEvery + kSlack) / kTickMs, kTickMs))
        << record();
    EXPECT_TRUE(last_.stopButtonInFront());

    // Looping turned on while list playback is still on: it wraps to the first at the next
    // check, and goes on from there.
    click(kLoopBox.center());
    const qint64 loopAt = clock.elapsed();
    ASSERT_TRUE(watch([&] { return seen.size() >= 6; }, 15000)) << record();
    EXPECT_EQ(seen[4].picture, Picture::Red) << record();
    EXPECT_EQ(seen[5].picture, Picture::Lime) << record();
    EXPECT_LE(seen[4].atMs - loopAt, kCheckEvery + kSlack) << record();
    followedTheEnd(5);
    EXPECT_TRUE(last_.isChecked(kAutoAdvanceBox) && last_.isChecked(kLoopBox));
    std::cerr << "pictures seen (appeared-ended, ms): " << record() << "\n";
}

TEST_F(PlaybackE2E, DraggingTheThumbSeeksAndKeepsPlayingOrPaused) {
    ASSERT_NO_FATAL_FAILURE(addFiles(clips_->dir(), {"halves.mpg"}));
    click(kPlayStop);
    ASSERT_TRUE(waitUntil([](const WindowShot& w) {
        return w.picture() == Picture::Red && w.stopButtonInFront() && w.thumbOffset() >= 0;
    })) << last_.describe();

    // While playing the thumb moves about 2.6 pixels a tick, so a press where a sample saw it
    // can miss it. It is pressed while paused, where it stands still, and the space bar plays
    // on under the held button: the drag itself is made while the clip plays.
    click(kPlayStop);
    ASSERT_TRUE(waitUntil([](const WindowShot& w) { return w.playButtonInFront(); }));
    ASSERT_TRUE(holdsStill(3)) << last_.describe();
    const int at = last_.thumbOffset();
    ASSERT_GE(at, 0);
    press(thumbPoint(at));
    xdotool({"key", "space"});
    ASSERT_TRUE(waitUntil([at](const WindowShot& w) {
        return w.stopButtonInFront() && w.thumbOffset() > at + 3;
    })) << "it does not play on under the held button: "
        << last_.describe();
    const int seventyPercent = kTrackSpan * 7 / 10;
    dragTo(thumbPoint(at), thumbPoint(seventyPercent));
    // The picture can reach the screen a moment before the window repaints the thumb.
    ASSERT_TRUE(waitUntil([](const WindowShot& w) {
        return w.picture() == Picture::Blue && w.thumbOffset() > kTrackSpan / 2;
    })) << last_.describe();
    // It plays on from there.
    const int landed = last_.thumbOffset();
    EXPECT_NEAR(landed, seventyPercent, kTrackSpan / 20);
    ASSERT_TRUE(thumbMovesOn(landed)) << last_.describe();
    EXPECT_TRUE(last_.stopButtonInFront());

    // Paused: a drag back into the first half shows that half, and nothing moves on.
    click(kPlayStop);
    ASSERT_TRUE(waitUntil([](const WindowShot& w) { return w.playButtonInFront(); }));
    ASSERT_TRUE(holdsStill(3)) << last_.describe();
    const int paused = last_.thumbOffset();
    const int thirtyPercent = kTrackSpan * 3 / 10;
    press(thumbPoint(paused));
    dragTo(thumbPoint(paused), thumbPoint(thirtyPercent));
    ASSERT_TRUE(waitUntil([](const WindowShot& w) { return w.picture() == Picture::Red; }))
        << last_.describe();
    ASSERT_TRUE(holdsStill()) << last_.describe();
    const int moved = last_.thumbOffset();
    EXPECT_NEAR(moved, thirtyPercent, 3);
    EXPECT_EQ(last_.picture(), Picture::Red) << last_.describe();
    EXPECT_FALSE(last_.stopButtonInFront());

    // And play resumes from the new place.
    click(kPlayStop);
    int lowest = moved;
    ASSERT_TRUE(waitUntil([&](const WindowShot& w) {
        lowest = std::min(lowest, w.thumbOffset());
        return w.thumbOffset() > moved + 3;
    })) << last_.describe();
    EXPECT_GE(lowest, moved - 2);
    EXPECT_EQ(last_.picture(), Picture::Red);
}

// The keyboard as in media players: after files come through the dialog, a click on the picture
// and Space pause and play; a click on a button leaves Space the window's; a button Tab reached
// takes Space, and the dialog it opens gives the focus back to it when it goes.
TEST_F(PlaybackE2E, SpacePlaysAndPausesAfterTheDialogAndAnyClick) {
    ASSERT_NO_FATAL_FAILURE(addFiles(clips_->longDir(), {"red.mpg", "lime.mpg"}));
    const QPoint picture = kPictureMiddle.center();
    const auto space = [this] { xdotool({"key", "space"}); };
    const auto plays = [this] {
        return waitUntil([](const WindowShot& w) {
                   return w.stopButtonInFront() && isClip(w.picture());
               }) &&
               thumbMovesOn(last_.thumbOffset());
    };
    const auto paused = [this] {
        return waitUntil([](const WindowShot& w) { return w.playButtonInFront(); }) &&
               holdsStill(3);
    };

    click(picture);
    space();
    ASSERT_TRUE(plays()) << "Space after a click on the picture: " << last_.describe();
    space();
    ASSERT_TRUE(paused()) << last_.describe();
    space();
    ASSERT_TRUE(plays()) << last_.describe();

    // The buttons and check boxes clicked with the mouse do not keep the keyboard.
    click(kPlayStop);
    ASSERT_TRUE(paused()) << last_.describe();
    space();
    ASSERT_TRUE(plays()) << "Space after a click on the pause button: " << last_.describe();
    click(kLoopBox.center());
    ASSERT_TRUE(waitUntil([](const WindowShot& w) { return w.isChecked(kLoopBox); }));
    space();
    ASSERT_TRUE(paused()) << "Space after a click on a check box: " << last_.describe();

    // The add button, reached with Tab from the list, takes Space: the dialog opens, and when
    // it is cancelled the focus is back on the button, so Space opens it again.
    click(rowPoint(0));
    for (int i = 0; i < 4; ++i)
        xdotool({"key", "Tab"});
    for (int round = 0; round < 2; ++round) {
        space();
        const qulonglong dialog = x_->waitForWindow("^Open$", 20000);
        ASSERT_NE(dialog, 0u) << "round " << round << ": " << last_.describe();
        x_->focus(dialog);
        xdotool({"key", "Escape"});
        ASSERT_TRUE(x_->waitForNoWindow("^Open$"));
    }
    // Files added with the mouse while the list has the keyboard: the dialog gives it back to
    // the list, which lets Space through. Another row than the one clicked before the dialogs:
    // they take less than a double click's time, and a double click would play the row.
    click(rowPoint(1));
    ASSERT_NO_FATAL_FAILURE(addFiles(clips_->shortDir(), {"blue.mpg"}));
    space();
    ASSERT_TRUE(plays()) << "Space after the dialog: " << last_.describe();
    EXPECT_TRUE(x_->windows("^Open$").isEmpty());
}

TEST_F(PlaybackE2E, AShiftClickSelectsTheRangeFromTheItemClickedBefore) {
    ASSERT_NO_FATAL_FAILURE(addFiles(clips_->longDir(), {"red.mpg", "lime.mpg", "blue.mpg"}));
    const auto selectedRows = [](const WindowShot& w) {
        QList<int> rows;
        for (int row = 0; row < w.listRows(); ++row)
            if (w.row(row).background != QColor(Qt::white))
                rows << row;
        return rows;
    };
    // Upwards from the last item, as the X server delivers a click with Shift held.
    click(rowPoint(2));
    xdotool(moveTo(rowPoint(1)) + QStringList{"keydown", "shift", "click", "1", "keyup", "shift"});
    const auto lastTwoSelected = [&](const WindowShot& w) {
        return selectedRows(w) == QList<int>{1, 2};
    };
    ASSERT_TRUE(waitUntil(lastTwoSelected)) << last_.describe();
    xdotool({"key", "Delete"});
    ASSERT_TRUE(waitUntil([](const WindowShot& w) { return w.listRows() == 1; }))
        << last_.describe();
}

} // namespace
