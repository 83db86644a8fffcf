// How long the screen waits between one clip and the next when the main window moves on by
// itself: the window runs offscreen with the real media player (no window, no sound), both
// playback options on, over a list of short clips played round and round.
//
// For each change of clip:
//   end   the first moment the player reports the clip's end (Mode turns stopped while the
//         clip was playing), polled every millisecond;
//   start the moment the timer handler that opened the next clip returns. By then Open has seen
//         the engine's first frame of it (playback restart) and Play has set it going.
//   gap   start - end: what the user sees between the clips. The end is looked for once a
//         second, so this is the wait for that check plus the program's own work;
//   work  start - the beginning of that timer handler: the program's own part (close, open,
//         load steps, play).
// The clips' lengths are spread over the second (1.1 s to 1.9 s), so that their ends fall at
// different moments of the check's cycle, as clips of any length would.
//
// With --window the clips are drawn into the window's video area by the video outputs the
// program picks by itself (run it on the xcb platform, e.g. under Xvfb): each open then also
// starts a video output.
//
// Usage: playback_gap [ROUNDS] [--window]   (default 4 rounds over 5 clips)
#include "media/MpvPlayer.h"
#include "support/IsolatedApplication.h"
#include "support/TestClips.h"
#include "ui/MainWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>
#include <vector>

namespace {

struct Change {
    QString from;
    qint64 endMs = -1;
    qint64 gapMs = -1;
    qint64 workMs = -1;
};

// Notes when each timer tick begins: its timer event reaches the timer before its timeout runs
// the window's handler.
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

} // namespace

int main(int argc, char** argv) {
    IsolatedApplication app(argc, argv);
    int rounds = 4;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--window") == 0)
            window = true;
        else
            rounds = std::max(1, atoi(argv[i]));
    }
    if (window && QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "--window needs the xcb platform (QT_QPA_PLATFORM=xcb, DISPLAY)\n");
        return 2;
    }

    QStringList clips;
    for (const int ms : {1100, 1300, 1500, 1700, 1900}) {
        const QString file = TestClips::shared().path(QStringLiteral("gap%1.mpg").arg(ms));
        if (!TestClips::ffmpeg(
                {"-f", "lavfi", "-i",
                 QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(ms / 1000.0),
                 "-c:v", "mpeg1video", file})) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(file));
            return 1;
        }
        clips << file;
    }

    MainWindow form(std::make_unique<MpvPlayer>(
        MpvPlayerOptions{window ? QString() : QStringLiteral("null"), "null"}));
    int failures = 0;
    form.setErrorPresenter([&](const QString&, const QString& message) {
        std::fprintf(stderr, "error box: %s\n", qPrintable(message));
        ++failures;
    });
    form.show();
    form.setFileChooser([&] { return clips; });
    form.addFiles();
    form.autoAdvanceBox->setChecked(true);
    form.loopBox->setChecked(true);

    QElapsedTimer clock;
    clock.start();
    TickStart tickStart(clock);
    form.positionTimer->installEventFilter(&tickStart);
    std::vector<Change> changes;
    const int wanted = rounds * int(clips.size());
    QString playing;
    qint64 endedAt = -1;

    // The end, as soon as the player tells it.
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (endedAt < 0 && !playing.isEmpty() && form.player.state() == PlayerState::Stopped)
            endedAt = clock.elapsed();
    });
    // Connected after the window's own handler, so it runs right after each tick.
    QObject::connect(form.positionTimer, &QTimer::timeout, [&] {
        const QString now = form.player.fileName();
        if (form.player.state() != PlayerState::Playing || now == playing)
            return;
        if (!playing.isEmpty()) {
            const qint64 at = clock.elapsed();
            changes.push_back(
                {playing, endedAt, endedAt < 0 ? -1 : at - endedAt, at - tickStart.at()});
        }
        playing = now;
        endedAt = -1;
        if (int(changes.size()) >= wanted)
            app.quit();
    });
    // A clip that never moves on ends the run.
    QTimer::singleShot(wanted * 4000 + 10000, &app, [&] {
        std::fprintf(stderr, "gave up after %zu changes\n", changes.size());
        ++failures;
        app.quit();
    });

    form.play();
    poll.start();
    app.exec();

    std::printf("%-10s %8s %8s %8s\n", "clip", "end ms", "gap ms", "work ms");
    std::vector<qint64> gaps, work;
    for (const Change& c : changes) {
        std::printf("%-10s %8lld %8lld %8lld\n", qPrintable(c.from.section(QLatin1Char('/'), -1)),
                    c.endMs, c.gapMs, c.workMs);
        if (c.gapMs < 0) {
            std::fprintf(stderr, "a clip was replaced before its end was seen\n");
            ++failures;
            continue;
        }
        gaps.push_back(c.gapMs);
        work.push_back(c.workMs);
    }
    if (gaps.empty())
        return 1;
    std::printf("\n%zu changes: gap median %lld ms, 90%% %lld ms, max %lld ms; "
                "work median %lld ms, max %lld ms\n",
                gaps.size(), percentile(gaps, 50), percentile(gaps, 90), percentile(gaps, 100),
                percentile(work, 50), percentile(work, 100));
    const bool met = percentile(gaps, 100) < 1000 && percentile(gaps, 50) < 600;
    std::printf("goal (gap under 1 s, median under 600 ms): %s\n", met ? "met" : "missed");
    return failures == 0 ? 0 : 1;
}
