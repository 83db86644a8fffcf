#pragma once

#include "desktop/InstanceFolder.h"
#include "desktop/LaunchRequest.h"
#include "desktop/UniqueDescriptor.h"

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>

// One window per user and display. Before the application object is made, a launch either
// hands its request to the window already running and is done, or starts listening in its
// place (InstanceServer then answers). Plain system calls only: a later launch has to be done in
// a fraction of a second.
class SingleInstance {
public:
    enum class Outcome {
        // The running window took the request.
        HandedOver,
        // No window was running: this launch listens now, on listener.
        Listening,
        // The socket cannot be used at all (problem says why): this launch runs on its own.
        Alone,
        // A window runs but did not take the request, or the request cannot be sent.
        Failed,
    };
    struct Claim {
        Outcome outcome = Outcome::Failed;
        UniqueDescriptor listener;
        QString problem;
    };

    static Claim claim(const InstanceAddress& address, const LaunchRequest& request,
                       QDeadlineTimer deadline);

    // What became of a message sent on a connected socket.
    enum class Delivery { Accepted, Closed, TimedOut };
    static Delivery deliver(int socket, QByteArrayView message, QDeadlineTimer deadline);

    // A listening socket at the path; a socket left there by a program that has ended is
    // replaced. Call with the lock held. Invalid on failure, with the reason in problem.
    static UniqueDescriptor listenAt(const QString& path, QString* problem);
};
