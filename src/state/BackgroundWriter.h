#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <QObject>
#include <QString>
#include <thread>
#include <vector>

// Runs writes on a worker thread of its own, one at a time, so the GUI thread never waits for
// the disk. A write handed over while another runs waits for its turn, and a newer one replaces
// it there: a burst of changes costs one write more, not one per change. The outcome of every
// write is reported on the thread the writer lives in.
class BackgroundWriter : public QObject {
    Q_OBJECT
public:
    // One write, run on the worker thread and destroyed there (with whatever it holds). Returns
    // a message about trouble the write got past (empty when there was none); throws, an
    // Exception with the user's message, when it failed.
    using Job = std::function<QString()>;

    explicit BackgroundWriter(QObject* parent = nullptr);
    // Drops a write still waiting and waits for the one running.
    ~BackgroundWriter() override;
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Hands a write over and returns at once.
    void submit(Job job);
    // Drops a write still waiting, waits for the one running and reports its outcome before
    // returning. Writes may be handed over again afterwards.
    void finish();
    // Waits for every write handed over, the one waiting too, and reports their outcomes before
    // returning.
    void drain();
    // A write runs or waits for its turn.
    bool isBusy() const;

signals:
    void written();
    // The file stayed as it was.
    void failed(const QString& message);
    // The write went through, but the user must hear of something it found (a damaged file
    // moved aside). written() follows.
    void problemFound(const QString& message);

private:
    struct Outcome {
        bool ok = false;
        QString message;
    };

    void run();
    void report();

    mutable std::mutex mutex_;
    std::condition_variable wake_; // a write waits, or the worker must end
    std::condition_variable idle_; // a write ended
    Job waiting_;
    bool writing_ = false;
    bool ending_ = false;
    std::vector<Outcome> outcomes_; // not reported yet
    // Started with the first write; a run without writes has no thread for them.
    std::thread worker_;
};
