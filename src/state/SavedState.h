#pragma once

#include <optional>
#include <QPoint>
#include <QSize>
#include <QStringList>

// The window's placement as the saved state records it. The normal rectangle is the window's
// frame position with its normal (not maximized) size: right = left + width.
struct WindowPlacement {
    int flags = 0;
    // 0 not yet shown, 1 normal, 2 minimized, 3 maximized.
    int showCmd = 0;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const WindowPlacement&) const = default;
};

// The screen the placement was taken on: bounds saved at another pixel density are not applied,
// and each screen size keeps a placement of its own.
struct ScreenMetrics {
    int pixelsPerInch = 96;
    QSize size; // the primary screen's, in pixels

    bool operator==(const ScreenMetrics&) const = default;
};

enum class WindowShowState { Normal, Minimized, Maximized };

// Everything kept between runs: what a save writes and a restore reads back.
struct SavedState {
    WindowPlacement placement;
    ScreenMetrics screen;
    QStringList playlist;
    int currentIndex = 0;
    QString fileName;
    bool autoAdvance = false;
    bool loop = false;
    // Go on where a file was left; on unless turned off.
    bool resume = true;

    bool operator==(const SavedState&) const = default;
};

// What a restore gives: the values, whether the placement in them was applied, the state to
// show the window in, and the normal rectangle's left and top as they were stored (applied or
// not), for a window system that never tells the window's position.
struct RestoredState {
    SavedState state;
    bool applyPlacement = false;
    WindowShowState showState = WindowShowState::Normal;
    std::optional<QPoint> storedPosition;
};
