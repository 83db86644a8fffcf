#include "desktop/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <QFile>
#include <sys/file.h>

InstanceLock::InstanceLock(const QString& path, QDeadlineTimer deadline)
    : file_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                   0600)) {
    if (!file_) {
        problem_ = QStringLiteral("%1: %2").arg(path, qt_error_string(errno));
        return;
    }
    // flock() cannot wait with a time-out: try, and try again shortly while another launch
    // holds it (for well under a millisecond, unless it is stuck).
    for (;;) {
        if (::flock(file_.get(), LOCK_EX | LOCK_NB) == 0) {
            locked_ = true;
            return;
        }
        const int error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) || deadline.hasExpired()) {
            problem_ = QStringLiteral("%1: %2").arg(
                path, error == EWOULDBLOCK ? QStringLiteral("locked by another launch for too long")
                                           : qt_error_string(error));
            return;
        }
        ::poll(nullptr, 0, 2);
    }
}
