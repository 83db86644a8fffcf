// Moving and inserting in a list of 100,000 items of 60-character paths, alone and behind the
// window's list view: a drag of 10,000 scattered selected items, and a drop of 1,000 files in
// the middle. Beside them, as the reference from the same run, the deletion of the same 10,000
// items and an append of 1,000.
#include "playlist/Playlist.h"
#include "ui/PlaylistView.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <QApplication>

namespace {

constexpr int kItems = 100000;

QStringList paths(int count, int first = 0) {
    QStringList list;
    list.reserve(count);
    for (int i = first; i < first + count; ++i)
        list.append(QStringLiteral("/home/tarnwick/Videos/Collection/Season 2024/e%1.mpg")
                        .arg(i, 10, 10, QLatin1Char('0')));
    return list;
}

const QStringList& basePaths() {
    static const QStringList list = paths(kItems);
    return list;
}

// Every tenth row: 10,000 separate ranges.
void selectEveryTenthRow(Playlist& list) {
    QItemSelection selection;
    for (int row = 5; row < list.count(); row += 10)
        selection.select(list.model()->index(row), list.model()->index(row));
    list.selectionModel()->select(selection, QItemSelectionModel::Select);
    list.setFocusRow(kItems / 2 + 5);
}

// The list, prepared, alone or behind a shown PlaylistView scrolled to its middle.
class Fixture {
public:
    Fixture(bool withView, const std::function<void(Playlist&)>& prepare) {
        list.setItems(basePaths());
        prepare(list);
        if (!withView)
            return;
        view = std::make_unique<PlaylistView>(nullptr);
        view->setModel(list.model());
        std::unique_ptr<QItemSelectionModel> own(view->selectionModel());
        view->setSelectionModel(list.selectionModel());
        view->resize(280, 430);
        view->show();
        view->scrollTo(list.model()->index(kItems / 2));
        settle();
    }
    void settle() {
        if (!view)
            return;
        view->viewport()->repaint();
        QApplication::processEvents();
    }

    Playlist list;
    std::unique_ptr<PlaylistView> view;
};

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Times `run` and the view's layout and paint after it, in the thread's CPU time (other
// processes on a shared machine do not inflate it); the wall time beside it.
void timeEach(benchmark::State& state, const std::function<void(Playlist&)>& prepare,
              const std::function<void(Playlist&)>& run) {
    const bool withView = state.range(0) != 0;
    double wall = 0;
    for (auto _ : state) {
        Fixture fixture(withView, prepare);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        run(fixture.list);
        fixture.settle();
        state.SetIterationTime(threadSeconds() - cpuStart);
        wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    }
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
    state.SetLabel(withView ? "PlaylistView" : "list");
}

void BM_Move10kScatteredToTheMiddle(benchmark::State& state) {
    timeEach(state, selectEveryTenthRow, [](Playlist& list) { list.moveSelected(kItems / 2); });
}

void BM_Move10kScatteredToTheTop(benchmark::State& state) {
    timeEach(state, selectEveryTenthRow, [](Playlist& list) { list.moveSelected(0); });
}

void BM_Insert1kInTheMiddle(benchmark::State& state) {
    static const QStringList dropped = paths(1000, kItems);
    timeEach(
        state, [](Playlist&) {}, [](Playlist& list) { list.insert(kItems / 2, dropped); });
}

// The references.
void BM_Reference_Delete10kScattered(benchmark::State& state) {
    timeEach(state, selectEveryTenthRow, [](Playlist& list) { list.removeSelected(); });
}

void BM_Reference_Append1k(benchmark::State& state) {
    static const QStringList dropped = paths(1000, kItems);
    timeEach(
        state, [](Playlist&) {}, [](Playlist& list) { list.append(dropped); });
}

} // namespace

// Fixed iterations: building a fixture costs far more than most of the timed steps.
#define TARNWICK_BENCH_BOTH(name)                                                                  \
    BENCHMARK(name)->Arg(0)->Arg(1)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond)

TARNWICK_BENCH_BOTH(BM_Move10kScatteredToTheMiddle);
TARNWICK_BENCH_BOTH(BM_Move10kScatteredToTheTop);
TARNWICK_BENCH_BOTH(BM_Reference_Delete10kScattered);
TARNWICK_BENCH_BOTH(BM_Insert1kInTheMiddle);
TARNWICK_BENCH_BOTH(BM_Reference_Append1k);

int main(int argc, char** argv) {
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
