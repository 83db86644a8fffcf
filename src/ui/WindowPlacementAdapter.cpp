/*
 * Translates between the saved rectangle and show command and the live Qt window. A restore sets
 * the rectangle and the show state without showing anything; windowShown() then marks the window
 * as shown and carries out a postponed minimize. A save reads the window, unless a placement held
 * from before full screen stands in for it.
 */
#include "ui/WindowPlacementAdapter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

WindowPlacement WindowPlacementAdapter::placement() const {
    if (held_) {
        WindowPlacement p = *held_;
        if (window_.isMinimized())
            p.showCmd = 2;
        return p;
    }
    WindowPlacement p;
    if (shown_)
        p.showCmd = window_.isMinimized() ? 2 : window_.isMaximized() ? 3 : 1;
    // While minimized, maximized or full screen, geometry() is not the normal rectangle, so
    // normalGeometry() is read instead.
    const bool normal = !(window_.windowState() &
                          (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect client = normal ? window_.geometry() : window_.normalGeometry();
    if (positions_ == Positions::Known) {
        // A client area at 108, 130 in a frame at 100, 100 gives an offset of 8, 30, so 100, 100
        // is saved, which move() takes back as the frame's position.
        const QPoint frameOffset = window_.geometry().topLeft() - window_.frameGeometry().topLeft();
        p.left = client.x() - frameOffset.x();
        p.top = client.y() - frameOffset.y();
    } else {
        // What Qt says here is 0, 0 less its own decorations, whatever the screen shows.
        p.left = keptPosition_.x();
        p.top = keptPosition_.y();
    }
    p.right = p.left + client.width();
    p.bottom = p.top + client.height();
    return p;
}

WindowPlacementAdapter::Positions WindowPlacementAdapter::platformPositions() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? Positions::Hidden
                                                                                : Positions::Known;
}

void WindowPlacementAdapter::setPlacement(const WindowPlacement& p) {
    if (positions_ == Positions::Known)
        window_.move(p.left, p.top);
    window_.resize(p.right - p.left, std::max(0, p.bottom - p.top));
}

void WindowPlacementAdapter::setShowState(WindowShowState state) {
    minimizeWhenShown_ = state == WindowShowState::Minimized;
    Qt::WindowStates states = window_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == WindowShowState::Maximized)
        states |= Qt::WindowMaximized;
    window_.setWindowState(states);
}

void WindowPlacementAdapter::windowShown() {
    shown_ = true;
    if (!minimizeWhenShown_)
        return;
    // Cleared first, so that a later call does not minimize again. The window is the timer's
    // context, so the call is dropped if the window is gone by then.
    minimizeWhenShown_ = false;
    // Shown first, then minimized, as a restored minimized window is.
    QTimer::singleShot(0, &window_, [w = &window_] { w->showMinimized(); });
}

ScreenMetrics WindowPlacementAdapter::screen() const {
    ScreenMetrics metrics;
    // The resolution comes from the window's own screen, the size from the primary one.
    const QScreen* screen = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
    if (screen)
        metrics.pixelsPerInch = qRound(screen->logicalDotsPerInch());
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        metrics.size = primary->size();
    return metrics;
}
