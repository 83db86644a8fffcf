#include "desktop/WindowSystem.h"

#include <QList>

namespace windowsystem {

QByteArray platformToRequest(const QByteArray& requested, const QByteArray& waylandDisplay) {
    if (!requested.isEmpty())
        return requested;
    return waylandDisplay.isEmpty() ? QByteArray() : QByteArrayLiteral("wayland;xcb");
}

Kind kindOf(const QByteArray& platform) {
    // "wayland;xcb" is tried in that order; "xcb:display=..." passes arguments to the plugin.
    const QByteArray first = platform.split(';').constFirst().split(':').constFirst().trimmed();
    // Qt's Wayland plugins: wayland, wayland-egl, wayland-brcm ...
    if (first.startsWith("wayland"))
        return Kind::Wayland;
    if (first == "xcb")
        return Kind::X11;
    return Kind::Other;
}

} // namespace windowsystem
