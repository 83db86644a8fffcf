// How long the screen waits between one clip and the next when the main window moves on by
// itself: the real window and media player, both playback options on, over a list of short
// clips played round and round.
//
// For each change of clip:
//   end     the first moment the player reports the clip's end (Mode turns stopped while the
//           clip was playing), polled every millisecond;
//   notice  the start of the timer tick that opened the next clip: the program sees the end;
//   work    the tick's own time (close, open, load steps, play);
//   shown   (--window) the moment the next clip's colour first shows in the video area: on
//           X11 read from the X server every millisecond on a thread of its own; on Wayland
//           read from the window's buffer right after each paint of the video, which commits it
//           to the compositor;
//   program shown - notice: the program's part of the gap (without a window: work);
//   gap     shown (or the tick's end) - end: the whole wait the user sees. The end is looked
//           for once a second, so this is the wait for that check plus the program's part.
// The clips' lengths are spread over the second (1.1 s to 1.9 s), so that their ends fall at
// different moments of the check's cycle, as clips of any length would; each has a colour of
// its own.
//
// With --window the clips are drawn into the window's video area with the video output the
// program picks by itself (run it on the xcb platform, e.g. under Xvfb, or natively on Wayland,
// QT_QPA_PLATFORM=wayland, e.g. on a headless weston); without, the player has no window and no
// sound. On Wayland the last clip must also be on the compositor's screen at the end (read
// through weston's screenshooter: weston --debug).
//
// Usage: playback_gap [ROUNDS] [--window]   (default 4 rounds over 5 clips)
#include "control/Controller.h"
#include "media/MpvPlayer.h"
#include "support/TestClips.h"
#include "support/TestEnvironment.h"
#include "ui/MainWindow.h"
#include "ui/Panels.h"
#include "ui/VideoView.h"
#include "WaylandBench.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <thread>
#include <vector>

// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct Clip {
    int ms;
    const char* colour;
    QRgb rgb;
};
const Clip kClips[] = {{1100, "red", 0xff0000},
                       {1300, "lime", 0x00ff00},
                       {1500, "blue", 0x0000ff},
                       {1700, "yellow", 0xffff00},
                       {1900, "magenta", 0xff00ff}};
constexpr int kNoClip = -1;

// Which clip's colour a pixel shows, kNoClip for none.
int clipOf(QRgb pixel) {
    for (int i = 0; i < int(std::size(kClips)); ++i) {
        const QRgb c = kClips[i].rgb;
        if (std::abs(qRed(pixel) - qRed(c)) < 60 && std::abs(qGreen(pixel) - qGreen(c)) < 60 &&
            std::abs(qBlue(pixel) - qBlue(c)) < 60)
            return i;
    }
    return kNoClip;
}

// Where each change of clip was first seen, and when.
class PictureWatch {
public:
    struct Seen {
        int clip;
        qint64 atMs;
    };
    virtual ~PictureWatch() = default;

    // The first time the clip showed at or after the moment; -1 when it has not.
    qint64 shownAfter(int clip, qint64 fromMs) const {
        const std::lock_guard lock(mutex_);
        for (const Seen& s : seen_)
            if (s.clip == clip && s.atMs >= fromMs)
                return s.atMs;
        return -1;
    }
    virtual bool failed() const { return false; }

protected:
    void see(int clip, qint64 atMs) {
        if (clip == last_)
            return;
        last_ = clip;
        const std::lock_guard lock(mutex_);
        seen_.push_back({clip, atMs});
    }

private:
    int last_ = kNoClip - 1;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

// Reads one pixel of the screen every millisecond on a thread of its own, with an X connection
// of its own.
class ScreenWatch : public PictureWatch {
public:
    ScreenWatch(const QElapsedTimer& clock, QPoint where) : clock_(clock), where_(where) {
        thread_ = std::thread([this] { run(); });
    }
    ~ScreenWatch() override {
        stop_ = true;
        thread_.join();
    }
    bool failed() const override { return failed_; }

private:
    void run() {
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            failed_ = true;
            return;
        }
        while (!stop_) {
            XImage* image = XGetImage(display, DefaultRootWindow(display), where_.x(), where_.y(),
                                      1, 1, AllPlanes, ZPixmap);
            const qint64 now = clock_.elapsed();
            if (image) {
                see(clipOf(QRgb(XGetPixel(image, 0, 0) & 0xffffff)), now);
                XDestroyImage(image);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        XCloseDisplay(display);
    }

    const QElapsedTimer& clock_;
    const QPoint where_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
};

// Reads the pixel from the window's buffer after each paint of the video: the paint's flush has
// committed the buffer to the compositor by the time the event loop runs again.
class BufferWatch : public QObject, public PictureWatch {
public:
    BufferWatch(const QElapsedTimer& clock, QWidget& video)
        : clock_(clock), window_(*video.window()),
          where_(video.mapTo(video.window(), video.rect().center())) {
        video.installEventFilter(this);
    }
    bool failed() const override { return failed_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { look(); });
        return false;
    }

private:
    void look() {
        QPaintDevice* device = window_.backingStore()->paintDevice();
        if (!device || device->devType() != QInternal::Image) {
            failed_ = true;
            return;
        }
        const auto* buffer = static_cast<const QImage*>(device);
        const QPoint at = (QPointF(where_) * buffer->devicePixelRatio()).toPoint();
        if (buffer->rect().contains(at))
            see(clipOf(buffer->pixel(at) & 0xffffff), clock_.elapsed());
    }

    const QElapsedTimer& clock_;
    QWidget& window_;
    const QPoint where_;
    bool failed_ = false;
};

// Whether weston's screen shows the clip in the middle of the window's video area, the window
// being all there is on it.
bool westonShows(int clip, QPoint inWindow) {
    wlbench::WestonScreen screen;
    if (!screen.isOpen() || !screen.shoot())
        return false;
    const wlbench::Rect window = screen.occupied();
    return clipOf(QRgb(screen.pixel(window.x + inWindow.x(), window.y + inWindow.y()))) == clip;
}

struct Change {
    int from = kNoClip;
    int to = kNoClip;
    qint64 endMs = -1;
    qint64 noticeMs = -1;
    qint64 doneMs = -1;
    qint64 shownMs = -1;
};

// Notes when each timer tick begins: its timer event reaches the timer before its timeout runs
// the controller's handler.
class TickStart : public QObject {
public:
    explicit TickStart(const QElapsedTimer& clock) : clock_(clock) {}
    qint64 at() const { return at_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            at_ = clock_.elapsed();
        return false;
    }

private:
    const QElapsedTimer& clock_;
    qint64 at_ = -1;
};

qint64 percentile(std::vector<qint64> values, int p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * std::size_t(p) / 100)];
}

void printSpread(const char* what, const std::vector<qint64>& values) {
    std::printf("%-8s median %4lld ms, 90%% %4lld ms, max %4lld ms\n", what, percentile(values, 50),
                percentile(values, 90), percentile(values, 100));
}

} // namespace

int main(int argc, char** argv) {
    IsolatedApplication<QApplication> app(argc, argv);
    int rounds = 4;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--window") == 0)
            window = true;
        else
            rounds = std::max(1, atoi(argv[i]));
    }
    const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
    if (window && !wayland && QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "--window needs the xcb platform (QT_QPA_PLATFORM=xcb, DISPLAY) or "
                             "the wayland one (QT_QPA_PLATFORM=wayland, WAYLAND_DISPLAY)\n");
        return 2;
    }

    QStringList files;
    for (const Clip& clip : kClips) {
        const QString file =
            TestClips::shared().path(QStringLiteral("gap-%1.mpg").arg(clip.colour));
        if (!TestClips::ffmpeg({"-f", "lavfi", "-i",
                                QStringLiteral("color=c=%1:size=160x120:rate=25:duration=%2")
                                    .arg(QLatin1String(clip.colour))
                                    .arg(clip.ms / 1000.0),
                                "-c:v", "mpeg1video", file})) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(file));
            return 1;
        }
        files << file;
    }

    MainWindow form(std::make_unique<MpvPlayer>(
        MpvPlayerOptions{window ? QString() : QStringLiteral("null"), "null"}));
    MediaPlayer& player = form.player();
    int failures = 0;
    form.setErrorPresenter([&](const QString&, const QString& message) {
        std::fprintf(stderr, "error box: %s\n", qPrintable(message));
        ++failures;
    });
    form.show();
    form.setFileChooser([&] { return files; });
    form.addFiles();
    form.autoAdvanceBox->setChecked(true);
    form.loopBox->setChecked(true);

    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<PictureWatch> screen;
    if (window && wayland)
        screen = std::make_unique<BufferWatch>(clock, *form.videoView);
    else if (window)
        screen = std::make_unique<ScreenWatch>(
            clock, form.videoView->mapToGlobal(form.videoView->rect().center()));
    // On Wayland: whether the compositor's screen shows the last clip at the end.
    std::optional<bool> lastOnWeston;
    TickStart tickStart(clock);
    QTimer& positionTimer = form.controller().positionTimer();
    positionTimer.installEventFilter(&tickStart);
    std::vector<Change> changes;
    const int wanted = rounds * int(files.size());
    int playing = kNoClip;
    qint64 endedAt = -1;

    // The end, as soon as the player tells it.
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (endedAt < 0 && playing != kNoClip && player.state() == PlayerState::Stopped)
            endedAt = clock.elapsed();
    });
    // Connected after the controller's own handler, so it runs right after each tick.
    QObject::connect(&positionTimer, &QTimer::timeout, [&] {
        const int now = int(files.indexOf(player.fileName()));
        if (player.state() != PlayerState::Playing || now == playing)
            return;
        if (playing != kNoClip)
            changes.push_back({playing, now, endedAt, tickStart.at(), clock.elapsed(), -1});
        playing = now;
        endedAt = -1;
        if (int(changes.size()) >= wanted)
            // The last clip's picture still has to reach the screen.
            QTimer::singleShot(500, &app, [&, now] {
                if (window && wayland)
                    lastOnWeston = westonShows(
                        now, form.videoView->mapTo(&form, form.videoView->rect().center()));
                app.quit();
            });
    });
    // A clip that never moves on ends the run.
    QTimer::singleShot(wanted * 4000 + 10000, &app, [&] {
        std::fprintf(stderr, "gave up after %zu changes\n", changes.size());
        ++failures;
        app.quit();
    });

    form.playButton->click();
    poll.start();
    app.exec();
    if (screen && screen->failed()) {
        std::fprintf(stderr, "could not read the %s\n", wayland ? "window's buffer" : "screen");
        return 1;
    }
    if (lastOnWeston && !*lastOnWeston) {
        std::fprintf(stderr, "weston's screen did not show the last clip (weston --debug?)\n");
        ++failures;
    }

    std::printf("%-8s %-8s %7s %7s %7s %7s\n", "from", "to", "end", "work", "program", "gap");
    std::vector<qint64> gaps, work, program;
    for (Change& c : changes) {
        if (screen)
            c.shownMs = screen->shownAfter(c.to, c.noticeMs);
        const qint64 shown = screen ? c.shownMs : c.doneMs;
        const qint64 w = c.doneMs - c.noticeMs;
        const qint64 p = shown < 0 ? -1 : shown - c.noticeMs;
        const qint64 g = c.endMs < 0 || shown < 0 ? -1 : shown - c.endMs;
        std::printf("%-8s %-8s %7lld %7lld %7lld %7lld\n", kClips[c.from].colour,
                    kClips[c.to].colour, c.endMs, w, p, g);
        if (c.endMs < 0) {
            std::fprintf(stderr, "a clip was replaced before its end was seen\n");
            ++failures;
            continue;
        }
        if (shown < 0) {
            std::fprintf(stderr, "the %s clip never showed\n", kClips[c.to].colour);
            ++failures;
            continue;
        }
        gaps.push_back(g);
        work.push_back(w);
        program.push_back(p);
    }
    if (gaps.empty())
        return 1;
    // What was timed, and where the picture was read.
    const char* drawn = "no window, no sound";
    const char* picture = " opened";
    if (window && wayland) {
        drawn = "drawn into the window on Wayland, read from its committed buffer";
        picture = " committed";
    } else if (window) {
        drawn = "drawn into the window";
        picture = " on screen";
    }
    std::printf("\n%zu changes, %s:\n", gaps.size(), drawn);
    printSpread("work", work);
    printSpread("program", program);
    printSpread("gap", gaps);
    const bool met = percentile(program, 50) <= 100;
    std::printf("goal (the program's part, end noticed to next picture%s, median at most "
                "100 ms): %s\n",
                picture, met ? "met" : "missed");
    if (lastOnWeston)
        std::printf("the last clip on weston's screen at the end: %s\n",
                    *lastOnWeston ? "yes" : "no");
    return failures == 0 ? 0 : 1;
}
