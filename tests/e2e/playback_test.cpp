// Playing, pausing, deleting, double-clicking, moving on by itself and seeking, driven through
// the real window with real input and checked on the screen's pixels.
#include "support/XvfbSession.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const QString kCaption = QStringLiteral("Tarnwick v.1.01");

// Places inside the window, whose client area lies at 209, 100 (no window manager: frame =
// client area). The video panel has a 2-pixel border; the right panel is 280 wide.
const QPoint kWindowOrigin(209, 100);
const QSize kWindowSize(811, 542);
const QRect kVideoArea(2, 2, 527, 504);
// The middle of the picture: a 160x120 clip scaled into the video area covers it.
const QRect kPictureMiddle(kVideoArea.center() - QPoint(100, 100), QSize(200, 200));
const QRect kSlider(2, 540 - 34, 527, 34);
constexpr int kThumbWidth = 11;
constexpr int kTrackSpan = 527 - kThumbWidth;
const QPoint kButtonPanel(533, 2);
const QRect kPlayStopButton(kButtonPanel.x() + 8, kButtonPanel.y() + 48, 265, 25);
const QRect kAddButton(kButtonPanel.x() + 128, kButtonPanel.y() + 80, 145, 25);
// The check boxes' indicators.
const QRect kAutoAdvanceBox(kButtonPanel.x() + 8, kButtonPanel.y() + 9, 13, 13);
const QRect kLoopBox(kButtonPanel.x() + 8, kButtonPanel.y() + 25, 13, 13);
const QRect kList(533, 113, 276, 427);
constexpr int kRowHeight = 13;

enum class Picture { Face, Red, Lime, Blue, Other };

const char* nameOf(Picture p) {
    switch (p) {
    case Picture::Face:
        return "face";
    case Picture::Red:
        return "red";
    case Picture::Lime:
        return "lime";
    case Picture::Blue:
        return "blue";
    case Picture::Other:
        break;
    }
    return "other";
}

QColor faceOf(const QImage& window) {
    // Inside buttonPanel, left of the play button.
    return window.pixelColor(kButtonPanel.x() + 3, kButtonPanel.y() + 60);
}

// What nine tenths of the middle of the video area show.
Picture pictureOf(const QImage& window) {
    const int area = kPictureMiddle.width() * kPictureMiddle.height();
    const std::pair<Picture, QColor> colours[] = {{Picture::Red, QColor(255, 0, 0)},
                                                  {Picture::Lime, QColor(0, 255, 0)},
                                                  {Picture::Blue, QColor(0, 0, 255)},
                                                  {Picture::Face, faceOf(window)}};
    for (const auto& [picture, colour] : colours)
        if (countColour(window, kPictureMiddle, colour, 60) > area * 9 / 10)
            return picture;
    return Picture::Other;
}

// The thumb's offset along the track (0 at the start, kTrackSpan at the end); -1 when no thumb
// is seen. Between the thumb's top and the track only the thumb's outline is drawn.
int thumbOffset(const QImage& window) {
    const QColor face = faceOf(window);
    int left = kSlider.right(), right = kSlider.left() - 1;
    for (int y = kSlider.top() + 7; y <= kSlider.top() + 13; ++y)
        for (int x = kSlider.left(); x <= kSlider.right(); ++x)
            if (!nearColour(window.pixelColor(x, y), face, 40)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (right < left || right - left > kThumbWidth)
        return -1;
    return (left + right) / 2 - kSlider.left() - kThumbWidth / 2;
}

// Where to point at the thumb placed at the offset.
QPoint thumbPoint(int offset) {
    return {kSlider.left() + offset + kThumbWidth / 2, kSlider.center().y()};
}

// The stop button's caption is far longer than the play button's: the width of what is drawn
// on the button face tells which one is in front.
bool stopButtonInFront(const QImage& window) {
    const QColor face = faceOf(window);
    const QRect band = kPlayStopButton.adjusted(3, 4, -3, -4);
    int left = band.right(), right = band.left();
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (!nearColour(window.pixelColor(x, y), face, 40)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right - left > 150;
}

bool isChecked(const QImage& window, const QRect& box) {
    int dark = 0;
    const QRect inside = box.adjusted(2, 2, -2, -2);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            dark += window.pixelColor(x, y).lightness() < 100;
    return dark >= 5;
}

QRect rowRect(int row) {
    return {kList.left(), kList.top() + row * kRowHeight, kList.width(), kRowHeight};
}

// Rows of the list with anything drawn on them: its items.
int listRows(const QImage& window) {
    int rows = 0;
    for (int row = 0; rowRect(row).bottom() <= kList.bottom(); ++row) {
        const QRect r = rowRect(row);
        rows += countColour(window, r, Qt::white, 40) < r.width() * r.height() - 10;
    }
    return rows;
}

std::string describe(const QImage& window) {
    return std::string("picture ") + nameOf(pictureOf(window)) + ", thumb at " +
           std::to_string(thumbOffset(window)) + ", " +
           (stopButtonInFront(window) ? "stop" : "play") + " button in front, " +
           std::to_string(listRows(window)) + " rows";
}

// Reads the screen straight from the X server: an ImageMagick import per sample costs a third
// of a second, too coarse to time when one clip follows another.
class ScreenReader {
public:
    explicit ScreenReader(const QString& display)
        : display_(XOpenDisplay(display.toLatin1().constData())) {}
    bool isOpen() const { return display_ != nullptr; }

    // The rectangle of the screen as it is now; null when it cannot be read.
    QImage grab(const QRect& rect) const {
        if (!display_)
            return {};
        Display* d = display_.get();
        XImage* raw = XGetImage(d, DefaultRootWindow(d), rect.x(), rect.y(), rect.width(),
                                rect.height(), AllPlanes, ZPixmap);
        if (!raw)
            return {};
        const std::unique_ptr<XImage, ImageDeleter> image(raw);
        QImage out(rect.size(), QImage::Format_RGB32);
        for (int y = 0; y < rect.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < rect.width(); ++x)
                line[x] = 0xff000000u | (XGetPixel(image.get(), x, y) & 0xffffffu);
        }
        return out;
    }

private:
    struct DisplayCloser {
        void operator()(Display* d) const { XCloseDisplay(d); }
    };
    struct ImageDeleter {
        void operator()(XImage* image) const { XDestroyImage(image); }
    };
    std::unique_ptr<Display, DisplayCloser> display_;
};

// The clips of this file: solid colours, and one that turns from red to blue half-way.
class PlaybackClips {
public:
    static constexpr int kShortMs = 2000;
    static constexpr int kLongMs = 6000;
    static constexpr int kHalvesMs = 20000;

    PlaybackClips() {
        QDir(dir_.path()).mkpath(QStringLiteral("short"));
        QDir(dir_.path()).mkpath(QStringLiteral("long"));
        std::vector<QStringList> jobs;
        for (const char* colour : {"red", "lime", "blue"}) {
            jobs.push_back(solid(colour, kShortMs, shortDir() + "/" + colour + ".mpg"));
            jobs.push_back(solid(colour, kLongMs, longDir() + "/" + colour + ".mpg"));
        }
        const QString half = QString::number(kHalvesMs / 2000);
        jobs.push_back({"-f", "lavfi", "-i", "color=c=red:size=160x120:rate=25:duration=" + half,
                        "-f", "lavfi", "-i", "color=c=blue:size=160x120:rate=25:duration=" + half,
                        "-filter_complex", "[0][1]concat=n=2:v=1", "-c:v", "mpeg1video", "-q:v",
                        "4", halves()});
        // All at once: most of each job is ffmpeg starting up.
        std::vector<std::unique_ptr<QProcess>> running;
        for (const QStringList& args : jobs) {
            running.push_back(std::make_unique<QProcess>());
            running.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            running.back()->start(
                QStringLiteral("ffmpeg"),
                QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + args);
        }
        for (auto& p : running)
            ok_ = p->waitForFinished(60000) && p->exitStatus() == QProcess::NormalExit &&
                  p->exitCode() == 0 && ok_;
    }

    bool ok() const { return ok_; }
    QString shortDir() const { return dir_.filePath(QStringLiteral("short")); }
    QString longDir() const { return dir_.filePath(QStringLiteral("long")); }
    QString dir() const { return dir_.path(); }
    QString halves() const { return dir_.filePath(QStringLiteral("halves.mpg")); }

private:
    static QStringList solid(const char* colour, int ms, const QString& out) {
        return {"-f",
                "lavfi",
                "-i",
                QStringLiteral("color=c=%1:size=160x120:rate=25:duration=%2")
                    .arg(QLatin1String(colour))
                    .arg(ms / 1000),
                "-c:v",
                "mpeg1video",
                "-q:v",
                "4",
                out};
    }

    QTemporaryDir dir_;
    bool ok_ = true;
};

class PlaybackE2E : public ::testing::Test {
protected:
    // One X server and one set of clips for the file; a program of its own for each test.
    static void SetUpTestSuite() {
        xvfb_ = std::make_unique<XvfbSession>();
        // Held for the whole file: an X server whose last client leaves resets itself, and
        // refuses connections meanwhile.
        screen_ = std::make_unique<ScreenReader>(xvfb_->display());
        clips_ = std::make_unique<PlaybackClips>();
    }
    static void TearDownTestSuite() {
        clips_.reset();
        screen_.reset();
        xvfb_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(xvfb_->isRunning());
        ASSERT_TRUE(screen_->isOpen());
        ASSERT_TRUE(clips_->ok());
        app_ = std::make_unique<AppProcess>(*xvfb_, config_.path());
        ASSERT_NE(xvfb_->waitForWindow(kCaption), 0u) << app_->output().toStdString();
        // Mapped is not yet painted: wait for the empty list's white and the play button.
        ASSERT_TRUE(waitUntil([](const QImage& w) {
            return w.pixelColor(kList.center()) == QColor(Qt::white) && !stopButtonInFront(w) &&
                   pictureOf(w) == Picture::Face;
        })) << describe(last_);
    }

    void TearDown() override {
        // The whole screen as it was, to see what went wrong.
        if (HasFailure()) {
            const QString name = QString::fromLatin1(
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
            const QString file = QDir::current().absoluteFilePath(name + ".png");
            if (xvfb_->screenshot().save(file))
                std::fprintf(stderr, "The screen at the failure: %s\n", qPrintable(file));
        }
        if (app_) {
            EXPECT_EQ(app_->terminate(SIGTERM), 0) << app_->output().toStdString();
        }
    }

    QImage grabWindow() const { return screen_->grab(QRect(kWindowOrigin, kWindowSize)); }

    // Samples the window until the condition holds on a sample (kept in last_).
    bool waitUntil(const std::function<bool(const QImage&)>& condition, int timeoutMs = 15000) {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            last_ = grabWindow();
            if (!last_.isNull() && condition(last_))
                return true;
            if (deadline.hasExpired())
                return false;
            // Keeps the program's output flowing into its log.
            app_->process().waitForReadyRead(0);
            QThread::msleep(20);
        }
    }

    void xdotool(const QStringList& args) const { xvfb_->run(QStringLiteral("xdotool"), args); }
    static QStringList moveTo(QPoint inWindow) {
        const QPoint p = kWindowOrigin + inWindow;
        return {"mousemove", QString::number(p.x()), QString::number(p.y())};
    }
    void click(QPoint inWindow) const { xdotool(moveTo(inWindow) + QStringList{"click", "1"}); }
    void doubleClick(QPoint inWindow) const {
        xdotool(moveTo(inWindow) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
    }
    // Presses at one place, moves in two steps and lets go at another; then moves the pointer
    // off the window so that no tooltip stays over it.
    void drag(QPoint from, QPoint to) const {
        const QPoint halfway = (from + to) / 2;
        xdotool(moveTo(from) + QStringList{"sleep", "0.05", "mousedown", "1", "sleep", "0.05"} +
                moveTo(halfway) + QStringList{"sleep", "0.05"} + moveTo(to) +
                QStringList{"sleep", "0.05", "mouseup", "1"});
        xdotool({"mousemove", "5", "5"});
    }

    // Picks files in one folder through the add dialog, typing as a user does. The dialog
    // returns several names in the order its file view selected them, which depends on when
    // the folder's listing arrived: not necessarily the typed order.
    void addFiles(const QString& folder, const QStringList& names) {
        const int before = listRows(grabWindow());
        click(kAddButton.center());
        const qulonglong dialog = xvfb_->waitForWindow(QStringLiteral("^Open$"));
        ASSERT_NE(dialog, 0u) << "no open dialog";
        // Keys that come before the dialog holds the focus go to the blocked main window.
        const QDeadlineTimer deadline(10000);
        while (xvfb_->run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")})
                       .trimmed()
                       .toULongLong() != dialog &&
               !deadline.hasExpired())
            QThread::msleep(20);
        // The dialog offers the last file chosen in its name field.
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "--delay", "15", folder});
        xdotool({"key", "Return"});
        QStringList quoted;
        for (const QString& name : names)
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
        xdotool({"type", "--delay", "15", quoted.join(QLatin1Char(' '))});
        xdotool({"key", "Return"});
        ASSERT_TRUE(waitUntil([&](const QImage& w) {
            return listRows(w) == before + int(names.size()) &&
                   pictureOf(w) != Picture::Other; // the dialog has gone
        })) << describe(last_);
    }

    // Waits until the thumb has moved on from the offset, as it does while the media plays.
    bool thumbMovesOn(int from) {
        return waitUntil([from](const QImage& w) { return thumbOffset(w) > from + 3; }, 5000);
    }
    // Samples the window until the thumb and the picture have held still for holdMs (the
    // program ticks ten times a second, so a thumb that moves shows it); the last sample is in
    // last_. False when they never did within the bound.
    bool holdsStill(int holdMs = 1000, int timeoutMs = 15000) {
        const QDeadlineTimer deadline(timeoutMs);
        QImage first = grabWindow();
        QElapsedTimer still;
        still.start();
        while (!deadline.hasExpired()) {
            app_->process().waitForReadyRead(20);
            last_ = grabWindow();
            if (thumbOffset(last_) != thumbOffset(first) || pictureOf(last_) != pictureOf(first)) {
                first = last_;
                still.restart();
            } else if (still.elapsed() >= holdMs) {
                return true;
            }
        }
        return false;
    }

    static std::unique_ptr<XvfbSession> xvfb_;
    static std::unique_ptr<ScreenReader> screen_;
    static std::unique_ptr<PlaybackClips> clips_;
    QTemporaryDir config_;
    std::unique_ptr<AppProcess> app_;
    QImage last_;
};

std::unique_ptr<XvfbSession> PlaybackE2E::xvfb_;
std::unique_ptr<ScreenReader> PlaybackE2E::screen_;
std::unique_ptr<PlaybackClips> PlaybackE2E::clips_;

const QPoint kPlayStop = kPlayStopButton.center();

QPoint rowPoint(int row) {
    return {kList.left() + 60, rowRect(row).center().y()};
}

bool isClip(Picture p) {
    return p == Picture::Red || p == Picture::Lime || p == Picture::Blue;
}

TEST_F(PlaybackE2E, PlayPauseResumeDeleteAndDoubleClick) {
    // Three at once; the dialog decides their order, so the rows' colours are learnt by playing.
    ASSERT_NO_FATAL_FAILURE(addFiles(clips_->longDir(), {"red.mpg", "lime.mpg", "blue.mpg"}));
    EXPECT_EQ(pictureOf(last_), Picture::Face) << "adding loads nothing";

    // Play: the first item's picture, the stop button in front, the thumb moving.
    click(kPlayStop);
    ASSERT_TRUE(waitUntil([](const QImage& w) {
        return isClip(pictureOf(w)) && stopButtonInFront(w);
    })) << describe(last_);
    const Picture first = pictureOf(last_);
    ASSERT_TRUE(thumbMovesOn(thumbOffset(last_))) << describe(last_);

    // Stop pauses: the play button comes back, the picture and the thumb hold.
    click(kPlayStop);
    ASSERT_TRUE(waitUntil([](const QImage& w) { return !stopButtonInFront(w); }))
        << describe(last_);
    ASSERT_TRUE(holdsStill()) << describe(last_);
    const int paused = thumbOffset(last_);
    ASSERT_GT(paused, 0);
    EXPECT_EQ(pictureOf(last_), first) << describe(last_);
    EXPECT_FALSE(stopButtonInFront(last_));

    // Play again resumes where it stopped: the thumb never goes back to the start.
    click(kPlayStop);
    int lowest = paused;
    ASSERT_TRUE(waitUntil([&](const QImage& w) {
        lowest = std::min(lowest, thumbOffset(w));
        return stopButtonInFront(w) && thumbOffset(w) > paused + 3;
    })) << describe(last_);
    EXPECT_GE(lowest, paused - 2);
    EXPECT_EQ(pictureOf(last_), first);

    // Delete the second item while playing: it leaves the list, and the item that takes its
    // place, another clip, is loaded and plays on.
    click(rowPoint(1));
    xdotool({"key", "Delete"});
    ASSERT_TRUE(waitUntil([&](const QImage& w) {
        return listRows(w) == 2 && isClip(pictureOf(w)) && pictureOf(w) != first;
    })) << describe(last_);
    const Picture third = pictureOf(last_);
    EXPECT_TRUE(stopButtonInFront(last_));
    ASSERT_TRUE(thumbMovesOn(thumbOffset(last_))) << describe(last_);

    // Double-clicking plays the item clicked, from its start: the two that are left.
    for (const auto& [row, picture] :
         {std::pair{0, first}, std::pair{1, third}, std::pair{0, first}}) {
        doubleClick(rowPoint(row));
        ASSERT_TRUE(waitUntil([&, p = picture](const QImage& w) {
            return pictureOf(w) == p && thumbOffset(w) >= 0 && thumbOffset(w) < kTrackSpan / 4;
        })) << "row "
            << row << ": " << describe(last_);
        EXPECT_TRUE(stopButtonInFront(last_));
        EXPECT_TRUE(thumbMovesOn(thumbOffset(last_))) << describe(last_);
    }
    EXPECT_EQ(listRows(last_), 2);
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
    ASSERT_TRUE(waitUntil([](const QImage& w) { return isChecked(w, kAutoAdvanceBox); }));
    EXPECT_FALSE(isChecked(last_, kLoopBox));

    constexpr qint64 kClip = PlaybackClips::kShortMs;
    QElapsedTimer clock;
    std::vector<Shown> seen;
    // Records every change of picture and every end of a clip until the condition holds.
    const auto watch = [&](const std::function<bool()>& done, int timeoutMs) {
        return waitUntil(
            [&](const QImage& w) {
                const qint64 now = clock.elapsed();
                const Picture p = pictureOf(w);
                if (p != Picture::Other && (seen.empty() || seen.back().picture != p))
                    seen.push_back({p, now});
                // Well into the clip, so that the thumb is not the last clip's before a repaint.
                else if (!seen.empty() && seen.back().endedAtMs < 0 &&
                         now > seen.back().atMs + kClip / 2 && thumbOffset(w) >= kTrackSpan - 2)
                    seen.back().endedAtMs = now;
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

    // Not looping: the last picture stays, past the time a wrap would have taken.
    ASSERT_TRUE(watch([&] { return seen.back().endedAtMs >= 0; }, 10000)) << record();
    const qint64 blueEnded = seen[3].endedAtMs;
    watch([&] { return clock.elapsed() > blueEnded + kCheckEvery + kSlack; }, 10000);
    EXPECT_EQ(seen.size(), 4u) << record();
    EXPECT_TRUE(stopButtonInFront(last_));

    // Looping turned on while list playback is still on: it wraps to the first at the next
    // check, and goes on from there.
    click(kLoopBox.center());
    const qint64 loopAt = clock.elapsed();
    ASSERT_TRUE(watch([&] { return seen.size() >= 6; }, 15000)) << record();
    EXPECT_EQ(seen[4].picture, Picture::Red) << record();
    EXPECT_EQ(seen[5].picture, Picture::Lime) << record();
    EXPECT_LE(seen[4].atMs - loopAt, kCheckEvery + kSlack) << record();
    followedTheEnd(5);
    EXPECT_TRUE(isChecked(last_, kAutoAdvanceBox) && isChecked(last_, kLoopBox));
}

TEST_F(PlaybackE2E, DraggingTheThumbSeeksAndKeepsPlayingOrPaused) {
    ASSERT_NO_FATAL_FAILURE(addFiles(clips_->dir(), {"halves.mpg"}));
    click(kPlayStop);
    ASSERT_TRUE(waitUntil([](const QImage& w) {
        return pictureOf(w) == Picture::Red && stopButtonInFront(w) && thumbOffset(w) >= 0;
    })) << describe(last_);

    // While playing the thumb moves about 2.6 pixels a tick: a press can miss it, and a press
    // beside it only steps by one millisecond. Then try again.
    const int seventyPercent = kTrackSpan * 7 / 10;
    bool seeked = false;
    for (int attempt = 0; attempt < 5 && !seeked; ++attempt) {
        const int at = thumbOffset(grabWindow());
        ASSERT_GE(at, 0);
        drag(thumbPoint(at + 1), thumbPoint(seventyPercent + 1));
        seeked = waitUntil([](const QImage& w) { return pictureOf(w) == Picture::Blue; }, 2000);
    }
    ASSERT_TRUE(seeked) << describe(last_);
    // It plays on from there.
    const int landed = thumbOffset(last_);
    EXPECT_NEAR(landed, seventyPercent, kTrackSpan / 20);
    ASSERT_TRUE(thumbMovesOn(landed)) << describe(last_);
    EXPECT_TRUE(stopButtonInFront(last_));

    // Paused: a drag back into the first half shows that half, and nothing moves on.
    click(kPlayStop);
    ASSERT_TRUE(waitUntil([](const QImage& w) { return !stopButtonInFront(w); }));
    ASSERT_TRUE(holdsStill(300)) << describe(last_);
    const int paused = thumbOffset(last_);
    const int thirtyPercent = kTrackSpan * 3 / 10;
    drag(thumbPoint(paused), thumbPoint(thirtyPercent));
    ASSERT_TRUE(waitUntil([](const QImage& w) { return pictureOf(w) == Picture::Red; }))
        << describe(last_);
    ASSERT_TRUE(holdsStill()) << describe(last_);
    const int moved = thumbOffset(last_);
    EXPECT_NEAR(moved, thirtyPercent, 3);
    EXPECT_EQ(pictureOf(last_), Picture::Red) << describe(last_);
    EXPECT_FALSE(stopButtonInFront(last_));

    // And play resumes from the new place.
    click(kPlayStop);
    int lowest = moved;
    ASSERT_TRUE(waitUntil([&](const QImage& w) {
        lowest = std::min(lowest, thumbOffset(w));
        return thumbOffset(w) > moved + 3;
    })) << describe(last_);
    EXPECT_GE(lowest, moved - 2);
    EXPECT_EQ(pictureOf(last_), Picture::Red);
}

} // namespace
