// How long the event loop stalls while a user holds Delete on a 100,000-item list and the
// checkpoints write the list behind, beside the same burst with the checkpoints stopped (the
// reference, from the same run). The window is the real one over the fake player, so only the
// list, the window and the checkpoints cost anything. A 1 ms precise timer measures the loop:
// the longest gap between two of its ticks is the longest stall.
//
// Usage: checkpoint_stall [ROUNDS]   (each round: one burst with checkpoints, one without)
#include "control/Controller.h"
#include "state/Checkpoints.h"
#include "state/SettingsStore.h"
#include "state/StateStorage.h"
#include "state/StorageKeys.h"
#include "support/FakePlayer.h"
#include "support/TestEnvironment.h"
#include "ui/MainWindow.h"
#include "ui/PlaylistView.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kItems = 100000;
constexpr int kDeletes = 150;
// Key repeat as a desktop sends it while Delete is held.
constexpr int kRepeatMs = 33;
constexpr double kBudgetMs = 16.0;

QStringList longList() {
    QStringList list;
    list.reserve(kItems);
    for (int i = 0; i < kItems; ++i)
        list << QStringLiteral("/home/someone/Videos/holiday 2025/reel %1 - part 001.mpg")
                    .arg(i, 6, 10, QLatin1Char('0'));
    return list;
}

// Runs the event loop until the condition holds, or the time is up.
bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The gaps between the ticks of a 1 ms timer while it runs: how long each lasted, how much of it
// the GUI thread spent on the processor, and how often it was taken off it (waiting for a
// processor, or blocked).
class StallMeter {
public:
    struct Gap {
        double wallMs = 0;
        double cpuMs = 0;
        long preempted = 0;
        long blocked = 0;
    };

    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const Sample now = sample();
            if (started_)
                gaps_.push_back({double(now.wall - last_.wall) / 1e6,
                                 double(now.cpu - last_.cpu) / 1e6, now.preempted - last_.preempted,
                                 now.blocked - last_.blocked});
            last_ = now;
            started_ = true;
        });
    }
    void start() {
        started_ = false;
        gaps_.clear();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    Gap longest() const {
        Gap worst;
        for (const Gap& g : gaps_)
            if (g.wallMs > worst.wallMs)
                worst = g;
        return worst;
    }
    double longestBusy() const {
        double worst = 0;
        for (const Gap& g : gaps_)
            worst = std::max(worst, g.cpuMs);
        return worst;
    }
    double percentile(double p) const {
        if (gaps_.empty())
            return 0;
        std::vector<double> sorted;
        for (const Gap& g : gaps_)
            sorted.push_back(g.wallMs);
        std::sort(sorted.begin(), sorted.end());
        return sorted[size_t(p * double(sorted.size() - 1))];
    }
    int over(double ms) const {
        return int(std::count_if(gaps_.begin(), gaps_.end(),
                                 [ms](const Gap& g) { return g.wallMs > ms; }));
    }

private:
    struct Sample {
        qint64 wall = 0;
        qint64 cpu = 0;
        long preempted = 0;
        long blocked = 0;
    };
    static Sample sample() {
        timespec wall{}, cpu{};
        clock_gettime(CLOCK_MONOTONIC, &wall);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {wall.tv_sec * 1000000000LL + wall.tv_nsec, cpu.tv_sec * 1000000000LL + cpu.tv_nsec,
                usage.ru_nivcsw, usage.ru_nvcsw};
    }

    QTimer timer_;
    bool started_ = false;
    Sample last_;
    std::vector<Gap> gaps_;
};

// The GUI thread's part of one checkpoint, the most of 200: the state taken from the window,
// compared with the last one (a list one item longer) and handed to a writer (whose write does
// nothing here).
double guiPartMs(MainWindow& form) {
    SavedState longer = form.savedState();
    longer.playlist.append(QStringLiteral("/one/more.mpg"));
    CheckpointWriter writer([](const SavedState&) { return QString(); });
    double worst = 0;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer clock;
        clock.start();
        SavedState state = form.savedState();
        if (!(state == longer))
            writer.write(std::move(state));
        worst = std::max(worst, double(clock.nsecsElapsed()) / 1e6);
        writer.finish();
    }
    return worst;
}

struct Burst {
    StallMeter::Gap longest;
    // The most the GUI thread ran between two ticks: the stall that is the program's own.
    double longestBusyMs = 0;
    double p99Ms = 0;
    int over16 = 0;
    int checkpoints = 0;
    // From the last delete to the file holding its result; -1 without checkpoints.
    double lastDeleteToStoredMs = -1;
    double guiPartMs = 0;
    // The longest Delete key press alone: the command, the list and the view's reset.
    double longestDeleteMs = 0;
    bool ok = false;
};

// The store as a close left it, holding the whole list.
void storeList(const QStringList& items) {
    StateStorage storage(SettingsStore::defaultPath());
    SavedState state;
    storage.restore(state, [](const WindowPlacement&) {});
    state.playlist = items;
    state.currentIndex = kItems / 2;
    state.fileName = items[kItems / 2];
    storage.save(state);
}

Burst runBurst(const QStringList& items, bool checkpoints) {
    storeList(items);
    auto fake = std::make_unique<FakePlayer>();
    for (const QString& item : items)
        fake->addFile(item, 60000);
    MainWindow form(std::move(fake));
    int errors = 0;
    form.setErrorPresenter([&errors](const QString&, const QString& message) {
        ++errors;
        std::fprintf(stderr, "error box: %s\n", qPrintable(message));
    });
    form.show();
    Burst result;
    if (!spinUntil([&] { return !form.controller().hasPendingOpen(); }) ||
        form.playlist().count() != kItems)
        return result;
    if (!checkpoints)
        form.checkpoints().stop();
    spinUntil([&] { return !form.checkpoints().isPending(); });

    QElapsedTimer clock;
    clock.start();
    qint64 lastWritten = -1;
    QObject::connect(&form.checkpoints().writer(), &CheckpointWriter::written, &form, [&] {
        ++result.checkpoints;
        lastWritten = clock.nsecsElapsed();
    });

    // Delete held on the current item, half-way down the list.
    form.playlist().setSelected(-1, false);
    form.playlist().setSelected(kItems / 2, true);
    form.playlist().setFocusRow(kItems / 2);
    form.playlistView->setFocus();
    StallMeter meter;
    meter.start();
    int deleted = 0;
    qint64 lastDelete = -1;
    QTimer repeat;
    repeat.setTimerType(Qt::PreciseTimer);
    repeat.setInterval(kRepeatMs);
    QObject::connect(&repeat, &QTimer::timeout, [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
        const qint64 before = clock.nsecsElapsed();
        QCoreApplication::sendEvent(form.playlistView, &press);
        lastDelete = clock.nsecsElapsed();
        result.longestDeleteMs =
            std::max(result.longestDeleteMs, double(lastDelete - before) / 1e6);
        if (++deleted == kDeletes)
            repeat.stop();
    });
    repeat.start();
    spinUntil([&] { return deleted == kDeletes; });
    // Then until every checkpoint is written, and a little longer with nothing to do.
    spinUntil([&] { return !form.checkpoints().isPending(); });
    const qint64 settled = clock.elapsed();
    spinUntil([&] { return clock.elapsed() > settled + 300; });
    meter.stop();

    result.longest = meter.longest();
    result.longestBusyMs = meter.longestBusy();
    result.p99Ms = meter.percentile(0.99);
    result.over16 = meter.over(kBudgetMs);
    if (checkpoints && lastWritten >= 0)
        result.lastDeleteToStoredMs = double(lastWritten - lastDelete) / 1e6;
    result.ok = errors == 0 && form.playlist().count() == kItems - kDeletes;
    if (checkpoints) {
        // The file holds the list as the burst left it.
        SettingsStore store(SettingsStore::defaultPath(), storagekey::KeyPath);
        result.ok = result.ok && store.readString(storagekey::ListSection, storagekey::ItemCount) ==
                                     QString::number(kItems - kDeletes);
    }
    result.guiPartMs = guiPartMs(form);
    form.checkpoints().stop();
    return result;
}

// One write of the whole list, as the worker thread makes it.
double oneWriteMs(const QStringList& items) {
    SavedState state;
    state.playlist = items;
    const CheckpointWriter::Write write =
        CheckpointWriter::intoSettingsFile(SettingsStore::defaultPath());
    QElapsedTimer clock;
    clock.start();
    write(state);
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    IsolatedApplication<QApplication> app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QStringList items = longList();

    std::printf("%d items, Delete held (%d presses, one every %d ms); event-loop stalls in ms, "
                "goal: longest under %.0f with checkpoints\n",
                kItems, kDeletes, kRepeatMs, kBudgetMs);
    std::printf("one checkpoint write of the whole list, on the worker thread: %.1f ms\n",
                oneWriteMs(items));
    std::printf("%-6s %-16s %9s %22s %8s %8s %9s %12s %14s\n", "round", "checkpoints", "longest",
                "(on cpu/preempt/block)", "p99", ">16 ms", "busiest", "checkpoints",
                "delete->stored");
    Burst worst[2];
    double worstLatency = 0;
    double worstGuiPart = 0;
    bool ok = true;
    for (int round = 1; round <= rounds; ++round) {
        for (const bool on : {true, false}) {
            const Burst b = runBurst(items, on);
            ok = ok && b.ok;
            Burst& w = worst[on ? 0 : 1];
            if (b.longest.wallMs > w.longest.wallMs)
                w.longest = b.longest;
            w.longestBusyMs = std::max(w.longestBusyMs, b.longestBusyMs);
            w.longestDeleteMs = std::max(w.longestDeleteMs, b.longestDeleteMs);
            if (on)
                worstLatency = std::max(worstLatency, b.lastDeleteToStoredMs);
            worstGuiPart = std::max(worstGuiPart, b.guiPartMs);
            const QString detail = QStringLiteral("%1/%2/%3")
                                       .arg(b.longest.cpuMs, 0, 'f', 1)
                                       .arg(b.longest.preempted)
                                       .arg(b.longest.blocked);
            std::printf("%-6d %-16s %9.2f %22s %8.2f %8d %9.2f %12d %14s%s\n", round,
                        on ? "on" : "off (reference)", b.longest.wallMs, qPrintable(detail),
                        b.p99Ms, b.over16, b.longestBusyMs, b.checkpoints,
                        on ? qPrintable(QString::number(b.lastDeleteToStoredMs, 'f', 1)) : "-",
                        b.ok ? "" : "  (the burst went wrong)");
        }
    }
    std::printf("longest stall: %.2f ms with checkpoints, %.2f ms without (reference); goal under "
                "%.0f ms\n",
                worst[0].longest.wallMs, worst[1].longest.wallMs, kBudgetMs);
    std::printf("most GUI-thread time between two ticks: %.2f ms with checkpoints, %.2f ms "
                "without (reference)\n",
                worst[0].longestBusyMs, worst[1].longestBusyMs);
    std::printf("the longest Delete press alone (command, list, view): %.2f ms with checkpoints, "
                "%.2f ms without (reference)\n",
                worst[0].longestDeleteMs, worst[1].longestDeleteMs);
    std::printf("the GUI thread's part of one checkpoint (taken, compared, handed over): at most "
                "%.3f ms\n",
                worstGuiPart);
    std::printf("last delete to the file holding it: at most %.1f ms; goal under 1000 ms\n",
                worstLatency);
    const double worstWith = worst[0].longest.wallMs;
    return ok && worstWith < kBudgetMs ? 0 : 1;
}
