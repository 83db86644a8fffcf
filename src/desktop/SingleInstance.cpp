#include "desktop/SingleInstance.h"

#include "desktop/InstanceLock.h"
#include "desktop/PeerCredentials.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <QFile>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long to wait before asking again a window that is busy or on its way out.
constexpr int kRetryMs = 20;

UniqueDescriptor localSocket() {
    return UniqueDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // InstanceFolder has made sure it fits.
    std::memcpy(address.sun_path, name.constData(),
                std::min(size_t(name.size()), sizeof address.sun_path - 1));
    return address;
}

// 0 when connected, else the error.
int connectTo(int socket, const QString& path) {
    const sockaddr_un address = addressOf(path);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    return errno;
}

// Waits until the socket is ready for the events (or has failed); false on time-out.
bool waitFor(int socket, short events, QDeadlineTimer deadline) {
    for (;;) {
        pollfd p{socket, events, 0};
        const qint64 left = deadline.remainingTime();
        const int n = ::poll(&p, 1, left < 0 ? -1 : int(std::min<qint64>(left, 1 << 30)));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

QString systemProblem(const QString& what, int error) {
    return QStringLiteral("%1: %2").arg(what, qt_error_string(error));
}

} // namespace

SingleInstance::Delivery SingleInstance::deliver(int socket, QByteArrayView message,
                                                 QDeadlineTimer deadline) {
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n =
            ::send(socket, message.data() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(socket, POLLOUT, deadline))
                return Delivery::TimedOut;
        } else if (n == 0 || errno != EINTR) {
            return Delivery::Closed;
        }
    }
    for (;;) {
        char answer = 0;
        const ssize_t n = ::recv(socket, &answer, 1, 0);
        if (n == 1)
            return answer == LaunchMessage::kAccepted ? Delivery::Accepted : Delivery::Closed;
        if (n < 0 && errno == EAGAIN) {
            if (!waitFor(socket, POLLIN, deadline))
                return Delivery::TimedOut;
        } else if (n == 0 || errno != EINTR) {
            return Delivery::Closed;
        }
    }
}

UniqueDescriptor SingleInstance::listenAt(const QString& path, QString* problem) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(name.constData(), &st) == 0) {
        // Only a socket is ever replaced; anything else there is not ours to remove.
        if (!S_ISSOCK(st.st_mode)) {
            *problem = QStringLiteral("%1 is in the way: not a socket").arg(path);
            return {};
        }
        if (::unlink(name.constData()) != 0 && errno != ENOENT) {
            *problem = systemProblem(path, errno);
            return {};
        }
    }
    UniqueDescriptor socket = localSocket();
    const sockaddr_un address = addressOf(path);
    if (!socket ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *problem = systemProblem(path, errno);
        return {};
    }
    // The folder already keeps others out; the socket itself is the user's alone too.
    ::chmod(name.constData(), 0600);
    if (::listen(socket.get(), SOMAXCONN) != 0) {
        *problem = systemProblem(path, errno);
        ::unlink(name.constData());
        return {};
    }
    return socket;
}

SingleInstance::Claim SingleInstance::claim(const InstanceAddress& address,
                                            const LaunchRequest& request, QDeadlineTimer deadline) {
    QByteArray message;
    // A window of an earlier version closes on a message with a token unread; the request
    // goes again without it, as that window reads it.
    bool withToken = !request.activationToken.isEmpty();
    for (;;) {
        UniqueDescriptor socket = localSocket();
        if (!socket)
            return {Outcome::Alone, {}, systemProblem(QStringLiteral("socket"), errno)};
        int error = 0;
        {
            // Checking for a window and listening in its place are one step for every launch.
            InstanceLock lock(address.lockPath, deadline);
            if (!lock.isLocked())
                return {Outcome::Failed, {}, lock.problem()};
            error = connectTo(socket.get(), address.socketPath);
            // Refused: a socket without a program (one that was killed); missing: none yet.
            if (error == ECONNREFUSED || error == ENOENT) {
                Claim claim{Outcome::Listening, {}, {}};
                claim.listener = listenAt(address.socketPath, &claim.problem);
                if (!claim.listener)
                    claim.outcome = Outcome::Alone;
                return claim;
            }
        }
        if (error == 0) {
            // Only a window of the same user gets the request.
            const std::optional<uid_t> owner = peerUser(socket.get());
            if (owner != ::getuid())
                return {Outcome::Failed,
                        {},
                        QStringLiteral("%1 is held by another user").arg(address.socketPath)};
            if (message.isEmpty()) {
                LaunchRequest sent = request;
                if (!withToken)
                    sent.activationToken.clear();
                message = LaunchMessage::encode(sent);
            }
            if (message.isEmpty())
                return {Outcome::Failed, {}, QStringLiteral("too many files to hand over")};
            switch (deliver(socket.get(), message, deadline)) {
            case Delivery::Accepted:
                return {Outcome::HandedOver, {}, {}};
            case Delivery::TimedOut:
                return {Outcome::Failed,
                        {},
                        QStringLiteral("Tarnwick runs on this display but does not answer")};
            case Delivery::Closed:
                // The window is on its way out: once it has gone, this launch takes its place.
                // Or it does not read tokens: it gets the request without one next.
                if (withToken) {
                    withToken = false;
                    message.clear();
                }
                break;
            }
        } else if (error != EAGAIN) {
            // EAGAIN: the window has not yet taken the launches before this one.
            return {Outcome::Failed, {}, systemProblem(address.socketPath, error)};
        }
        if (deadline.hasExpired())
            return {Outcome::Failed,
                    {},
                    QStringLiteral("Tarnwick runs on this display but does not answer")};
        ::poll(nullptr, 0, kRetryMs);
    }
}
