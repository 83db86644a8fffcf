#pragma once

#include "common/PlaybackMemory.h"
#include "state/BackgroundWriter.h"

#include <functional>
#include <QObject>
#include <QString>
#include <QTimer>

// Keeps the playback state file close behind the player's memory, written off the GUI thread:
// while a film plays at most once every kPlayingIntervalMs, as its position moves all the time;
// at once at each pause, stop and change of file; within kSoonMs of any other change (a choice
// of sound or subtitles, the volume); and at close. So a kill loses at most the last
// kPlayingIntervalMs of a position. A memory unchanged since the last one handed over (by its
// revision) writes nothing.
//
// Threads: the GUI thread; the writes run on the writer's worker.
class PlaybackMemorySaver : public QObject {
    Q_OBJECT
public:
    static constexpr int kPlayingIntervalMs = 10000;
    static constexpr int kSoonMs = 1000;

    // snapshot gives the memory as it is now: a copy, which costs nothing as the memory's data
    // is shared until it next changes. The write is PlaybackMemoryFile::save unless given.
    PlaybackMemorySaver(QString filePath, std::function<PlaybackMemory()> snapshot,
                        std::function<void(const PlaybackMemory&)> write = {},
                        QObject* parent = nullptr);

    // From now on changes are written; the memory as it is now stands for what the file holds.
    void start();
    // While playing, a write every kPlayingIntervalMs.
    void setPlaying(bool playing);
    // Hands the memory over now (a pause, a stop, a change of file).
    void saveNow();
    // Hands it over within kSoonMs (a burst of changes makes one write).
    void saveSoon();
    // At close: hands over what is not written yet and waits for the writes. Nothing is written
    // after it.
    void finish();

    bool isRunning() const { return running_; }
    // Runs while playing; its interval is kPlayingIntervalMs.
    QTimer& playingTimer() { return playingTimer_; }
    // The writer, whose written() and failed() tell each write's outcome.
    BackgroundWriter& writer() { return writer_; }

    // The error box. A failing write is shown once, and again only after one succeeded; the next
    // change tries again.
    std::function<void(const QString& message)> onError;

private:
    void handOver();
    void reportFailure(const QString& message);

    QString filePath_;
    std::function<PlaybackMemory()> snapshot_;
    std::function<void(const PlaybackMemory&)> write_;
    QTimer playingTimer_;
    QTimer soonTimer_;
    bool running_ = false;
    bool failureShown_ = false;
    quint64 handedOver_ = 0;
    BackgroundWriter writer_;
};
