#pragma once

#include "desktop/UniqueDescriptor.h"

#include <QDeadlineTimer>
#include <QString>

// An exclusive lock on the lock file beside the socket, held while one launch checks for a
// running window and, finding none, starts listening; or while the window stops listening. So
// two launches at the same moment never both listen, and one never removes the other's socket.
class InstanceLock {
public:
    // Waits for the lock until the deadline.
    InstanceLock(const QString& path, QDeadlineTimer deadline);
    // Unlocks.
    ~InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool isLocked() const { return locked_; }
    // Why the lock was not had.
    const QString& problem() const { return problem_; }

private:
    UniqueDescriptor file_;
    bool locked_ = false;
    QString problem_;
};
