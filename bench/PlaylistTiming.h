#pragma once

// What the list's benchmarks share: 100,000 paths of 60 characters, the list prepared alone or
// behind a shown view, the timing of one step in the thread's CPU time, and the main.
#include "playlist/Playlist.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <QAbstractItemView>
#include <QApplication>

namespace PlaylistTiming {

inline constexpr int kItems = 100000;
inline constexpr int kPathLength = 60;

// "/home/tarnwick/Videos/Collection/Season 2024/e000012345.mpg": 60 characters each.
inline QStringList paths(int count, int first = 0) {
    QStringList list;
    list.reserve(count);
    for (int i = first; i < first + count; ++i)
        list.append(QStringLiteral("/home/tarnwick/Videos/Collection/Season 2024/e%1.mpg")
                        .arg(i, 10, 10, QLatin1Char('0')));
    return list;
}

inline const QStringList& basePaths() {
    static const QStringList list = paths(kItems);
    return list;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The view a benchmark puts the list behind: its label, how it is made, and the row it is
// scrolled to.
struct View {
    const char* label;
    std::function<std::unique_ptr<QAbstractItemView>()> make;
    int scrollRow = 0;
};

// The base list, prepared, then alone or bound to a shown view; `settle` lets the view lay out
// and paint.
class Fixture {
public:
    Fixture(const View* shown, const std::function<void(Playlist&)>& prepare) {
        list.setItems(basePaths());
        prepare(list);
        if (!shown)
            return;
        view = shown->make();
        view->setModel(list.model());
        std::unique_ptr<QItemSelectionModel> own(view->selectionModel());
        view->setSelectionModel(list.selectionModel());
        view->resize(280, 430);
        view->viewport()->installEventFilter(&counter);
        view->show();
        view->scrollTo(list.model()->index(shown->scrollRow));
        settle();
    }
    // One layout and one paint now, rather than whenever the platform asks for the update;
    // then whatever else was posted.
    void settle() {
        if (!view)
            return;
        view->viewport()->repaint();
        QApplication::processEvents();
    }

    Playlist list;
    PaintCounter counter;
    std::unique_ptr<QAbstractItemView> view;
};

inline double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Times `run` (and the view's layout and paint after it) alone, after `prepare`, with the list
// behind the view when the benchmark's argument is not 0. The time is the thread's CPU time,
// which other processes on a shared machine do not inflate; the wall time is reported beside
// it, and the view's paints.
inline void timeEach(benchmark::State& state, const View& view,
                     const std::function<void(Playlist&)>& prepare,
                     const std::function<void(Playlist&)>& run) {
    const bool withView = state.range(0) != 0;
    int paints = 0;
    double wall = 0;
    for (auto _ : state) {
        Fixture fixture(withView ? &view : nullptr, prepare);
        const int paintsBefore = fixture.counter.paints;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        run(fixture.list);
        fixture.settle();
        state.SetIterationTime(threadSeconds() - cpuStart);
        wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        paints += fixture.counter.paints - paintsBefore;
    }
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
    state.SetLabel(withView ? view.label : "list");
    if (withView)
        state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}

// The main of a list benchmark: a QApplication (offscreen unless a platform is set), then the
// benchmarks.
inline int runBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace PlaylistTiming
