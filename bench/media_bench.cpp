// Open per container, and what one timer tick costs: a Position read, and a Mode read.
#include "media/MpvPlayer.h"
#include "support/TestClips.h"

#include <benchmark/benchmark.h>
#include <clocale>
#include <QCoreApplication>

namespace {

MpvPlayerOptions headless() {
    return MpvPlayerOptions{"null", "null"};
}

void openTime(benchmark::State& state, const QString& clip) {
    MpvPlayer player(headless());
    player.setFileName(TestClips::shared().path(clip));
    player.open(); // the first open of a run loads codecs
    for (auto _ : state)
        player.open(); // closes the file first, as every load does
}

// A long clip, so that it plays on for the whole measurement.
QString longClip() {
    static const QString path = [] {
        const QString file = TestClips::shared().path("long.mpg");
        TestClips::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=60", "-c:v",
                           "mpeg1video", file});
        return file;
    }();
    return path;
}

void tickReads(benchmark::State& state, bool playing) {
    MpvPlayer player(headless());
    player.setFileName(longClip());
    player.open();
    if (playing)
        player.play();
    for (auto _ : state) {
        benchmark::DoNotOptimize(player.position());
        benchmark::DoNotOptimize(player.state());
    }
}

void registerAll() {
    QStringList clips = TestClips::videoClips();
    clips << TestClips::kVideoWithAudio << TestClips::kAudioOnly;
    for (const QString& clip : clips)
        benchmark::RegisterBenchmark(("Open/" + clip).toUtf8().constData(), openTime, clip)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("TickReads/playing", tickReads, true)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("TickReads/stopped", tickReads, false)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
