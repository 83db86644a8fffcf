// Moving and inserting in a list of 100,000 items of 60-character paths, alone and behind the
// window's list view: a drag of 10,000 scattered selected items, and a drop of 1,000 files in
// the middle. Beside them, as the reference from the same run, the deletion of the same 10,000
// items and an append of 1,000.
#include "PlaylistTiming.h"
#include "ui/PlaylistView.h"

namespace {

using namespace PlaylistTiming;

// No preparation.
void nothing(Playlist&) {}

// Every tenth row: 10,000 separate ranges.
void selectEveryTenthRow(Playlist& list) {
    QItemSelection selection;
    for (int row = 5; row < list.count(); row += 10)
        selection.select(list.model()->index(row), list.model()->index(row));
    list.selectionModel()->select(selection, QItemSelectionModel::Select);
    list.setFocusRow(kItems / 2 + 5);
}

// The window's list view, scrolled to the list's middle.
const View kPlaylistView{"PlaylistView", [] { return std::make_unique<PlaylistView>(nullptr); },
                         kItems / 2};

void timeEach(benchmark::State& state, const std::function<void(Playlist&)>& prepare,
              const std::function<void(Playlist&)>& run) {
    PlaylistTiming::timeEach(state, kPlaylistView, prepare, run);
}

void BM_Move10kScatteredToTheMiddle(benchmark::State& state) {
    timeEach(state, selectEveryTenthRow, [](Playlist& list) { list.moveSelected(kItems / 2); });
}

void BM_Move10kScatteredToTheTop(benchmark::State& state) {
    timeEach(state, selectEveryTenthRow, [](Playlist& list) { list.moveSelected(0); });
}

void BM_Insert1kInTheMiddle(benchmark::State& state) {
    static const QStringList dropped = paths(1000, kItems);
    timeEach(state, nothing, [](Playlist& list) { list.insert(kItems / 2, dropped); });
}

// The references.
void BM_Reference_Delete10kScattered(benchmark::State& state) {
    timeEach(state, selectEveryTenthRow, [](Playlist& list) { list.removeSelected(); });
}

void BM_Reference_Append1k(benchmark::State& state) {
    static const QStringList dropped = paths(1000, kItems);
    timeEach(state, nothing, [](Playlist& list) { list.append(dropped); });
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
    return runBenchmarks(argc, argv);
}
