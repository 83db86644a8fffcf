#pragma once

#include "state/CheckpointWriter.h"
#include "state/SavedState.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QString>
#include <QTimer>

class StateStorage;

// Keeps the settings file close behind the running program, so a crash, a kill or a power cut
// loses at most the last moment: after a change, what a close-time save would write is written
// off the GUI thread within a second. It runs only in a run whose close-time save would run (the
// restore got as far as the window's state) and never sets the storage's saved flag, so the
// close and destroy saves go exactly as they would without it.
//
// The state is taken on the GUI thread (the list is shared, not copied) a short delay after the
// first change, so a burst of changes makes one checkpoint; a state equal to the one last
// handed over writes nothing.
class Checkpoints : public QObject {
    Q_OBJECT
public:
    // From the first change to the state being taken. The write follows at once, or after the
    // one under way; one write of a 100,000-item list took 60-260 ms on a busy two-core machine
    // (bench/checkpoint_stall.sh), so the file follows a change within a second.
    static constexpr int kDelayMs = 200;

    // The storage must outlive this; snapshot gives what a save would write now, and
    // listRevision changes whenever its list does (so the list handed over need not be kept to
    // compare with, and the list stays unshared and cheap to edit between writes). Without a
    // write, checkpoints go into the storage's settings file.
    Checkpoints(const StateStorage& storage, std::function<SavedState()> snapshot,
                std::function<quint64()> listRevision, CheckpointWriter::Write write = {},
                QObject* parent = nullptr);

    // Once the restore has run: the state as it is now stands for what the file holds, and
    // changes from now on are written. Nothing starts when the restore did not get as far as
    // the window's state.
    void start();
    // Before the close-time save: drops a checkpoint still to come and waits for the one being
    // written. No checkpoint runs after it.
    void stop();
    // The object's moves, resizes and window state changes are changes too.
    void watch(QObject* window);

    bool isRunning() const { return running_; }
    // A change waits to be taken, or a state to be written.
    bool isPending() const { return timer_.isActive() || writer_.isBusy(); }
    CheckpointWriter& writer() { return writer_; }

    // The error box. A failing checkpoint is shown once, and again only after one succeeded;
    // it is tried again at the next change (and the close-time save tries at close).
    std::function<void(const QString& message)> onError;

public slots:
    // Something a save writes may have changed; listeners need not know whether it did.
    void scheduleCheckpoint();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkpoint();
    void reportFailure(const QString& message);
    void reportProblem(const QString& message);

    // What was handed over, less the list, which its revision stands for.
    struct HandedOver {
        SavedState state;
        quint64 listRevision = 0;
    };
    HandedOver take() const;

    const StateStorage& storage_;
    std::function<SavedState()> snapshot_;
    std::function<quint64()> listRevision_;
    QTimer timer_;
    bool running_ = false;
    bool failureShown_ = false;
    // The state last handed to the writer, or the restored one: what the file holds once the
    // writes under way are done (unless they fail).
    std::optional<HandedOver> handedOver_;
    CheckpointWriter writer_;
};
