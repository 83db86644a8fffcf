/*
 * Carries the position both ways between player and slider: tick() copies it from the player,
 * seek() sends the slider's value back. Some ticks also look for a file that has ended, and then
 * the selection, the current index and the open file move on together.
 */
#include "control/PositionTracker.h"

#include "common/CheckedMath.h"
#include "control/ControlView.h"
#include "control/PlaybackCommands.h"
#include "control/PlaybackOptions.h"
#include "control/PlaybackState.h"
#include "control/SliderRange.h"
#include "media/MediaPlayer.h"
#include "playlist/Playlist.h"

#include <limits>
#include <QSignalBlocker>

void PositionTracker::tick() {
    // Wrapping to 0 keeps the count from overflowing; 0 is divisible by 10, so that tick checks
    // for the end too.
    tickCount_ = tickCount_ == std::numeric_limits<int>::max() ? 0 : tickCount_ + 1;
    {
        // The timer's own writes must not seek.
        const QSignalBlocker quiet(&s_.slider);
        s_.slider.setValue(s_.player.position());
    }
    s_.view.repaintSlider();
    if (tickCount_ % 10 == 0)
        checkEndOfFile();
}

void PositionTracker::checkEndOfFile() {
    // Stopped alone does not mean the file ended: the stop command leaves the same state, but
    // clears listPlaying.
    if (s_.player.state() != PlayerState::Stopped || !s_.listPlaying || !s_.options.autoAdvance() ||
        s_.playlist.count() == 0)
        return;
    s_.view.repaintVideo();
    const int index = s_.currentIndex;
    if (index < checkedSub(s_.playlist.count(), 1)) {
        s_.playlist.setSelected(index, false);
        s_.currentIndex = checkedAdd(index, 1);
        s_.playlist.setSelected(s_.currentIndex, true);
    } else if (s_.options.loop()) {
        // An index past the end (the list was refilled shorter) names no item to deselect.
        if (index < s_.playlist.count())
            s_.playlist.setSelected(index, false);
        s_.currentIndex = 0;
        s_.playlist.setSelected(0, true);
    } else {
        // The last file stays current and listPlaying stays set, so turning the loop option on
        // later lets a following check wrap round.
        return;
    }
    playback_.closeFile();
    playback_.loadRow(s_.currentIndex);
    s_.player.play();
}

bool PositionTracker::seek() noexcept {
    try {
        // Read before the move, so that a paused or stopped file is not set playing by a seek.
        const bool wasPlaying = s_.player.state() == PlayerState::Playing;
        s_.player.setPosition(s_.slider.value());
        if (wasPlaying)
            s_.player.play();
        return true;
    } catch (const std::exception&) {
        // A failed seek shows nothing to the user.
        return false;
    }
}
