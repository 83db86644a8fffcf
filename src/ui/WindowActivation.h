#pragma once

#include <functional>
#include <QString>

class QWidget;

// Bringing the main window to the front. On Wayland only the compositor decides, and it lets a
// window have the focus on the strength of an activation token (xdg-activation) that the
// desktop gave the launch asking for it. Qt's Wayland plugin reads the token from
// XDG_ACTIVATION_TOKEN when a window asks to be activated; the token is put there for the
// request alone and taken away after it, so that a spent token is never offered again and no
// child process inherits one.

// Runs the request with the token in XDG_ACTIVATION_TOKEN (none when it is empty), and the
// variable unset afterwards.
void withActivationToken(const QString& token, const std::function<void()>& request);

// Another launch or the desktop asked for the window: it comes to the front as it was,
// maximized or not, out of minimized.
void bringToFront(QWidget& window, const QString& activationToken = {});

// Right after the window is first shown: the token this process was started with goes with an
// activation request on Wayland, unless Qt spent it on the show itself (Qt 6.4 does not); the
// variable is gone afterwards on every platform.
void activateWithLaunchToken(QWidget& window);
