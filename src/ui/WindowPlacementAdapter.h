#pragma once

#include "state/SavedState.h"

#include <optional>
#include <QPoint>

class QWidget;

// The main window's placement on Qt. The normal rectangle is the frame's position with the
// client size, so it comes back the same whatever frame a window manager adds.
//
// Where the window system keeps positions to itself (Wayland: a window can neither learn nor
// choose where it is), only the size and the state are applied and recorded; the position a
// save records is the one the restore read, so a place saved on X11 survives a run there.
class WindowPlacementAdapter {
public:
    enum class Positions { Known, Hidden };
    // Hidden on Wayland, else known.
    static Positions platformPositions();

    explicit WindowPlacementAdapter(QWidget& window, Positions positions = platformPositions())
        : window_(window), positions_(positions) {}

    // The placement as a save records it: show command 2 while minimized, 0 before the window
    // was first shown.
    WindowPlacement placement() const;
    ScreenMetrics screen() const;
    // Applies the normal rectangle without showing the window (its size alone where positions
    // are hidden).
    void setPlacement(const WindowPlacement& placement);
    void setPositions(Positions positions) { positions_ = positions; }
    // The left and top saves record where positions are hidden: the ones the restore read.
    void keepPosition(QPoint position) { keptPosition_ = position; }
    // The state the window is shown in; minimized shows it normal and minimizes it right after.
    void setShowState(WindowShowState state);
    // Called once the window is on screen: carries out a minimize asked for before.
    void windowShown();
    // While the window is full screen, saves record it as it was before: the placement taken on
    // the way in, held until the way out gives nothing.
    void holdPlacement(std::optional<WindowPlacement> placement) { held_ = placement; }

private:
    QWidget& window_;
    Positions positions_;
    QPoint keptPosition_;
    bool shown_ = false;
    bool minimizeWhenShown_ = false;
    std::optional<WindowPlacement> held_;
};
