#pragma once

#include "support/DisplaySession.h"

#include <QColor>
#include <QProcess>
#include <QTemporaryDir>

// A headless Wayland compositor of the test's own for end-to-end tests of the program running
// natively on Wayland: a screen of 1280x1024 window pixels at the scale asked for, a plain
// background, no panel, and no window decorations (Qt is told to draw none, sway draws none),
// so that a window's client area is all of it, as on the test X server. Programs reach it by
// its socket's path; they get a runtime folder of their own.
//
// weston (headless backend, GL renderer, its debug protocols on for screenshots) runs as the
// test's user, root or not. sway refuses to run as root: started by root, it runs as the user
// nobody. sway offers xdg-activation, weston does not. Neither can read a window's title for a
// test: the screen is taken to hold one window.
class WaylandSession : public DisplaySession {
public:
    enum class Compositor { Weston, Sway };
    struct Options {
        Compositor compositor = Compositor::Weston;
        int scale = 1;
    };
    // The screen where no window is.
    static constexpr QRgb kBackground = 0xff204060;
    static constexpr QSize kScreen{1280, 1024};

    explicit WaylandSession(Options options);
    ~WaylandSession() override;
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    Kind kind() const override { return Kind::Wayland; }
    QString name() const override;
    bool isRunning() const override { return ready_; }
    QProcessEnvironment environment() const override;
    int scale() const override { return options_.scale; }
    QImage grabScreen() const override;
    // The title is not read: the area of what is on the screen, once the same twice running.
    QRect waitForWindowArea(const QString& title, int timeoutMs = 60000) const override;

    Compositor compositor() const { return options_.compositor; }
    // The socket programs connect to (WAYLAND_DISPLAY).
    const QString& socketPath() const { return socket_; }
    // What the compositor printed so far, and why it is not running when it is not.
    QString log() const;
    // Everything on the screen that is not background, in screen pixels.
    static QRect occupiedArea(const QImage& screen);

private:
    bool startWeston();
    bool startSway();
    bool waitUntilReady();
    QImage grabWithWeston() const;
    QImage grabWithSway() const;
    // A helper program of this session (screenshots); its standard output, empty on failure.
    bool runHelper(const QString& program, const QStringList& args,
                   const QString& workingDir) const;

    Options options_;
    // The compositor's own runtime folder, its configuration and its screenshots.
    QTemporaryDir compositorDir_;
    // The runtime folder of programs of the session.
    QTemporaryDir clientRuntime_;
    QProcess compositor_;
    mutable QString log_;
    QString socket_;
    QString problem_;
    bool ready_ = false;
};

// The part of the screen (a session's, in its screen pixels) as a window's own pixels: at a
// scale of 2 each pixel is the mean of its 2x2 screen pixels.
QImage inWindowPixels(const QImage& screen, const QRect& area, int scale);
