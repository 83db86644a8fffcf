#pragma once

#include "media/MediaPlayer.h"
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QObject>
#include <QStringList>

struct mpv_handle;
struct mpv_event;

// Outputs for the engine; empty leaves the choice to mpv, among the video outputs that can draw
// into the display window. Headless tests use "null" for both.
struct MpvPlayerOptions {
    QString videoOutput;
    QString audioOutput;
    // How long Open waits for the engine before it gives up.
    int openTimeoutMs = 10000;
};

// The media player over libmpv.
//
// Ownership
// ---------
// The object owns one mpv handle for its whole life, created with it and destroyed with it
// (mpv_terminate_destroy, which also closes a file still open). Nothing of mpv escapes.
// The window given to setDisplay stays the caller's; it must outlive the open file (Close or
// destroy the player first), since mpv draws into it from its own thread. setDisplay(0) lets go
// of it at once, the file staying open, so the window may then be destroyed.
//
// Threads
// -------
// Every member must be called on the thread that created the object, which must run a Qt event
// loop (the GUI thread). mpv's wakeup callback runs on mpv's threads; it only queues a call to
// this object's thread, which then takes every pending event off mpv's queue. The operations
// that wait (Open, Close, Stop, Pause, the position write) wait on the calling thread for mpv's
// answer, bounded in time, handling the events that arrive meanwhile; mpv decodes and draws on
// threads of its own, so the wait never stalls the picture. Play and Resume return at once.
//
// Modes
// -----
// NotReady with no file open; Stopped after Open, Stop, the end of the file, and a position
// write from Playing or Stopped; Playing after Play or Resume; Paused after Pause, and after a
// position write while Paused. Kept in this object, since mpv's own pause flag cannot tell
// Stopped from Paused.
class MpvPlayer : public QObject, public MediaPlayer {
    Q_OBJECT
public:
    explicit MpvPlayer(const MpvPlayerOptions& options = {}, QObject* parent = nullptr);
    ~MpvPlayer() override;

    quintptr display() const override { return display_; }
    // 0: video goes nowhere (no window of mpv's own either), from now on.
    void setDisplay(quintptr windowId) override;
    void open() override;
    void close() override;
    void play() override;
    void stop() override;
    void togglePause() override;
    void resume() override;
    int position() const override;
    void setPosition(int ms) override;
    int length() const override;
    PlayerState state() const override;
    bool hasVideo() const override;
    double volume() const override;
    void setVolume(double volume) override;

private:
    struct MpvDeleter {
        void operator()(mpv_handle* handle) const;
    };
    // What the engine has told about the file being loaded.
    struct Load {
        qint64 id = -1;
        bool started = false;
        bool loaded = false;
        bool restarted = false;
        bool ended = false;
        int endReason = 0;
        int endError = 0;
        QStringList log;
    };

    static void onWakeup(void* self);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    // Handles events until done() holds (true) or the time is up (false).
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);

    void requireOpen() const;
    void applyOutputs();
    void abandonLoad();
    bool hasVideoOutput() const;
    QString loadFailure(const QString& quoted) const;
    void seekTo(int ms);
    bool atEnd() const;
    void setPaused(bool paused);
    int lengthOrZero() const;

    std::unique_ptr<mpv_handle, MpvDeleter> mpv_;
    MpvPlayerOptions options_;
    quintptr display_ = 0;
    QByteArray appliedVideoOutput_;
    qint64 appliedWindow_ = -1;

    Load load_;
    bool open_ = false;
    qint64 entryId_ = -1;
    bool entryEnded_ = false;
    QString openedName_;
    mutable PlayerState mode_ = PlayerState::NotReady;
    std::optional<int> heldPosition_;
    quint64 restarts_ = 0;
    std::atomic<bool> pumpQueued_{false};
};
