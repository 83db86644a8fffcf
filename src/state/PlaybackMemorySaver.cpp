/*
 * Funnels the triggers for a save, two timers and the direct calls, into handOver, which compares
 * the snapshot's revision with the last one handed over and gives changed memory to the background
 * writer. Nothing passes before start() sets the baseline revision or after finish(). The writer's
 * signals come back only to decide whether a failure is shown.
 */
#include "state/PlaybackMemorySaver.h"

#include "state/PlaybackMemoryFile.h"

PlaybackMemorySaver::PlaybackMemorySaver(QString filePath, std::function<PlaybackMemory()> snapshot,
                                         std::function<void(const PlaybackMemory&)> write,
                                         QObject* parent)
    : QObject(parent), filePath_(std::move(filePath)), snapshot_(std::move(snapshot)),
      write_(std::move(write)) {
    // The default writer captures a copy of the path, not this object, as it runs on the worker.
    if (!write_)
        write_ = [path = filePath_](const PlaybackMemory& memory) {
            PlaybackMemoryFile(path).save(memory);
        };
    playingTimer_.setInterval(kPlayingIntervalMs);
    connect(&playingTimer_, &QTimer::timeout, this, &PlaybackMemorySaver::handOver);
    soonTimer_.setSingleShot(true);
    soonTimer_.setInterval(kSoonMs);
    connect(&soonTimer_, &QTimer::timeout, this, &PlaybackMemorySaver::handOver);
    connect(&writer_, &BackgroundWriter::written, this, [this] { failureShown_ = false; });
    connect(&writer_, &BackgroundWriter::failed, this, &PlaybackMemorySaver::reportFailure);
}

void PlaybackMemorySaver::start() {
    running_ = true;
    handedOver_ = snapshot_().revision();
}

void PlaybackMemorySaver::setPlaying(bool playing) {
    // The timer's own state records playing, so a repeated call does not restart the interval.
    if (!running_ || playing == playingTimer_.isActive())
        return;
    if (playing)
        playingTimer_.start();
    else
        playingTimer_.stop();
}

void PlaybackMemorySaver::saveNow() {
    soonTimer_.stop();
    handOver();
}

void PlaybackMemorySaver::saveSoon() {
    // Not restarted by later changes: a held key would put it off for ever.
    if (running_ && !soonTimer_.isActive())
        soonTimer_.start();
}

void PlaybackMemorySaver::finish() {
    // Must come before running_ is cleared, since handOver does nothing once it is false.
    saveNow();
    running_ = false;
    playingTimer_.stop();
    soonTimer_.stop();
    writer_.drain();
}

void PlaybackMemorySaver::handOver() {
    if (!running_)
        return;
    PlaybackMemory memory = snapshot_();
    if (memory.revision() == handedOver_)
        return;
    // Recorded at submission, not on success: a failed write is tried again only once the revision
    // changes.
    handedOver_ = memory.revision();
    writer_.submit([write = write_, memory = std::move(memory)] {
        write(memory);
        return QString();
    });
}

void PlaybackMemorySaver::reportFailure(const QString& message) {
    if (failureShown_)
        return;
    failureShown_ = true;
    if (onError)
        onError(message);
}
