#include "state/CheckpointWriter.h"

#include "common/Exception.h"
#include "state/SettingsStore.h"
#include "state/StateStorage.h"
#include "state/StorageKeys.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

CheckpointWriter::Write CheckpointWriter::intoSettingsFile(QString filePath) {
    return [filePath = std::move(filePath)](const SavedState& state) {
        SettingsStore store(filePath, storagekey::KeyPath);
        StateStorage::write(store, state, false);
        store.commit();
        return store.problem();
    };
}

CheckpointWriter::CheckpointWriter(Write write, QObject* parent)
    : QObject(parent), write_(std::move(write)) {}

CheckpointWriter::~CheckpointWriter() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable())
        worker_.join();
}

void CheckpointWriter::write(SavedState state) {
    std::optional<SavedState> dropped;
    {
        const std::lock_guard lock(mutex_);
        dropped = std::exchange(waiting_, std::move(state));
        if (!worker_.joinable())
            worker_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
    // dropped goes here, outside the lock.
}

void CheckpointWriter::finish() {
    std::optional<SavedState> dropped;
    {
        std::unique_lock lock(mutex_);
        dropped = std::exchange(waiting_, std::nullopt);
        idle_.wait(lock, [this] { return !writing_; });
    }
    report();
}

bool CheckpointWriter::isBusy() const {
    const std::lock_guard lock(mutex_);
    return writing_ || waiting_;
}

namespace {
constexpr int kWorkerNiceness = 10;
} // namespace

void CheckpointWriter::run() {
    // Behind the GUI thread when both want a processor: on two cores the write of a
    // 100,000-item list held Delete's longest stall at 16-18 ms, 13-14 ms at this level
    // (bench/checkpoint_stall.sh), and the file still followed within 0.3 s.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kWorkerNiceness);
    for (;;) {
        std::optional<SavedState> state;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || waiting_; });
            if (ending_)
                return;
            state = std::exchange(waiting_, std::nullopt);
            writing_ = true;
        }
        // The list comes shared with the window's, which the window's next change would copy
        // on the GUI thread: 5 ms at a Delete on 100,000 items. Copied here first, the
        // window's list is mostly its own again by then (bench/checkpoint_stall.sh).
        state->playlist = QStringList(state->playlist.cbegin(), state->playlist.cend());
        Outcome outcome;
        try {
            outcome = {true, write_(*state)};
        } catch (const Exception& e) {
            outcome = {false, e.message()};
        } catch (const std::exception& e) {
            outcome = {false, QString::fromLocal8Bit(e.what())};
        }
        // A long list is freed here, not under the lock the GUI thread takes.
        state.reset();
        {
            const std::lock_guard lock(mutex_);
            writing_ = false;
            outcomes_.push_back(std::move(outcome));
        }
        idle_.notify_all();
        // Dropped with this object when it goes first; finish() may have reported already.
        QMetaObject::invokeMethod(this, &CheckpointWriter::report, Qt::QueuedConnection);
    }
}

void CheckpointWriter::report() {
    std::vector<Outcome> outcomes;
    {
        const std::lock_guard lock(mutex_);
        outcomes.swap(outcomes_);
    }
    for (const Outcome& outcome : outcomes) {
        if (!outcome.ok) {
            emit failed(outcome.message);
            continue;
        }
        if (!outcome.message.isEmpty())
            emit problemFound(outcome.message);
        emit written();
    }
}
