#include "state/BackgroundWriter.h"

#include "common/Exception.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

BackgroundWriter::BackgroundWriter(QObject* parent) : QObject(parent) {}

BackgroundWriter::~BackgroundWriter() {
    Job dropped;
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        dropped = std::exchange(waiting_, nullptr);
    }
    wake_.notify_one();
    if (worker_.joinable())
        worker_.join();
}

void BackgroundWriter::submit(Job job) {
    Job dropped;
    {
        const std::lock_guard lock(mutex_);
        dropped = std::exchange(waiting_, std::move(job));
        if (!worker_.joinable())
            worker_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
    // dropped goes here, outside the lock.
}

void BackgroundWriter::finish() {
    Job dropped;
    {
        std::unique_lock lock(mutex_);
        dropped = std::exchange(waiting_, nullptr);
        idle_.wait(lock, [this] { return !writing_; });
    }
    report();
}

void BackgroundWriter::drain() {
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return !writing_ && !waiting_; });
    }
    report();
}

bool BackgroundWriter::isBusy() const {
    const std::lock_guard lock(mutex_);
    return writing_ || waiting_;
}

namespace {
constexpr int kWorkerNiceness = 10;
} // namespace

void BackgroundWriter::run() {
    // Behind the GUI thread when both want a processor: on two cores the write of a
    // 100,000-item list held Delete's longest stall at 16-18 ms, 13-14 ms at this level
    // (bench/checkpoint_stall.sh), and the file still followed within 0.3 s.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kWorkerNiceness);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || waiting_; });
            if (ending_)
                return;
            job = std::exchange(waiting_, nullptr);
            writing_ = true;
        }
        Outcome outcome;
        try {
            outcome = {true, job()};
        } catch (const Exception& e) {
            outcome = {false, e.message()};
        } catch (const std::exception& e) {
            outcome = {false, QString::fromLocal8Bit(e.what())};
        }
        // What the write held (a long list) is freed here, not under the lock the GUI thread
        // takes.
        job = nullptr;
        {
            const std::lock_guard lock(mutex_);
            writing_ = false;
            outcomes_.push_back(std::move(outcome));
        }
        idle_.notify_all();
        // Dropped with this object when it goes first; finish() may have reported already.
        QMetaObject::invokeMethod(this, &BackgroundWriter::report, Qt::QueuedConnection);
    }
}

void BackgroundWriter::report() {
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
