// The list with 100,000 items of 60-character paths: append, delete a scattered selection,
// select all, alone and behind the window's list view, and the heap the list takes.
#include "PlaylistTiming.h"
#include "ui/PlaylistView.h"

#include <malloc.h>

namespace {

using namespace PlaylistTiming;

// Every other row: 50,000 separate ranges, the most a selection of that size can have.
QItemSelection everyOtherRow(Playlist& list) {
    QItemSelection selection;
    for (int row = 0; row < list.count(); row += 2)
        selection.select(list.model()->index(row), list.model()->index(row));
    return selection;
}

// The window's list view.
const View kListView{"PlaylistView", [] { return std::make_unique<PlaylistView>(nullptr); }};

void timeEach(benchmark::State& state, const std::function<void(Playlist&)>& prepare,
              const std::function<void(Playlist&)>& run) {
    PlaylistTiming::timeEach(state, kListView, prepare, run);
}

// No preparation.
void nothing(Playlist&) {}

void selectEveryOtherRow(Playlist& list) {
    list.selectionModel()->select(everyOtherRow(list), QItemSelectionModel::Select);
}

void BM_Fill(benchmark::State& state) {
    timeEach(
        state, [](Playlist& list) { list.clear(); },
        [](Playlist& list) { list.setItems(basePaths()); });
}

void BM_Append10k(benchmark::State& state) {
    static const QStringList more = paths(10000, kItems);
    timeEach(state, nothing, [](Playlist& list) { list.append(more); });
}

void BM_DeleteSelected50kScattered(benchmark::State& state) {
    timeEach(
        state,
        [](Playlist& list) {
            selectEveryOtherRow(list);
            list.setFocusRow(kItems / 2);
        },
        [](Playlist& list) { list.removeSelected(); });
}

void BM_SelectAll(benchmark::State& state) {
    timeEach(state, nothing, [](Playlist& list) { list.setSelected(-1, true); });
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
    const double pathBytes = double(kItems) * kPathLength;
    double list = 0, appended = 0, stringList = 0;
    for (auto _ : state) {
        const QStringList more = paths(1, kItems);
        std::size_t before = heapInUse();
        {
            auto playlist = std::make_unique<Playlist>();
            playlist->setItems(paths(kItems));
            list = double(heapInUse() - before);
            playlist->append(more);
            appended = double(heapInUse() - before);
        }
        before = heapInUse();
        QStringList copy = paths(kItems);
        stringList = double(heapInUse() - before);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["list_B_per_item"] = list / kItems;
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
    return runBenchmarks(argc, argv);
}
