/*
 * Carries the player's position to the slider on each tick, and the slider's value back to the
 * player in seek(). Every tenth count also checks whether the list should move on, which reloads
 * through PlaybackCommands::load().
 */
#include "playback/PositionTracker.h"

#include "common/CheckedMath.h"
#include "playback/AbstractMediaPlayer.h"
#include "playback/PlaybackCommands.h"
#include "playback/SliderRange.h"
#include "playlist/FileIndexHolder.h"
#include "playlist/Playlist.h"

#include <limits>

void PositionTracker::tick() {
    // The wrap lands on 0, itself a multiple of 10, so the end check goes on after it.
    tickCount_ = tickCount_ == std::numeric_limits<int>::max() ? 0 : tickCount_ + 1;
    // The timer's own writes must not seek.
    c_.slider.setOnChange({});
    c_.slider.setValue(c_.player.Position());
    c_.view.repaintSlider();
    c_.slider.setOnChange(seekHandler_);
    if (tickCount_ % 10 == 0)
        checkEndOfFile();
}

void PositionTracker::checkEndOfFile() {
    if (c_.player.Mode() != MediaMode::Stopped || !c_.listPlaying || !c_.view.autoNextChecked() ||
        c_.list.Count() == 0)
        return;
    c_.view.repaintVideoPanel();
    const int index = c_.fileIndex.Value();
    // With three items, index 1 moves on to 2; index 2 is the last and needs the loop option to
    // return to 0.
    if (index < checkedSub(c_.list.Count(), 1)) {
        c_.list.setSelected(index, false);
        c_.fileIndex.setValue(checkedAdd(index, 1));
        c_.list.setSelected(c_.fileIndex.Value(), true);
    } else if (c_.view.loopChecked()) {
        // An index past the end (the list was refilled shorter) names no item to deselect.
        if (index < c_.list.Count())
            c_.list.setSelected(index, false);
        c_.fileIndex.setValue(0);
        c_.list.setSelected(0, true);
    } else {
        return;
    }
    c_.player.Close();
    playback_.load(c_.list.Strings(c_.fileIndex.Value()));
    c_.player.Play();
}

void PositionTracker::seek() noexcept {
    try {
        // Read before the move, since setPosition() does not start playback and a playing file
        // must be set going again.
        const bool wasPlaying = c_.player.Mode() == MediaMode::Playing;
        c_.player.setPosition(c_.slider.Value());
        if (wasPlaying)
            c_.player.Play();
    } catch (const std::exception&) {
        // A failed seek shows nothing to the user.
    }
}
