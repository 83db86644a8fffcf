#include "desktop/InstanceServer.h"

#include "desktop/InstanceLock.h"
#include "desktop/PeerCredentials.h"

#include <functional>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Launches do not come by the dozen; more at once are refused rather than buffered.
constexpr int kMaxPending = 16;
// How long closing may wait for a launch that holds the lock.
constexpr int kLockWaitMs = 2000;

// One launch's connection until its request is whole: read as it comes, never more than the
// header announces, and dropped when it goes wrong or its time is up.
class LaunchConnection : public QObject {
public:
    using Taken = std::function<void(const LaunchRequest&)>;

    LaunchConnection(QLocalSocket* socket, int timeoutMs, std::function<bool()> answering,
                     Taken taken, QObject* parent)
        : QObject(parent), socket_(socket), answering_(std::move(answering)),
          taken_(std::move(taken)) {
        socket_->setParent(this);
        connect(socket_, &QLocalSocket::readyRead, this, &LaunchConnection::read);
        connect(socket_, &QLocalSocket::disconnected, this, &LaunchConnection::drop);
        connect(socket_, &QLocalSocket::errorOccurred, this, &LaunchConnection::drop);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &LaunchConnection::drop);
        timer_.start(timeoutMs);
        read();
    }

private:
    void read() {
        while (!done_) {
            const qsizetype expected = LaunchMessage::expectedSize(received_);
            if (expected < 0)
                return drop();
            const qsizetype target = expected > 0 ? expected : LaunchMessage::kHeaderSize;
            if (received_.size() == target && expected > 0)
                return take();
            const QByteArray more = socket_->read(target - received_.size());
            if (more.isEmpty())
                return;
            received_ += more;
        }
    }

    void take() {
        const std::optional<LaunchRequest> request = LaunchMessage::decode(received_);
        // Anything after the one message makes the whole of it suspect.
        if (!request || socket_->bytesAvailable() > 0 || !answering_())
            return drop();
        done_ = true;
        socket_->write(&LaunchMessage::kAccepted, 1);
        socket_->flush();
        socket_->disconnectFromServer();
        deleteLater();
        taken_(*request);
    }

    void drop() {
        if (std::exchange(done_, true))
            return;
        socket_->abort();
        deleteLater();
    }

    QLocalSocket* socket_;
    QTimer timer_;
    QByteArray received_;
    std::function<bool()> answering_;
    Taken taken_;
    bool done_ = false;
};

} // namespace

InstanceServer::InstanceServer(UniqueDescriptor listener, InstanceAddress address, QObject* parent)
    : QObject(parent), address_(std::move(address)), user_(::getuid()) {
    qRegisterMetaType<LaunchRequest>();
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
    server_.listen(qintptr(listener.release()));
}

InstanceServer::~InstanceServer() {
    const InstanceLock lock(address_.lockPath, QDeadlineTimer(kLockWaitMs));
    const QByteArray name = QFile::encodeName(address_.socketPath);
    struct stat before = {};
    const bool existed = ::lstat(name.constData(), &before) == 0;
    server_.close();
    // Qt may have removed the socket on closing; if not, it goes now, unless it is no longer
    // this server's (the lock was not had, and another launch listens there now).
    struct stat after = {};
    if (existed && lock.isLocked() && ::lstat(name.constData(), &after) == 0 &&
        after.st_ino == before.st_ino && after.st_dev == before.st_dev)
        ::unlink(name.constData());
}

void InstanceServer::acceptConnections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (peerUser(int(socket->socketDescriptor())) != user_ || pending_ >= kMaxPending ||
            !answering_) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++pending_;
        auto* connection = new LaunchConnection(
            socket, readTimeoutMs_, [this] { return answering_; },
            [this](const LaunchRequest& request) {
                // Queued: the window's work never runs inside the socket's signal.
                QMetaObject::invokeMethod(
                    this, [this, request] { emit requestReceived(request); }, Qt::QueuedConnection);
            },
            this);
        connect(connection, &QObject::destroyed, this, [this] { --pending_; });
    }
}
