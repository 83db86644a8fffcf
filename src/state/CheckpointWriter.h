#pragma once

#include "state/SavedState.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <QObject>
#include <QString>
#include <thread>
#include <vector>

// Writes saved states on a worker thread of its own, one at a time, so the GUI thread never
// waits for the disk. A state handed over while another is being written waits for its turn,
// and a newer one replaces it there: a burst of changes costs one write more, not one per
// change. The outcome of every write is reported on the thread the writer lives in.
class CheckpointWriter : public QObject {
    Q_OBJECT
public:
    // One write, run on the worker thread. Returns a message about trouble the write got past
    // (empty when there was none); throws, an Exception with the user's message, when it failed.
    using Write = std::function<QString(const SavedState& state)>;

    // The values a close-time save writes ("Visible" "0"), in one transaction of the settings
    // file at filePath: the file holds either all of them or what it held before.
    static Write intoSettingsFile(QString filePath);

    explicit CheckpointWriter(Write write, QObject* parent = nullptr);
    // Drops a state still waiting and waits for the one being written.
    ~CheckpointWriter() override;
    CheckpointWriter(const CheckpointWriter&) = delete;
    CheckpointWriter& operator=(const CheckpointWriter&) = delete;

    // Hands a state over and returns at once.
    void write(SavedState state);
    // Drops a state still waiting, waits for the one being written and reports its outcome
    // before returning. Writes may be handed over again afterwards.
    void finish();
    // A state is being written or waits for its turn.
    bool isBusy() const;

signals:
    void written();
    // The file stayed as it was.
    void failed(const QString& message);
    // The write went through, but the user must hear of something it found (a file that was not
    // a registry export, moved aside). written() follows.
    void problemFound(const QString& message);

private:
    struct Outcome {
        bool ok = false;
        QString message;
    };

    void run();
    void report();

    const Write write_;
    mutable std::mutex mutex_;
    std::condition_variable wake_; // a state waits, or the worker must end
    std::condition_variable idle_; // a write ended
    std::optional<SavedState> waiting_;
    bool writing_ = false;
    bool ending_ = false;
    std::vector<Outcome> outcomes_; // not reported yet
    // Started with the first write; a run without checkpoints has no thread for them.
    std::thread worker_;
};
