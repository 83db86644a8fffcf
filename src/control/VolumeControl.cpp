/*
 * Keeps no level or mute of its own: the getters read the memory, and the setters write there
 * first and then let apply() pass both values to the player and emit changed().
 */
#include "control/VolumeControl.h"

#include "common/PlaybackMemory.h"
#include "media/MediaPlayer.h"

#include <algorithm>
#include <cmath>

VolumeControl::VolumeControl(MediaPlayer& player, PlaybackMemory& memory, QObject* parent)
    : QObject(parent), player_(player), memory_(memory) {}

double VolumeControl::level() const {
    return memory_.volume();
}

bool VolumeControl::isMuted() const {
    return memory_.isMuted();
}

double VolumeControl::heard() const {
    return isMuted() ? 0.0 : level();
}

void VolumeControl::setLevel(double level) {
    // NaN compares false with everything, so no limit would catch it.
    if (std::isnan(level))
        return;
    // If the revision stands still after both writes, the player is left alone and changed() is
    // not emitted.
    const quint64 before = memory_.revision();
    memory_.setVolume(level);
    memory_.setMuted(false);
    if (memory_.revision() != before)
        apply();
}

void VolumeControl::step(int steps) {
    // From the nearest step, so a level the desktop set (0.33) moves onto the steps.
    const double from = std::round(level() / kStep);
    // Rounded, so 14 steps are 0.7 and not 0.7000000000000001.
    setLevel(std::round(std::clamp((from + steps) * kStep, 0.0, 1.0) * 1000.0) / 1000.0);
}

void VolumeControl::setMuted(bool muted) {
    if (muted == isMuted())
        return;
    memory_.setMuted(muted);
    apply();
}

void VolumeControl::apply() {
    player_.setVolume(memory_.volume());
    player_.setMuted(memory_.isMuted());
    emit changed();
}
