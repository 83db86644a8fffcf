/*
 * Keeps one inhibition in step with playback: update() compares isWanted() with held_ and sends a
 * request or a release. The answer arrives in requestAnswered(), which stores the cookie or
 * request path that the release will need, or turns to the portal, and then has update() look
 * again. pending_ keeps it to one request at a time.
 */
#include "desktop/ScreenSaverInhibitor.h"

#include "control/Controller.h"
#include "desktop/DesktopEntry.h"
#include "media/MediaPlayer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

// This name serves as the interface name too.
const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kPortalRequest = QStringLiteral("org.freedesktop.portal.Request");
// The portal's flag for the session going idle.
constexpr uint kInhibitIdle = 8;
const QString kReason = QStringLiteral("Playing a video");
// How long the release at the end may hold up the exit.
constexpr int kReleaseTimeoutMs = 2000;

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(Controller& controller, QDBusConnection bus,
                                           QObject* parent)
    : QObject(parent), controller_(controller), bus_(std::move(bus)) {
    connect(&controller, &Controller::changed, this, &ScreenSaverInhibitor::update);
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    if (held_ != Backend::None && bus_.isConnected())
        bus_.call(releaseMessage(), QDBus::Block, kReleaseTimeoutMs);
}

bool ScreenSaverInhibitor::isWanted(const Controller& controller) {
    const MediaPlayer& player = controller.player();
    return player.hasVideo() &&
           (player.state() == PlayerState::Playing || controller.willAdvance());
}

void ScreenSaverInhibitor::update() {
    const bool wanted = isWanted(controller_);
    // Done ahead of the early return, so it happens even while an answer is outstanding.
    if (!wanted)
        failed_ = false;
    // An answer still to come is dealt with when it comes.
    if (pending_ || !bus_.isConnected())
        return;
    if (wanted && held_ == Backend::None && !failed_)
        request(service_);
    else if (!wanted && held_ != Backend::None)
        release();
}

void ScreenSaverInhibitor::request(Backend backend) {
    QDBusMessage call;
    if (backend == Backend::ScreenSaver) {
        call = QDBusMessage::createMethodCall(kScreenSaverService, kScreenSaverPath,
                                              kScreenSaverService, QStringLiteral("Inhibit"));
        call << QLatin1String(desktopentry::Id) << kReason;
    } else {
        call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInhibit,
                                              QStringLiteral("Inhibit"));
        // The flag is a uint because the D-Bus type follows the C++ type, and the portal expects
        // an unsigned number.
        call << QString() << kInhibitIdle << QVariantMap{{QStringLiteral("reason"), kReason}};
    }
    // Until the answer clears this, further calls of update() send nothing.
    pending_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, backend](QDBusPendingCallWatcher* w) { requestAnswered(w, backend); });
}

void ScreenSaverInhibitor::requestAnswered(QDBusPendingCallWatcher* call, Backend backend) {
    // The watcher is the sender of the signal being handled, so it cannot be deleted on the spot.
    call->deleteLater();
    // Cleared before anything below: update() would otherwise return early, and a second request
    // sets it again.
    pending_ = false;
    if (backend == Backend::ScreenSaver) {
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError()) {
            // No screen saver service here: the portal, then and from now on.
            service_ = Backend::Portal;
            // Asked even if playback has stopped meanwhile; the update() after the portal's answer
            // then releases it.
            request(service_);
            return;
        }
        cookie_ = reply.value();
        held_ = backend;
    } else {
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError()) {
            // Without this, the update() below would ask again at once, and go on doing so for as
            // long as both services refuse. The next attempt starts with the screen saver service
            // again.
            failed_ = true;
            service_ = Backend::ScreenSaver;
        } else {
            request_ = reply.value();
            held_ = backend;
        }
    }
    // What is wanted may have changed meanwhile.
    update();
}

// Reads held_ to choose the service, so it has to be called before held_ is reset. The portal's
// inhibition ends by closing its request object, the screen saver's by returning the cookie.
QDBusMessage ScreenSaverInhibitor::releaseMessage() const {
    if (held_ == Backend::Portal)
        return QDBusMessage::createMethodCall(kPortalService, request_.path(), kPortalRequest,
                                              QStringLiteral("Close"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("UnInhibit"));
    call << cookie_;
    return call;
}

void ScreenSaverInhibitor::release() {
    // The answer is not awaited: held_ is cleared at once, and a new request may follow directly.
    bus_.asyncCall(releaseMessage());
    held_ = Backend::None;
}
