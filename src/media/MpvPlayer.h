#pragma once

#include "media/MediaPlayer.h"
#include "media/MpvRenderContext.h"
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

// Outputs for the engine. An empty video output draws through the render API into the video
// target (none without a target); an empty audio output leaves the choice to mpv. Headless
// tests use "null" for both.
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
// The video target given to setVideoTarget stays the caller's. The picture is rendered through a
// render context (MpvRenderContext.h) the player makes for it when the first file is opened, in
// the way the target chooses (OpenGL, or software when mpv refuses that), and keeps for the
// window's life: mpv's video output draws through it, made when the first file with a picture is
// shown and kept across files: Close leaves the file in the engine, paused, so that the next
// Open replaces it in place. The context goes when the target is taken away (setVideoTarget,
// at once, so that the target may then be destroyed) and with the object, always before the
// engine. When it cannot be made at all, files with sound still play and files with a picture
// fail to open with a clear error.
//
// Threads
// -------
// Every member must be called on the thread that created the object, which must run a Qt event
// loop (the GUI thread). mpv's wakeup callback runs on mpv's threads; it only queues a call to
// this object's thread, which then takes every pending event off mpv's queue. The operations
// that wait (Open, Stop, Pause, the position write) wait on the calling thread for mpv's answer,
// bounded in time, handling the events that arrive meanwhile. That thread is also the render
// context's, whose work mpv may queue for it and wait on (loading hardware decoding's interop,
// say): the waits take that work too, so mpv is never left waiting for a thread that waits for
// mpv. Play and Resume return at once.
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

    VideoTarget* videoTarget() const override { return target_; }
    // nullptr: video goes nowhere (no window of mpv's own either), from now on.
    void setVideoTarget(VideoTarget* target) override;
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

    // The video output mpv draws with now ("libmpv" through the render context, "null"), empty
    // when there is none.
    QString videoOutput() const;
    // The render context the picture is drawn through, nullptr before the first Open with a
    // target, or when it could not be made.
    MpvRenderContext* renderContext() const { return renderContext_.get(); }
    // What mpv decodes the video of the open file with ("no" for software), empty when there is
    // nothing to decode.
    QString hardwareDecoder() const;

private:
    struct MpvDeleter {
        void operator()(mpv_handle* handle) const;
    };
    using Handle = std::unique_ptr<mpv_handle, MpvDeleter>;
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

    static Handle startEngine(const MpvPlayerOptions& options);
    void startEngineThread();
    // The running engine, waited for when it is still starting.
    mpv_handle* engine();
    static void onWakeup(void* self);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    // Handles events until done() holds (true) or the time is up (false).
    bool waitUntil(const std::function<bool()>& done, int timeoutMs);

    void requireOpen() const;
    void prepareRenderContext();
    void dropRenderContext();
    void applyVideoOutput();
    void setVideoOutput(const QByteArray& output);
    void showPicture(bool shown);
    void dropFile();
    QString loadFailure(const QString& quoted) const;
    // Why a file that loaded cannot be shown after all; empty when it can.
    QString pictureFailure(const QString& quoted) const;
    void seekTo(int ms);
    bool atEnd() const;
    void setPaused(bool paused);
    int lengthOrZero() const;
    // Whether the file in the engine has a picture, open or not.
    bool hasVideoTrack() const;
    QString stringProperty(const char* name) const;
    void applyVolume();
    void applyMute();

    MpvPlayerOptions options_;
    std::future<Handle> starting_;
    Handle mpv_;
    const MpvLibrary* lib_ = nullptr;
    QString engineFailure_;
    VideoTarget* target_ = nullptr;
    // Goes before the engine it was made for.
    std::unique_ptr<MpvRenderContext> renderContext_;
    // Why the render context could not be made for the target; it is not tried again.
    QString renderFailure_;
    QByteArray appliedVideoOutput_;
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
