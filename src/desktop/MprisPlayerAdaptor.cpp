/*
 * Carries the player interface between the bus and MprisService, with no playback state of its
 * own. Property reads and writes call the service directly, while commands go through later() and
 * run from the event loop. OpenUri() does its check within the call and queues only the opening.
 */
#include "desktop/MprisPlayerAdaptor.h"

#include "desktop/MprisService.h"

#include <QMetaObject>

// The service is also the parent: Qt D-Bus finds adaptors among the children of the registered
// object, and the parent deletes them.
MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(*service) {
    connect(service, &MprisService::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const {
    return service_.playbackStatus();
}

QString MprisPlayerAdaptor::loopStatus() const {
    return service_.loopStatus();
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status) {
    service_.setLoopStatus(status);
}

void MprisPlayerAdaptor::setRate(double rate) {
    service_.setRate(rate);
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return service_.metadata();
}

double MprisPlayerAdaptor::volume() const {
    return service_.volume();
}

void MprisPlayerAdaptor::setVolume(double volume) {
    service_.setVolume(volume);
}

qlonglong MprisPlayerAdaptor::position() const {
    return service_.position();
}

bool MprisPlayerAdaptor::canGoNext() const {
    return service_.canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const {
    return service_.canGoPrevious();
}

bool MprisPlayerAdaptor::canPlay() const {
    return service_.canPlay();
}

bool MprisPlayerAdaptor::canPause() const {
    return service_.canPause();
}

bool MprisPlayerAdaptor::canSeek() const {
    return service_.canSeek();
}

// The service is the context of the queued call, so a command still waiting when the service is
// destroyed is dropped and the captured pointer is not used.
void MprisPlayerAdaptor::later(std::function<void(MprisService&)> command) {
    QMetaObject::invokeMethod(
        &service_, [s = &service_, command = std::move(command)] { command(*s); },
        Qt::QueuedConnection);
}

void MprisPlayerAdaptor::Next() {
    later(&MprisService::next);
}

void MprisPlayerAdaptor::Previous() {
    later(&MprisService::previous);
}

void MprisPlayerAdaptor::Pause() {
    later(&MprisService::pause);
}

void MprisPlayerAdaptor::PlayPause() {
    later(&MprisService::playPause);
}

void MprisPlayerAdaptor::Stop() {
    later(&MprisService::stop);
}

void MprisPlayerAdaptor::Play() {
    later(&MprisService::play);
}

void MprisPlayerAdaptor::Seek(qlonglong Offset) {
    later([Offset](MprisService& s) { s.seek(Offset); });
}

// Both arguments are captured by value, since the reference to TrackId may be gone when the
// command runs.
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    later([TrackId, Position](MprisService& s) { s.setPosition(TrackId, Position); });
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri) {
    const QString file = MprisService::localFileOf(Uri);
    // Refused here because a queued command would run after the call was answered.
    if (file.isEmpty()) {
        service_.refuseCall(
            QStringLiteral("Only local files that exist can be opened: %1").arg(Uri));
        return;
    }
    later([file](MprisService& s) { s.open(file); });
}
