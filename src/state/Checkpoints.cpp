/*
 * Turns change notices into background writes of the program's state. A notice starts the timer,
 * whose timeout takes a snapshot, compares it with the one last handed over and passes it to the
 * writer if it differs. Until start() finds the storage restored, and after stop(), notices do
 * nothing.
 */
#include "state/Checkpoints.h"

#include "state/StateStorage.h"

#include <QEvent>
#include <utility>

Checkpoints::Checkpoints(const StateStorage& storage, std::function<SavedState()> snapshot,
                         std::function<quint64()> listRevision, CheckpointWriter::Write write,
                         QObject* parent)
    : QObject(parent), storage_(storage), snapshot_(std::move(snapshot)),
      listRevision_(std::move(listRevision)),
      writer_(write ? std::move(write) : CheckpointWriter::intoSettingsFile(storage.filePath())) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &Checkpoints::checkpoint);
    connect(&writer_, &CheckpointWriter::written, this, [this] { failureShown_ = false; });
    connect(&writer_, &CheckpointWriter::failed, this, &Checkpoints::reportFailure);
    connect(&writer_, &CheckpointWriter::problemFound, this, &Checkpoints::reportProblem);
}

void Checkpoints::start() {
    running_ = storage_.isRestored();
    if (running_) {
        // The baseline for the first comparison, so a timeout with nothing changed since the
        // restore writes nothing.
        handedOver_ = take();
        handedOver_->state.playlist.clear();
    }
}

Checkpoints::HandedOver Checkpoints::take() const {
    return {snapshot_(), listRevision_()};
}

void Checkpoints::stop() {
    // Cleared before finish(), which reports the running write's outcome before it returns:
    // reportFailure() then stays silent.
    running_ = false;
    timer_.stop();
    writer_.finish();
}

void Checkpoints::watch(QObject* window) {
    window->installEventFilter(this);
}

void Checkpoints::scheduleCheckpoint() {
    // Not restarted by later changes: the position timer's ticks would put it off for ever.
    if (running_ && !timer_.isActive())
        timer_.start();
}

bool Checkpoints::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        scheduleCheckpoint();
        break;
    default:
        break;
    }
    // The event goes on to the window; the filter only takes note of it.
    return QObject::eventFilter(watched, event);
}

void Checkpoints::checkpoint() {
    if (!running_)
        return;
    HandedOver now = take();
    // Taken out so that the comparison goes by the revision instead of every item, and the copy
    // kept in handedOver_ does not share the list.
    QStringList list = std::exchange(now.state.playlist, {});
    if (handedOver_ && handedOver_->listRevision == now.listRevision &&
        handedOver_->state == now.state)
        return;
    // Recorded before the outcome is known, so after a failed write an unchanged state is not
    // handed over again.
    handedOver_ = now;
    now.state.playlist = std::move(list);
    writer_.write(std::move(now.state));
}

void Checkpoints::reportFailure(const QString& message) {
    // After stop() the close-time save writes the same and reports for itself.
    if (!running_ || failureShown_)
        return;
    failureShown_ = true;
    if (onError)
        onError(message);
}

void Checkpoints::reportProblem(const QString& message) {
    if (onError)
        onError(message);
}
