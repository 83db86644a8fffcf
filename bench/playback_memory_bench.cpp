// The playback state file with a thousand remembered files, beside the settings file's
// checkpoint, each in its two parts: what the GUI thread does to hand a write over (the memory
// noted and taken, the write queued; the settings' state taken and queued), and the write on
// the worker thread (the text made, written, flushed and renamed into place). The GUI thread's
// part is measured with the worker idle (a write every few seconds finds it so) and, as the
// worst case, with the last write still holding the memory, whose next change then copies it.
#include "common/PlaybackMemory.h"
#include "state/CheckpointWriter.h"
#include "state/PlaybackMemoryFile.h"
#include "state/PlaybackMemorySaver.h"
#include "state/StateStorage.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kFiles = PlaybackMemory::kMaxFiles;

// A path of 70 characters or so, as films are kept.
QString film(int i) {
    return QStringLiteral("/home/someone/Videos/Films/A film of the year %1 (director's cut).mkv")
        .arg(1900 + i);
}

// A thousand films, every third with a choice of sound and subtitles.
PlaybackMemory fullMemory() {
    PlaybackMemory memory;
    memory.setPreference({QStringLiteral("eng"), QStringLiteral("rus"), false});
    memory.setVolume(0.7);
    for (int i = 0; i < kFiles; ++i) {
        FileMemory kept{(i + 1) * 61000, std::nullopt, std::nullopt};
        if (i % 3 == 0) {
            kept.audio = TrackChoice::track(2);
            kept.subtitles = i % 2 ? TrackChoice::off()
                                   : TrackChoice::subtitleFile(film(i) + QStringLiteral(".srt"));
        }
        memory.keep(film(i), kept);
    }
    return memory;
}

// count paths of 60 characters each, as the settings benchmarks keep them.
QStringList list(int count) {
    QStringList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items << QStringLiteral("/home/someone/Videos/holiday 2025/reel %1 – part one.mpg")
                     .arg(i, 6, 10, QLatin1Char('0'));
    return items;
}

SavedState settingsState(int count) {
    SavedState state;
    state.placement = {0, 1, {-1, -1}, {-1, -1}, 209, 100, 1020, 642};
    state.screen = {96, {1280, 1024}};
    state.playlist = list(count);
    state.currentIndex = count / 2;
    state.fileName = state.playlist.value(count / 2);
    return state;
}

// The GUI thread's part of a playback state write: the open film's place noted, the memory
// taken and handed over. Arg 1: the last write still holds the memory. The worker writes
// nothing here: its part is memoryWrite.
void memoryHandOver(benchmark::State& state) {
    const bool held = state.range(0) != 0;
    PlaybackMemory memory = fullMemory();
    PlaybackMemory holder;
    const auto snapshot = [&] { return memory; };
    const auto writeNothing = [](const PlaybackMemory&) {};
    PlaybackMemorySaver saver(QString(), snapshot, writeNothing);
    saver.start();
    int ms = 0;
    for (auto _ : state) {
        memory.keep(film(kFiles - 1), {ms += 1000, std::nullopt, std::nullopt});
        saver.saveNow();
        state.PauseTiming();
        saver.writer().drain();
        if (held)
            holder = memory;
        state.ResumeTiming();
    }
}

// The worker's part: the text of the memory written to the file, flushed and renamed.
void memoryWrite(benchmark::State& state) {
    QTemporaryDir dir;
    const PlaybackMemoryFile file(dir.filePath(QStringLiteral("playback.state")));
    const PlaybackMemory memory = fullMemory();
    for (auto _ : state)
        file.save(memory);
    state.counters["file_KiB"] = double(QFile(file.path()).size()) / 1024;
}

// Reading it back, as at start-up (on a thread of its own there).
void memoryRead(benchmark::State& state) {
    QTemporaryDir dir;
    const PlaybackMemoryFile file(dir.filePath(QStringLiteral("playback.state")));
    file.save(fullMemory());
    for (auto _ : state) {
        const PlaybackMemoryFile::Loaded loaded = file.load();
        if (loaded.memory.fileCount() != kFiles)
            state.SkipWithError("the memory did not come back");
    }
}

// The GUI thread's part of a settings checkpoint with a list of Arg items: the state taken
// (the list shared) and handed to the writer. The worker copies the list and writes nothing:
// its part is settingsWrite.
void settingsHandOver(benchmark::State& state) {
    CheckpointWriter writer([](const SavedState&) { return QString(); });
    const SavedState window = settingsState(int(state.range(0)));
    for (auto _ : state) {
        SavedState taken = window;
        taken.currentIndex += 1;
        writer.write(std::move(taken));
        state.PauseTiming();
        writer.drain();
        state.ResumeTiming();
    }
}

// The worker's part: one transaction of the settings file with the list of Arg items.
void settingsWrite(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registry.reg"));
    const CheckpointWriter::Write write = CheckpointWriter::intoSettingsFile(path);
    const SavedState saved = settingsState(int(state.range(0)));
    write(saved);
    for (auto _ : state)
        write(saved);
    state.counters["file_KiB"] = double(QFile(path).size()) / 1024;
}

} // namespace

BENCHMARK(memoryHandOver)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(settingsHandOver)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(memoryWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(settingsWrite)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(memoryRead)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
