#pragma once

#include <QString>
#include <QtGlobal>

// The modes a media player reports, numbered as the commands and the saved state expect.
enum class MediaMode : int {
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
// EMCIDeviceError("No MCI device open") when none is; every other failure is an EMCIDeviceError
// too. Play and Resume return at once; every other operation returns when the engine is done.
class AbstractMediaPlayer {
public:
    virtual ~AbstractMediaPlayer() = default;

    // The path to open next (or opened last). Setting it only records it.
    const QString& FileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    // The native window that receives video, 0 for none. A window is taken up by the next Open;
    // 0 lets go of the window at once, so that its owner may destroy it.
    virtual quintptr Display() const = 0;
    virtual void setDisplay(quintptr windowId) = 0;

    // Closes a file still open, then opens FileName, stopped at its start. Never plays.
    virtual void Open() = 0;
    // Does nothing when no file is open.
    virtual void Close() = 0;
    // Plays from the current position to the end; at the end it first rewinds to the start.
    virtual void Play() = 0;
    // Stops playback; the file stays open.
    virtual void Stop() = 0;
    // A toggle: pauses when playing, resumes when paused, else nothing.
    virtual void Pause() = 0;
    // Continues a paused file; plays (rewind rule included) when it cannot.
    virtual void Resume() = 0;

    // 0 when no file is open; never raises.
    virtual int Position() const = 0;
    // Moves to the position and waits; does not start playback.
    virtual void setPosition(int ms) = 0;
    virtual int Length() const = 0;
    // Never raises.
    virtual MediaMode Mode() const = 0;

private:
    QString fileName_;
};
