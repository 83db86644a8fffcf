#pragma once

#include <QString>

// What the commands need of the window beyond the list, the slider's range and the player.
class ControlView {
public:
    virtual ~ControlView() = default;
    // The play and pause buttons share one place: playing puts the pause button in front.
    virtual void showPauseButton(bool inFront) = 0;
    // Paints the video panel's border and face over its client area at once.
    virtual void repaintVideo() = 0;
    virtual void repaintSlider() = 0;
    // Shows a failure that left a command; returns when the user has dismissed it.
    virtual void showError(const QString& message) = 0;
};
