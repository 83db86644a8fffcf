#pragma once

#include "desktop/InstanceFolder.h"
#include "desktop/LaunchRequest.h"
#include "desktop/UniqueDescriptor.h"

#include <QLocalServer>
#include <QObject>
#include <sys/types.h>

// The running window's side of the socket: takes the requests of later launches. A connection
// from another user is closed at once; one that does not send a whole, well-formed message in
// time is closed unanswered and changes nothing. Nothing here ever waits: the window stays
// responsive whatever a client does.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    // Takes over the socket SingleInstance::claim() listens on.
    InstanceServer(UniqueDescriptor listener, InstanceAddress address, QObject* parent = nullptr);
    // Stops listening and removes the socket, under the lock, so that a launch at that moment
    // either reached this window before or finds no socket and takes its place.
    ~InstanceServer() override;

    bool isListening() const { return server_.isListening(); }
    // From now on requests are closed unanswered: the window is closing, and the launch that
    // sent them takes its place once this one has gone.
    void stopAnswering() { answering_ = false; }

    // How long a launch may take to send its whole request.
    void setReadTimeout(int ms) { readTimeoutMs_ = ms; }
    // The user whose launches are taken; this process's by default.
    void setUser(uid_t user) { user_ = user; }

signals:
    // A request was taken and answered; queued, after its connection is done with.
    void requestReceived(const LaunchRequest& request);

private:
    void acceptConnections();

    QLocalServer server_;
    InstanceAddress address_;
    uid_t user_;
    int readTimeoutMs_ = 3000;
    bool answering_ = true;
    // The connections still sending.
    int pending_ = 0;
};
