/*
 * Takes the session bus and, if it is connected, creates the media-control service, publishes it,
 * and then creates the screen saver inhibitor on the same connection.
 */
#include "app/DesktopSession.h"

#include "desktop/MprisService.h"
#include "desktop/ScreenSaverInhibitor.h"

#include <QDBusConnection>

DesktopSession::DesktopSession(Controller& controller, std::function<void()> raise,
                               std::function<void()> quit) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    mpris_ = std::make_unique<MprisService>(
        controller, MprisService::WindowActions{std::move(raise), std::move(quit)});
    mpris_->publish(bus);
    screenSaver_ = std::make_unique<ScreenSaverInhibitor>(controller, bus);
}

// Defined here because deleting through unique_ptr needs both types complete.
DesktopSession::~DesktopSession() = default;
