// The list with 100,000 items of 60-character paths: append, delete a scattered selection,
// select all, alone and behind a QListView, and the heap the list takes.
#include "playlist/Playlist.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <malloc.h>
#include <memory>
#include <QApplication>
#include <QListView>

namespace {

constexpr int Items = 100000;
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
    static const QStringList list = paths(Items);
    return list;
}

// Every other row: 50,000 separate ranges, the most a selection of that size can have.
QItemSelection everyOtherRow(Playlist& list) {
    QItemSelection selection;
    for (int row = 0; row < list.Count(); row += 2)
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

// The list alone, or bound to a shown QListView; `settle` lets the view lay out and paint.
class Fixture {
public:
    explicit Fixture(bool withView) {
        list.setItems(basePaths());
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
    // Delivers the posted layout and update requests: one layout, one paint.
    void settle() {
        if (view)
            QApplication::processEvents();
    }

    Playlist list;
    PaintCounter counter;
    std::unique_ptr<QListView> view;
};

// Times `run` (and the view's layout and paint after it) alone, after `prepare`.
void timeEach(benchmark::State& state, const std::function<void(Fixture&)>& prepare,
              const std::function<void(Fixture&)>& run) {
    const bool withView = state.range(0) != 0;
    int paints = 0;
    for (auto _ : state) {
        Fixture fixture(withView);
        prepare(fixture);
        fixture.settle();
        const int paintsBefore = fixture.counter.paints;
        const auto start = std::chrono::steady_clock::now();
        run(fixture);
        fixture.settle();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        paints += fixture.counter.paints - paintsBefore;
    }
    state.SetLabel(withView ? "QListView" : "list");
    if (withView)
        state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}

void BM_Fill(benchmark::State& state) {
    timeEach(
        state, [](Fixture& f) { f.list.Clear(); },
        [](Fixture& f) { f.list.setItems(basePaths()); });
}

void BM_Append10k(benchmark::State& state) {
    static const QStringList more = paths(10000, Items);
    timeEach(
        state, [](Fixture&) {}, [](Fixture& f) { f.list.AddStrings(more); });
}

void BM_DeleteSelected50kScattered(benchmark::State& state) {
    timeEach(
        state,
        [](Fixture& f) {
            f.list.selectionModel()->select(everyOtherRow(f.list), QItemSelectionModel::Select);
            f.list.setItemIndex(Items / 2);
        },
        [](Fixture& f) { f.list.DeleteSelected(); });
}

void BM_SelectAll(benchmark::State& state) {
    timeEach(
        state, [](Fixture&) {}, [](Fixture& f) { f.list.setSelected(-1, true); });
}

void BM_SelectAllFromScattered(benchmark::State& state) {
    timeEach(
        state,
        [](Fixture& f) {
            f.list.selectionModel()->select(everyOtherRow(f.list), QItemSelectionModel::Select);
        },
        [](Fixture& f) { f.list.setSelected(-1, true); });
}

// The first count after a change rebuilds the ranges; then every Selected(i) of the list.
void BM_SelCountAndSelectedScattered(benchmark::State& state) {
    timeEach(
        state,
        [](Fixture& f) {
            f.list.selectionModel()->select(everyOtherRow(f.list), QItemSelectionModel::Select);
        },
        [](Fixture& f) {
            int selected = f.list.SelCount();
            for (int i = 0; i < f.list.Count(); ++i)
                selected -= f.list.Selected(i);
            if (selected != 0)
                std::abort();
        });
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Heap per item against the paths' own bytes (60 each), for the list and for a plain
// QStringList holding the same paths; "after append" includes the growth reserve.
void BM_Memory(benchmark::State& state) {
    const double pathBytes = double(Items) * PathLength;
    double list = 0, appended = 0, stringList = 0;
    for (auto _ : state) {
        const QStringList source = basePaths();
        const QStringList more = paths(1, Items);
        std::size_t before = heapInUse();
        {
            auto playlist = std::make_unique<Playlist>();
            playlist->setItems(source);
            list = double(heapInUse() - before);
            playlist->AddStrings(more);
            appended = double(heapInUse() - before);
        }
        before = heapInUse();
        const QStringList copy = paths(Items);
        stringList = double(heapInUse() - before);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["list_B_per_item"] = list / Items;
    state.counters["list_ratio"] = list / pathBytes;
    state.counters["after_append_ratio"] = appended / pathBytes;
    state.counters["QStringList_ratio"] = stringList / pathBytes;
}

} // namespace

#define TARNWICK_BENCH_BOTH(name)                                                                  \
    BENCHMARK(name)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)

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
