#pragma once

#include <QPoint>
#include <QSize>

// The window's placement as the saved state records it. The normal rectangle is the window's
// frame position with its normal (not maximized) size: right = left + width.
struct WindowPlacement {
    int flags = 0;
    // 0 hidden, 1 normal, 2 minimized, 3 maximized.
    int showCmd = 0;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

enum class WindowShowState { Normal, Minimized, Maximized };

// The window whose placement is stored, and the screen it is on.
class PlacementWindow {
public:
    virtual ~PlacementWindow() = default;
    // showCmd is 0 while the window has not been shown.
    virtual WindowPlacement placement() const = 0;
    // Applies the normal rectangle without showing the window.
    virtual void setPlacement(const WindowPlacement& placement) = 0;
    // The state the window is shown in; minimized shows it normal and minimizes it right after.
    virtual void setShowState(WindowShowState state) = 0;
    virtual bool isMinimized() const = 0;
    virtual int pixelsPerInch() const = 0;
    // The primary screen's size in pixels.
    virtual QSize screenSize() const = 0;
};
