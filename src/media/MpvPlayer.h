#pragma once

#include "media/GpuOutputProbe.h"
#include "media/MediaPlayer.h"
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QObject>
#include <QStringList>

struct mpv_handle;
struct mpv_event;
struct MpvLibrary;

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
// The object owns one mpv handle for its whole life, destroyed with it (mpv_terminate_destroy,
// which also closes a file still open). Nothing of mpv escapes. The engine starts on a thread of
// its own once the event loop runs (loading libmpv and starting mpv take 70-130 ms, which the
// window's start-up would otherwise wait for); the first Open starts it if need be and waits for
// it, and raises the engine's failure, as does every later one.
//
// The window given to setDisplay stays the caller's. mpv draws into it from its own threads, in
// a video output made when the first file is shown and kept across files: Close leaves the file
// in the engine, paused, so that the next Open replaces it in place. The output goes when the
// window is taken away (setDisplay(0), at once, so that the window may then be destroyed), when
// an Open fails or a file has no picture (the panel shows itself again), and with the object.
// It is the output mpv's own probing would choose on that display (GpuOutputProbe.h), found out
// once: on the engine's thread when a window was given by then, else by the first Open with one.
//
// Threads
// -------
// Every member must be called on the thread that created the object, which must run a Qt event
// loop (the GUI thread). mpv's wakeup callback runs on mpv's threads; it only queues a call to
// this object's thread, which then takes every pending event off mpv's queue. The operations
// that wait (Open, Stop, Pause, the position write) wait on the calling thread for mpv's answer,
// bounded in time, handling the events that arrive meanwhile; mpv decodes and draws on threads
// of its own, so the wait never stalls the picture. Play and Resume return at once.
//
// Modes
// -----
// NotReady with no file open; Stopped after Open, Stop, the end of the file, and a position
// write from Playing or Stopped; Playing after Play or Resume; Paused after Pause, and after a
// position write while Paused. Kept in this object, since mpv's own pause flag cannot tell
// Stopped from Paused.
//
// Tracks, volume, mute
// --------------------
// The tracks are mpv's track-list, read when asked (MpvTracks.h). Each Open chooses its tracks
// afresh by the language preference: mpv would otherwise keep the last file's chosen numbers
// (and a loaded subtitle file's) for the next. The volume and the mute are kept here, so they
// hold before the engine runs and across files.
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
    void pause() override;
    void resume() override;
    int position() const override;
    void setPosition(int ms) override;
    int length() const override;
    PlayerState state() const override;
    bool hasVideo() const override;
    double volume() const override;
    void setVolume(double volume) override;
    bool isMuted() const override { return muted_; }
    void setMuted(bool muted) override;
    MediaTracks tracks() const override;
    void selectAudioTrack(int id) override;
    void selectSubtitleTrack(int id) override;
    void addSubtitleFile(const QString& path) override;
    void setLanguagePreference(const LanguagePreference& preference) override {
        preference_ = preference;
    }

    // The video output mpv draws with now ("x11", "gpu", ...), empty when there is none.
    QString videoOutput() const;
    // What mpv decodes the video of the open file with ("no" for software), empty when there is
    // nothing to decode.
    QString hardwareDecoder() const;

private:
    struct MpvDeleter {
        void operator()(mpv_handle* handle) const;
    };
    using Handle = std::unique_ptr<mpv_handle, MpvDeleter>;
    // The engine as its thread hands it over.
    struct Engine {
        Handle handle;
        GpuOutput gpu = GpuOutput::Untried;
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

    static Engine startEngine(const MpvPlayerOptions& options, bool chooseOutputs);
    void startEngineThread();
    // The running engine, waited for when it is still starting.
    mpv_handle* engine();
    static void onWakeup(void* self);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    // Handles events until done() holds (true) or the time is up (false).
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);

    void requireOpen() const;
    void applyOutputs();
    void setVideoOutput(const QByteArray& outputs);
    // The outputs to use when the choice is mpv's, tried out first if need be.
    QByteArray automaticOutputs();
    void dropFile();
    QString loadFailure(const QString& quoted) const;
    void seekTo(int ms);
    bool atEnd() const;
    void setPaused(bool paused);
    int lengthOrZero() const;
    QString stringProperty(const char* name) const;
    void applyVolume();
    void applyMute();

    MpvPlayerOptions options_;
    std::future<Engine> starting_;
    Handle mpv_;
    const MpvLibrary* lib_ = nullptr;
    QString engineFailure_;
    quintptr display_ = 0;
    QByteArray appliedVideoOutput_;
    qint64 appliedWindow_ = -1;
    GpuOutput gpu_ = GpuOutput::Untried;
    // Kept here, so that it holds before the engine runs and across files.
    double volume_ = 1.0;
    bool muted_ = false;
    // What the next Open chooses its tracks by.
    LanguagePreference preference_;

    Load load_;
    bool open_ = false;
    // The engine still holds the file last closed, for the next Open to replace.
    bool holdsClosedFile_ = false;
    qint64 entryId_ = -1;
    bool entryEnded_ = false;
    QString openedName_;
    mutable PlayerState mode_ = PlayerState::NotReady;
    std::optional<int> heldPosition_;
    quint64 restarts_ = 0;
    std::atomic<bool> pumpQueued_{false};
};
