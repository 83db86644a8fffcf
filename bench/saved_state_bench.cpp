// Save and restore of a long playlist through the form storage and the settings file, with the
// stored properties the main window has, over a real playlist model.
#include "playlist/FileIndexHolder.h"
#include "playlist/Playlist.h"
#include "state/FormStorage.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A window that never moves, on a 1280x1024 screen of 96 dpi.
class StillWindow : public PlacementWindow {
public:
    WindowPlacement placement() const override { return placement_; }
    void setPlacement(const WindowPlacement& p) override { placement_ = p; }
    void setShowState(WindowShowState) override { placement_.showCmd = 1; }
    bool isMinimized() const override { return false; }
    int pixelsPerInch() const override { return 96; }
    QSize screenSize() const override { return {1280, 1024}; }

private:
    WindowPlacement placement_{0, 0, {-1, -1}, {-1, -1}, 209, 100, 1020, 642};
};

// The main window's stored state without its widgets.
struct Form {
    explicit Form(const QString& file)
        : storage(file, QStringLiteral(".\\Tarnwick.ini"), QStringLiteral("TForm1"), window) {
        using Value = StoredProperty::Value;
        storage.setPublishedProperties({
            {"ListBox1", "Items", [this] { return Value(items.itemTexts()); },
             [this](const Value& v) { items.setItems(std::get<TextSource>(v)); }},
            {"FileIndex", "Value", [this] { return Value(index.value()); },
             [this](const Value& v) { index.setValue(std::get<int>(v)); }},
            {"MPlayer", "FileName", [this] { return Value(fileName); },
             [this](const Value& v) { fileName = std::get<QString>(v); }},
            {"AutoNext", "Checked", [this] { return Value(autoNext); },
             [this](const Value& v) { autoNext = std::get<bool>(v); }},
            {"Loop", "Checked", [this] { return Value(loop); },
             [this](const Value& v) { loop = std::get<bool>(v); }},
        });
        storage.setStoredProps({"ListBox1.Items", "FileIndex.Value", "MPlayer.FileName",
                                "AutoNext.Checked", "Loop.Checked"});
    }

    StillWindow window;
    Playlist items;
    FileIndexHolder index;
    QString fileName = QStringLiteral("C:\\Video\\001.mpg");
    bool autoNext = false;
    bool loop = false;
    FormStorage storage;
};

// count paths of 60 characters each.
QStringList longList(int count) {
    QStringList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("/home/someone/Videos/holiday 2025/reel %1 – part one.mpg")
                    .arg(i, 6, 10, QLatin1Char('0'));
    return list;
}

// A settings file that holds the list, as the first save of a run leaves it.
QString storeWithList(const QTemporaryDir& dir, int count) {
    const QString file = dir.filePath(QStringLiteral("registry.reg"));
    Form form(file);
    form.storage.restore();
    form.items.setItems(longList(count));
    if (count > 0) {
        form.index.setValue(count / 2);
        form.fileName = form.items.at(count / 2);
    }
    form.autoNext = form.loop = true;
    form.storage.save();
    return file;
}

void save(benchmark::State& state) {
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString file = storeWithList(dir, count);
    Form form(file);
    form.storage.restore();
    if (form.items.count() != count)
        state.SkipWithError("the list did not come back");
    for (auto _ : state)
        form.storage.save();
    state.counters["file_MiB"] = double(QFile(file).size()) / (1 << 20);
}

void restore(benchmark::State& state) {
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString file = storeWithList(dir, count);
    for (auto _ : state) {
        // A fresh window each time, as at start-up.
        state.PauseTiming();
        auto form = std::make_unique<Form>(file);
        state.ResumeTiming();
        form->storage.restore();
        benchmark::DoNotOptimize(form->items.count());
        state.PauseTiming();
        if (form->items.count() != count)
            state.SkipWithError("the list did not come back");
        form.reset();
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
