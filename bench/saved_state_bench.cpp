// Save and restore of a long list through the state storage and the settings file, as the
// window does them: the save with the list already in the file, the restore with fresh memory as
// at start-up.
#include "state/StateStorage.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <optional>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// count paths of 60 characters each.
QStringList longList(int count) {
    QStringList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("/home/someone/Videos/holiday 2025/reel %1 – part one.mpg")
                    .arg(i, 6, 10, QLatin1Char('0'));
    return list;
}

// The window's state before a restore: a window that never moves, on a 1280x1024 screen of
// 96 dpi.
SavedState windowState() {
    SavedState state;
    state.placement = {0, 1, {-1, -1}, {-1, -1}, 209, 100, 1020, 642};
    state.screen = {96, {1280, 1024}};
    return state;
}

void ignorePlacement(const WindowPlacement&) {}

// A settings file that holds the list, as the first save of a run leaves it.
QString storeWithList(const QTemporaryDir& dir, int count) {
    const QString file = dir.filePath(QStringLiteral("registry.reg"));
    StateStorage storage(file);
    SavedState state = storage.restore(windowState(), ignorePlacement).state;
    state.playlist = longList(count);
    if (count > 0) {
        state.currentIndex = count / 2;
        state.fileName = state.playlist[count / 2];
    }
    state.autoAdvance = state.loop = true;
    storage.save(state);
    return file;
}

void save(benchmark::State& state) {
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString file = storeWithList(dir, count);
    StateStorage storage(file);
    const SavedState saved = storage.restore(windowState(), ignorePlacement).state;
    if (saved.playlist.size() != count)
        state.SkipWithError("the list did not come back");
    for (auto _ : state)
        storage.save(saved);
    state.counters["file_MiB"] = double(QFile(file).size()) / (1 << 20);
}

void restore(benchmark::State& state) {
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString file = storeWithList(dir, count);
    const SavedState current = windowState();
    for (auto _ : state) {
        std::optional<RestoredState> restored =
            StateStorage(file).restore(current, ignorePlacement);
        benchmark::DoNotOptimize(restored->state.playlist.size());
        state.PauseTiming();
        if (restored->state.playlist.size() != count)
            state.SkipWithError("the list did not come back");
        restored.reset();
        // At start-up the memory comes fresh from the system, page faults and all.
        malloc_trim(0);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(save)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(restore)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
