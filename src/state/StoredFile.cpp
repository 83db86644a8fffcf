/*
 * Reads, replaces and sets aside one file, making its system calls through the FileSystem it was
 * given. Failures go through fail(), which turns an error number into a SettingsError; a file that
 * does not exist is no failure to read(), which returns an empty optional. createFolder() has to
 * come before the first replace(), which expects the folder to be there.
 */
#include "state/StoredFile.h"

#include "common/Exception.h"
#include "state/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

QString reason(int error) {
    // strerror may share its buffer between threads; the GNU strerror_r does not.
    char buffer[256];
    // The GNU call may return a constant text and leave the buffer untouched, so its result is
    // used, not the buffer.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

} // namespace

void StoredFile::fail(const QString& what, const QString& path, int error) {
    // The arg() with three texts fills all places in one pass, so a path that itself contains "%3"
    // stays as it is.
    throw SettingsError(QStringLiteral("%1 \"%2\": %3").arg(what, path, reason(error)));
}

StoredFile::StoredFile(QString path, QString noun, std::shared_ptr<FileSystem> fileSystem)
    : path_(std::move(path)), folder_(QFileInfo(path_).absolutePath()), noun_(std::move(noun)),
      fileSystem_(std::move(fileSystem)) {}

std::optional<QByteArray> StoredFile::read(qsizetype limit) const {
    FileSystem& fs = *fileSystem_;
    const FileDescriptor fd(fs, retryOnSignal([&] {
                                // O_NONBLOCK keeps the open from waiting for a writer when the
                                // path names a FIFO.
                                return fs.openFile(native(path_).constData(),
                                                   O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
                            }));
    if (!fd.isValid()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        fail(QStringLiteral("Cannot read the %1").arg(noun_), path_, errno);
    }
    struct stat info = {};
    if (fs.statFile(fd.get(), &info) != 0)
        fail(QStringLiteral("Cannot read the %1").arg(noun_), path_, errno);
    // One byte more than the size, so the end is seen without growing; a file that grows
    // meanwhile is read on all the same.
    qsizetype size = std::max<qsizetype>(4096, qsizetype(info.st_size) + 1);
    // A limit of 100 gives a buffer of at most 101 bytes: a result longer than the limit tells the
    // caller that the file is too big.
    if (limit >= 0)
        size = std::min(size, limit + 1);
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (limit >= 0 && used > limit)
            break;
        // A read into no room would return 0 and pass for the end of the file.
        if (used == bytes.size())
            bytes.resize(2 * used);
        const ssize_t got = retryOnSignal([&] {
            return fs.readFile(fd.get(), bytes.data() + used, size_t(bytes.size() - used));
        });
        if (got < 0)
            fail(QStringLiteral("Cannot read the %1").arg(noun_), path_, errno);
        if (got == 0)
            break;
        used += got;
    }
    bytes.truncate(used);
    return bytes;
}

// Creates the missing folders down to the file's, each 0700 whatever the umask.
void StoredFile::createFolder() const {
    FileSystem& fs = *fileSystem_;
    QStringList missing;
    QString folder = folder_;
    struct stat info = {};
    // Climbs until something exists: for /a/b/c with only /a there, missing ends as /a/b, /a/b/c,
    // parents first, the order in which they can be made.
    while (fs.statPath(native(folder).constData(), &info) != 0) {
        if (errno != ENOENT)
            fail(QStringLiteral("Cannot create the folder"), folder, errno);
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    if (missing.isEmpty() && !S_ISDIR(info.st_mode))
        fail(QStringLiteral("Cannot create the folder"), folder, ENOTDIR);
    for (const QString& path : missing) {
        const QByteArray name = native(path);
        // EEXIST is accepted because another process may have made the folder since the climb;
        // O_DIRECTORY below then refuses anything that is no folder.
        if (fs.makeDirectory(name.constData(), 0700) != 0 && errno != EEXIST)
            fail(QStringLiteral("Cannot create the folder"), path, errno);
        const FileDescriptor fd(
            fs, fs.openFile(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        if (!fd.isValid() || fs.changeMode(fd.get(), 0700) != 0)
            fail(QStringLiteral("Cannot create the folder"), path, errno);
    }
}

void StoredFile::replace(const std::function<void(const Sink& sink)>& write) const {
    // One writer at a time uses the one temporary name (the settings file's lock, the playback
    // memory's one writer thread), so a name a crash left behind is simply reused.
    const AtomicFile::Target target{path_, path_ + QStringLiteral(".tmp"), 0600};
    const int error = AtomicFile::replace(*fileSystem_, target, write);
    if (error != 0)
        fail(QStringLiteral("Cannot save the %1").arg(noun_), path_, error);
}

QString StoredFile::moveAside() const {
    FileSystem& fs = *fileSystem_;
    const QString stem = path_ + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    struct stat info = {};
    // A rename replaces a file already there without notice, so a free name is looked for first:
    // the stem, then the stem with -2, -3 and so on.
    for (int n = 2; fs.statPath(native(aside).constData(), &info) == 0; ++n)
        aside = stem + u'-' + QString::number(n);
    if (fs.renameFile(native(path_).constData(), native(aside).constData()) != 0)
        fail(QStringLiteral("Cannot move the damaged %1").arg(noun_), path_, errno);
    return aside;
}
