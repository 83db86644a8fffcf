/*
 * Hands an activation token to the platform plugin through an environment variable for the length
 * of one synchronous request. Whichever branch runs, the variable is unset at the end.
 */
#include "ui/WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>

namespace {

constexpr char kTokenVariable[] = "XDG_ACTIVATION_TOKEN";

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

void withActivationToken(const QString& token, const std::function<void()>& request) {
    if (token.isEmpty())
        qunsetenv(kTokenVariable);
    else
        qputenv(kTokenVariable, token.toUtf8());
    request();
    qunsetenv(kTokenVariable);
}

void bringToFront(QWidget& window, const QString& activationToken) {
    withActivationToken(activationToken, [&window] {
        // Clears the minimized bit and keeps the others, so a maximized window comes back
        // maximized.
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });
}

void activateWithLaunchToken(QWidget& window) {
    // Copied first, since the variable is rewritten or unset below.
    const QString token = qEnvironmentVariable(kTokenVariable);
    if (token.isEmpty() || !onWayland())
        qunsetenv(kTokenVariable);
    else
        withActivationToken(token, [&window] { window.activateWindow(); });
}
