#pragma once

#include "state/SavedState.h"

#include <optional>

class QWidget;

// The main window's placement on Qt. The normal rectangle is the frame's position with the
// client size, so it comes back the same whatever frame a window manager adds.
class WindowPlacementAdapter {
public:
    explicit WindowPlacementAdapter(QWidget& window) : window_(window) {}

    // The placement as a save records it: show command 2 while minimized, 0 before the window
    // was first shown.
    WindowPlacement placement() const;
    ScreenMetrics screen() const;
    // Applies the normal rectangle without showing the window.
    void setPlacement(const WindowPlacement& placement);
    // The state the window is shown in; minimized shows it normal and minimizes it right after.
    void setShowState(WindowShowState state);
    // Called once the window is on screen: carries out a minimize asked for before.
    void windowShown();
    // While the window is full screen, saves record it as it was before: the placement taken on
    // the way in, held until the way out gives nothing.
    void holdPlacement(std::optional<WindowPlacement> placement) { held_ = placement; }

private:
    QWidget& window_;
    bool shown_ = false;
    bool minimizeWhenShown_ = false;
    std::optional<WindowPlacement> held_;
};
