// What one tick of the 100 ms timer costs while a file plays: the position tracker over the real
// media player (no window, no sound), and the main window's whole timer handler with its slider
// repaint, offscreen. Each call is timed on its own; the engine's events are handled between
// calls, outside the timing, as the event loop would.
#include "common/PlaybackMemory.h"
#include "control/ChoiceCommands.h"
#include "control/Controller.h"
#include "control/ControlView.h"
#include "control/PlaybackCommands.h"
#include "control/PlaybackOptions.h"
#include "control/PlaybackState.h"
#include "control/PositionTracker.h"
#include "control/SliderRange.h"
#include "media/MpvPlayer.h"
#include "playlist/Playlist.h"
#include "support/TestClips.h"
#include "support/TestEnvironment.h"
#include "ui/MainWindow.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <vector>

namespace {

MpvPlayerOptions headless() {
    return MpvPlayerOptions{"null", "null"};
}

// Long enough to play on for the whole measurement.
QString longClip() {
    static const QString path = [] {
        const QString file = TestClips::shared().path("tick.mpg");
        if (!TestClips::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=300",
                                "-c:v", "mpeg1video", file})) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(file));
            std::abort();
        }
        return file;
    }();
    return path;
}

// The window's part of the commands, doing nothing: the commands' own cost only.
class QuietView : public ControlView {
public:
    void showPauseButton(bool) override {}
    void repaintVideo() override {}
    void repaintSlider() override {}
    void showError(const QString&) override {}
};

// Times each call of tick() on its own and reports the median and 99th percentile of them.
template <typename Tick> void timeTicks(benchmark::State& state, Tick&& tick) {
    std::vector<double> us;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        tick();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        us.push_back(took.count() * 1e6);
    }
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
}

// everyTick: as the timer runs them, the end-of-file check on every tenth; endCheck: every tick
// runs the check too (the file plays on, so it only reads the mode).
void trackerTick(benchmark::State& state, bool endCheck) {
    Playlist list;
    SliderRange slider;
    MpvPlayer player(headless());
    QuietView view;
    PlaybackOptions options;
    options.setAutoAdvance(true);
    options.setLoop(true);
    QTimer timer;
    PlaybackMemory memory;
    PlaybackState commands{list, player, slider, view, options, timer, memory};
    ChoiceCommands choices(commands);
    PlaybackCommands playback(commands, choices);
    PositionTracker tracker(commands, playback);
    list.append({longClip()});
    list.setFocusRow(0);
    playback.play();
    timeTicks(state, [&] {
        if (endCheck)
            tracker.setTickCount(9);
        tracker.tick();
    });
    if (player.state() != PlayerState::Playing)
        state.SkipWithError("the clip stopped playing during the measurement");
}

void windowTick(benchmark::State& state) {
    MainWindow form(std::make_unique<MpvPlayer>(headless()));
    // The ticks are the benchmark's.
    form.controller().positionTimer().stop();
    form.setErrorPresenter(
        [&](const QString&, const QString& message) { state.SkipWithError(qPrintable(message)); });
    form.show();
    form.setFileChooser([] { return QStringList{longClip()}; });
    form.addFiles();
    form.autoAdvanceBox->setChecked(true);
    form.playButton->click();
    timeTicks(state, [&] { form.controller().tick(); });
    if (form.player().state() != PlayerState::Playing)
        state.SkipWithError("the clip stopped playing during the measurement");
}

void registerAll() {
    for (auto* b :
         {benchmark::RegisterBenchmark("PositionTracker::tick/everyTick", trackerTick, false),
          benchmark::RegisterBenchmark("PositionTracker::tick/endCheck", trackerTick, true),
          benchmark::RegisterBenchmark("Controller::tick/window offscreen", windowTick)})
        b->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(2000)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv) {
    IsolatedApplication<QApplication> app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
