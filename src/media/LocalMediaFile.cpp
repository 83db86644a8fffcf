/*
 * Checks a local file before it is opened and builds the name the engine gets. Both methods work
 * on the encoded bytes of the name, and problem() runs from the cheapest test to the more telling
 * ones, returning the first obstacle.
 */
#include "media/LocalMediaFile.h"

#include <cerrno>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

QString LocalMediaFile::problem() const {
    const QByteArray name = QFile::encodeName(fileName_);
    const QString quoted = QLatin1Char('"') + fileName_ + QLatin1Char('"');
    struct stat st = {};
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0) {
        // An empty name never reaches stat, so errno would be stale; it counts as a missing file.
        const int error = name.isEmpty() ? ENOENT : errno;
        if (error == ENOENT || error == ENOTDIR)
            return QStringLiteral("The file %1 does not exist").arg(quoted);
        return QStringLiteral("The file %1 cannot be read: %2").arg(quoted, qt_error_string(error));
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is a folder, not a media file").arg(quoted);
    // A pipe or a device could block the engine for good.
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(quoted);
    // stat succeeds on a file the user may not read, so only opening it shows that.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, as building the message could change errno.
        const int error = errno;
        return QStringLiteral("The file %1 cannot be read: %2").arg(quoted, qt_error_string(error));
    }
    ::close(fd);
    if (st.st_size == 0)
        return QStringLiteral("The file %1 is empty").arg(quoted);
    return {};
}

QByteArray LocalMediaFile::engineName() const {
    const QByteArray name = QFile::encodeName(fileName_);
    if (name.startsWith('/'))
        return name;
    // Not QFileInfo::absoluteFilePath: that would clean "av://x" into "av:/x", another file.
    return QFile::encodeName(QDir::currentPath()) + '/' + name;
}
