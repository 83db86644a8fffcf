#pragma once

#include "media/MediaPlayer.h"
#include "media/MediaTrack.h"
#include "media/MpvPlayer.h"
#include "support/FakePlayer.h"
#include "support/TestClips.h"
#include "support/TestPrinting.h"

#include <functional>
#include <memory>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

// A player with the means to run the same behavioural case on it, engine or fake.
class PlayerRig {
public:
    virtual ~PlayerRig() = default;
    virtual MediaPlayer& player() = 0;
    // A video file of TestClips::kLengthMs that opens.
    virtual QString goodFile() const = 0;
    virtual QString missingFile() const = 0;
    // TestClips::kTracks, and a subtitle file that loads.
    virtual QString tracksFile() const = 0;
    virtual QString subtitleFile() const = 0;
    // Playing time passes.
    virtual void pass(int ms) = 0;
    // A playing file plays on until it ends by itself.
    virtual void runToEnd() = 0;
    // How far a position may land from where it was put.
    virtual int tolerance() const = 0;
};

class FakeRig : public PlayerRig {
public:
    FakeRig() {
        fake_.addFile(goodFile(), TestClips::kLengthMs);
        fake_.addFile(tracksFile(), TestClips::kLengthMs);
        fake_.setTracks(tracksFile(), TestClips::tracksOfTracksClip());
        fake_.addSubtitles(subtitleFile());
    }
    MediaPlayer& player() override { return fake_; }
    QString goodFile() const override { return QStringLiteral("/videos/clip.mpg"); }
    QString missingFile() const override { return QStringLiteral("/videos/gone.mpg"); }
    QString tracksFile() const override { return QStringLiteral("/videos/tracks.mkv"); }
    QString subtitleFile() const override { return QStringLiteral("/videos/extra.srt"); }
    void pass(int ms) override { fake_.advance(ms); }
    void runToEnd() override { fake_.finish(); }
    int tolerance() const override { return 0; }

private:
    FakePlayer fake_;
};

// Runs the Qt event loop for a while, as the GUI thread would between handlers.
inline void processEventsFor(int ms) {
    const QDeadlineTimer deadline(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    } while (!deadline.hasExpired());
}

// Waits (running the event loop) until the condition holds; false when it never did.
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        processEventsFor(10);
    }
    return true;
}

class EngineRig : public PlayerRig {
public:
    MediaPlayer& player() override { return player_; }
    QString goodFile() const override { return TestClips::shared().path("video.mpg"); }
    QString missingFile() const override { return TestClips::shared().path("gone.mpg"); }
    QString tracksFile() const override { return TestClips::shared().path(TestClips::kTracks); }
    QString subtitleFile() const override {
        return TestClips::shared().path(TestClips::kSubtitles);
    }
    void pass(int ms) override { processEventsFor(ms); }
    void runToEnd() override {
        processEventsUntil([this] { return player_.state() != PlayerState::Playing; });
    }
    int tolerance() const override { return TestClips::kFrameMs; }

private:
    MpvPlayer player_{MpvPlayerOptions{"null", "null"}};
};
