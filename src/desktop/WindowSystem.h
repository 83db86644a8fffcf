#pragma once

#include <QByteArray>

// The window system the program's window goes to, settled from the environment before Qt
// starts, so that a later launch and the running window agree on it.
namespace windowsystem {

// What the program hands Qt as QT_QPA_PLATFORM: the user's own choice when there is one; else
// the Wayland session where WAYLAND_DISPLAY names one (an X server there is XWayland, a guest),
// with X as the fallback should the compositor refuse; else nothing, and Qt takes X.
QByteArray platformToRequest(const QByteArray& requested, const QByteArray& waylandDisplay);

enum class Kind { X11, Wayland, Other };
// What Qt takes for a platform list as QT_QPA_PLATFORM gives it: its first entry, without the
// entry's arguments. Other when it names neither (offscreen, say) or is empty.
Kind kindOf(const QByteArray& platform);

} // namespace windowsystem
