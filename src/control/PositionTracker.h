#pragma once

class PlaybackCommands;
struct PlaybackState;

// The position timer's work: the slider follows the media ten times a second, and once a
// second a file that has played to its end is followed by the next one. Also the slider's
// seek.
class PositionTracker {
public:
    PositionTracker(PlaybackState& state, PlaybackCommands& playback)
        : s_(state), playback_(playback) {}

    void tick();
    // Moves the media to the slider's value; a failed seek is not shown. Returns whether the
    // media moved.
    bool seek() noexcept;

    // The tick counter; it wraps to 0 after its largest value instead of failing.
    int tickCount() const { return tickCount_; }
    void setTickCount(int count) { tickCount_ = count; }

private:
    void checkEndOfFile();

    PlaybackState& s_;
    PlaybackCommands& playback_;
    int tickCount_ = 0;
};
