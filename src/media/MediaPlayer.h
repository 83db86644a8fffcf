#pragma once

#include "common/PlaybackMemory.h"
#include "media/MediaTrack.h"

#include <QString>
#include <QtGlobal>

class VideoTarget;

// The modes a media player reports, numbered as the commands and the saved state expect.
enum class PlayerState : int {
    NotReady = 0, // no file open
    Stopped = 1,
    Playing = 2,
    Recording = 3,
    Seeking = 4,
    Paused = 5,
    Open = 6,
};

// What the commands need of a media player: one file open at a time, positions and lengths in
// milliseconds. Every operation runs on the GUI thread. Operations that need an open file raise
// MediaError("No MCI device open") when none is; every other failure is an MediaError
// too. Play and Resume return at once; every other operation returns when the engine is done.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // The path to open next (or opened last). Setting it only records it.
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    // The surface that shows the picture, nullptr for none (video then goes nowhere). It stays
    // the caller's, and is first used by the next Open; nullptr lets go of it at once, so that
    // its owner may destroy it.
    virtual VideoTarget* videoTarget() const = 0;
    virtual void setVideoTarget(VideoTarget* target) = 0;

    // Closes a file still open, then opens FileName, stopped at its start. Never plays.
    virtual void open() = 0;
    // Does nothing when no file is open.
    virtual void close() = 0;
    // Plays from the current position to the end; at the end it first rewinds to the start.
    virtual void play() = 0;
    // Stops playback; the file stays open.
    virtual void stop() = 0;
    // A toggle: pauses when playing, resumes when paused, else nothing.
    virtual void togglePause() = 0;
    // Pauses where it is, playing or stopped, so that resume() goes on from there.
    virtual void pause() = 0;
    // Continues a paused file; plays (rewind rule included) when it cannot.
    virtual void resume() = 0;

    // 0 when no file is open; never raises.
    virtual int position() const = 0;
    // Moves to the position and waits; does not start playback.
    virtual void setPosition(int ms) = 0;
    virtual int length() const = 0;
    // Never raises.
    virtual PlayerState state() const = 0;

    // Whether the open file has a picture; false with no file open. Never raises.
    virtual bool hasVideo() const = 0;
    // The loudness of the sound, 0 (silent) to 1 (the file's own level), kept across files.
    virtual double volume() const = 0;
    // Limited to 0 .. 1; works with or without a file open.
    virtual void setVolume(double volume) = 0;
    // Silences the sound, the volume staying as it is; kept across files. Never raises.
    virtual bool isMuted() const = 0;
    virtual void setMuted(bool muted) = 0;

    // The open file's sound and subtitle tracks, in the engine's order; empty with no file open.
    // Never raises.
    virtual MediaTracks tracks() const = 0;
    // Plays the sound track of that number; raises MediaError when it cannot.
    virtual void selectAudioTrack(int id) = 0;
    // Shows the subtitle track of that number, 0 for none; raises MediaError when it cannot.
    virtual void selectSubtitleTrack(int id) = 0;
    // Loads a subtitle file for the open file and shows it; raises MediaError naming the file
    // when it cannot.
    virtual void addSubtitleFile(const QString& path) = 0;
    // The languages each Open from now on picks its tracks by, where the file offers them; with
    // subtitles off, no subtitles are shown (mpv's own rules otherwise: a subtitle file named as
    // the film beside it, or a track the file marks as default). Never raises.
    virtual void setLanguagePreference(const LanguagePreference& preference) = 0;

private:
    QString fileName_;
};
