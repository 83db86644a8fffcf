// The list with 100,000 items of 60-character paths: append, delete a scattered selection,
// select all, alone and behind a QListView, and the heap the list takes.
#include "playlist/Playlist.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <QApplication>
#include <QListView>

namespace {

constexpr int ItemCount = 100000;
constexpr int PathLength = 60;

// "/home/tarnwick/Videos/Collection/Season 2024/e000012345.mpg": 60 characters each.
QStringList paths(int count, int first = 0) {
    QStringList list;
    list.reserve(count);
    for (int i = first; i < first + count; ++i)
        list.append(QStringLiteral("/home/tarnwick/Videos/Collection/Season 2024/e%1.mpg")
                        .arg(i, 10, 10, QLatin1Char('0')));
    return list;
}

const QStringList& basePaths() {
    static const QStringList list = paths(ItemCount);
    return list;
}

// Every other row: 50,000 separate ranges, the most a selection of that size can have.
QItemSelection everyOtherRow(Playlist& list) {
    QItemSelection selection;
    for (int row = 0; row < list.count(); row += 2)
        selection.select(list.model()->index(row), list.model()->index(row));
    return selection;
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

// The list, prepared, then alone or bound to a shown QListView; `settle` lets the view lay
// out and paint.
class Fixture {
public:
    Fixture(bool withView, const std::function<void(Playlist&)>& prepare) {
        list.setItems(basePaths());
        prepare(list);
        if (!withView)
            return;
        view = std::make_unique<QListView>();
        view->setUniformItemSizes(true);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setModel(list.model());
        std::unique_ptr<QItemSelectionModel> own(view->selectionModel());
        view->setSelectionModel(list.selectionModel());
        view->resize(280, 430);
        view->viewport()->installEventFilter(&counter);
        view->show();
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
    std::unique_ptr<QListView> view;
};

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Times `run` (and the view's layout and paint after it) alone, after `prepare`. The time is
// the thread's CPU time, which other processes on a shared machine do not inflate; the wall
// time is reported beside it.
void timeEach(benchmark::State& state, const std::function<void(Playlist&)>& prepare,
              const std::function<void(Playlist&)>& run) {
    const bool withView = state.range(0) != 0;
    int paints = 0;
    double wall = 0;
    for (auto _ : state) {
        Fixture fixture(withView, prepare);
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
    state.SetLabel(withView ? "QListView" : "list");
    if (withView)
        state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}

void selectEveryOtherRow(Playlist& list) {
    list.selectionModel()->select(everyOtherRow(list), QItemSelectionModel::Select);
}

void BM_Fill(benchmark::State& state) {
    timeEach(
        state, [](Playlist& list) { list.clear(); },
        [](Playlist& list) { list.setItems(basePaths()); });
}

void BM_Append10k(benchmark::State& state) {
    static const QStringList more = paths(10000, ItemCount);
    timeEach(
        state, [](Playlist&) {}, [](Playlist& list) { list.append(more); });
}

void BM_DeleteSelected50kScattered(benchmark::State& state) {
    timeEach(
        state,
        [](Playlist& list) {
            selectEveryOtherRow(list);
            list.setFocusRow(ItemCount / 2);
        },
        [](Playlist& list) { list.removeSelected(); });
}

void BM_SelectAll(benchmark::State& state) {
    timeEach(
        state, [](Playlist&) {}, [](Playlist& list) { list.setSelected(-1, true); });
}

void BM_SelectAllFromScattered(benchmark::State& state) {
    timeEach(state, selectEveryOtherRow, [](Playlist& list) { list.setSelected(-1, true); });
}

// The first count after a change rebuilds the ranges; then every isSelected(i) of the list.
void BM_SelCountAndSelectedScattered(benchmark::State& state) {
    timeEach(state, selectEveryOtherRow, [](Playlist& list) {
        int selected = list.selectedCount();
        for (int i = 0; i < list.count(); ++i)
            selected -= list.isSelected(i);
        if (selected != 0)
            std::abort();
    });
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap per item against the paths' own bytes (60 each), for the list filled from freshly read
// texts (as a restore fills it) and for a plain QStringList holding the same paths; "after
// append" includes the growth reserve.
void BM_Memory(benchmark::State& state) {
    const double pathBytes = double(ItemCount) * PathLength;
    double list = 0, appended = 0, stringList = 0;
    for (auto _ : state) {
        const QStringList more = paths(1, ItemCount);
        std::size_t before = heapInUse();
        {
            auto playlist = std::make_unique<Playlist>();
            playlist->setItems(paths(ItemCount));
            list = double(heapInUse() - before);
            playlist->append(more);
            appended = double(heapInUse() - before);
        }
        before = heapInUse();
        const QStringList copy = paths(ItemCount);
        stringList = double(heapInUse() - before);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["list_B_per_item"] = list / ItemCount;
    state.counters["list_ratio"] = list / pathBytes;
    state.counters["after_append_ratio"] = appended / pathBytes;
    state.counters["QStringList_ratio"] = stringList / pathBytes;
}

} // namespace

// Fixed iterations: building a fixture costs far more than most of the timed steps.
#define TARNWICK_BENCH_BOTH(name)                                                                  \
    BENCHMARK(name)->Arg(0)->Arg(1)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond)

TARNWICK_BENCH_BOTH(BM_Fill);
TARNWICK_BENCH_BOTH(BM_Append10k);
TARNWICK_BENCH_BOTH(BM_DeleteSelected50kScattered);
TARNWICK_BENCH_BOTH(BM_SelectAll);
TARNWICK_BENCH_BOTH(BM_SelectAllFromScattered);
TARNWICK_BENCH_BOTH(BM_SelCountAndSelectedScattered);
BENCHMARK(BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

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
