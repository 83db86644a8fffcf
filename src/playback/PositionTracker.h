#pragma once

#include "playback/PlaybackContext.h"
#include <functional>

class PlaybackCommands;

// The timer's work: the slider follows the media ten times a second, and once a second a file
// that has played to its end is followed by the next one. Also the slider's seek.
class PositionTracker {
public:
    // seekHandler is what the slider's change event is attached to again after each tick.
    PositionTracker(PlaybackContext& context, PlaybackCommands& playback,
                    std::function<void()> seekHandler)
        : c_(context), playback_(playback), seekHandler_(std::move(seekHandler)) {}

    void tick();
    // Moves the media to the slider's value; a failed seek is not shown.
    void seek() noexcept;

    // The tick counter; it wraps to 0 after its largest value instead of failing.
    int tickCount() const { return tickCount_; }
    void setTickCount(int count) { tickCount_ = count; }

private:
    void checkEndOfFile();

    PlaybackContext& c_;
    PlaybackCommands& playback_;
    std::function<void()> seekHandler_;
    int tickCount_ = 0;
};
