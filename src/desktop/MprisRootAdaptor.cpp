/*
 * Passes the root interface on the bus to MprisService and keeps no state beyond the reference to
 * it. canQuit() and canRaise() ask the service object, the other properties come from static
 * functions of its class, and both commands are queued.
 */
#include "desktop/MprisRootAdaptor.h"

#include "desktop/MprisService.h"

#include <QMetaObject>

MprisRootAdaptor::MprisRootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(*service) {}

bool MprisRootAdaptor::canQuit() const {
    return service_.canQuit();
}

bool MprisRootAdaptor::canRaise() const {
    return service_.canRaise();
}

QString MprisRootAdaptor::identity() const {
    return MprisService::identity();
}

QString MprisRootAdaptor::desktopEntry() const {
    return MprisService::desktopEntry();
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return MprisService::supportedUriSchemes();
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    return MprisService::supportedMimeTypes();
}

// Run once the call is answered: closing saves the state and may show an error box.
void MprisRootAdaptor::Raise() {
    QMetaObject::invokeMethod(&service_, &MprisService::raise, Qt::QueuedConnection);
}

// Queued with the service as context, so it is dropped if the service is destroyed first.
void MprisRootAdaptor::Quit() {
    QMetaObject::invokeMethod(&service_, &MprisService::quit, Qt::QueuedConnection);
}
