#pragma once

#include <QImage>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

// A display of an end-to-end test's own, on which it starts the real program: an X server
// (XvfbSession) or a headless Wayland compositor (WaylandSession). What a test does the same way
// on either goes through this: the program's environment, the screen's pixels, and where the
// program's window is on them.
class DisplaySession {
public:
    enum class Kind { X11, Wayland };

    virtual ~DisplaySession() = default;

    virtual Kind kind() const = 0;
    // For messages: "X11 (Xvfb)", "Wayland (weston, scale 2)" ...
    virtual QString name() const = 0;
    virtual bool isRunning() const = 0;
    // The environment a program of this session starts with.
    virtual QProcessEnvironment environment() const = 0;
    // Screen pixels to a window's pixel.
    virtual int scale() const { return 1; }
    // The whole screen, in screen pixels; null when it cannot be read.
    virtual QImage grabScreen() const = 0;
    // Waits until a window whose title matches the pattern shows, and gives its client area on
    // the screen, in screen pixels; a null rectangle on time-out.
    virtual QRect waitForWindowArea(const QString& title, int timeoutMs = 60000) const = 0;

    // When the running test has failed: saves the whole screen beside the test program, named
    // after the test (and the suffix), and says where.
    void saveScreenOnFailure(const QString& suffix = {}) const;
};
