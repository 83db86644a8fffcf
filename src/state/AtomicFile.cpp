#include "state/AtomicFile.h"

#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace AtomicFile {

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// How many names of its own a temporary file tries before giving up.
constexpr int kTemporaryNameTries = 100;

// Opens the temporary file: the caller's name, or a hidden name of its own beside the target,
// one that no other file has. Returns the descriptor (-1 with errno on failure) and the name.
std::pair<int, QByteArray> openTemporary(FileSystem& fs, const Target& target) {
    const mode_t mode = target.mode.value_or(0666);
    if (!target.temporaryPath.isEmpty()) {
        QByteArray name = native(target.temporaryPath);
        const int fd = retryOnSignal([&] {
            return fs.openFile(name.constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
        });
        return {fd, name};
    }
    const QFileInfo info(target.path);
    const QString stem = info.path() + QStringLiteral("/.") + info.fileName() +
                         QStringLiteral(".%1-").arg(::getpid());
    for (int n = 0;; ++n) {
        QByteArray name = native(stem + QString::number(n) + QStringLiteral(".tmp"));
        const int fd = retryOnSignal([&] {
            return fs.openFile(name.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        });
        if (fd >= 0 || errno != EEXIST || n + 1 == kTemporaryNameTries)
            return {fd, name};
    }
}

} // namespace

int replace(FileSystem& fs, const Target& target,
            const std::function<void(const ByteSink&)>& write) {
    auto [descriptor, temporary] = openTemporary(fs, target);
    if (descriptor < 0)
        return errno;
    int error = 0;
    {
        FileDescriptor fd(fs, descriptor);
        if (target.mode && fs.changeMode(fd.get(), *target.mode) != 0)
            error = errno;
        write([&](QByteArrayView bytes) {
            for (qsizetype done = 0; error == 0 && done < bytes.size();) {
                const ssize_t n = retryOnSignal([&] {
                    return fs.writeFile(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
                });
                if (n < 0)
                    error = errno;
                else if (n == 0)
                    error = ENOSPC;
                else
                    done += n;
            }
        });
        if (error == 0 && fs.syncFile(fd.get()) != 0)
            error = errno;
        if (fd.close() != 0 && error == 0)
            error = errno;
    }
    if (error == 0 && fs.renameFile(temporary.constData(), native(target.path).constData()) != 0)
        error = errno;
    if (error != 0) {
        fs.removeFile(temporary.constData());
        return error;
    }
    // Makes the rename itself last; the new file is in place already, so a failure here is not
    // worth failing the write for.
    const FileDescriptor folder(fs, fs.openFile(native(QFileInfo(target.path).path()).constData(),
                                                O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (folder.isValid())
        fs.syncFile(folder.get());
    return 0;
}

FileSystem& defaultFileSystem() {
    static FileSystem fileSystem;
    return fileSystem;
}

void save(const QString& path, QByteArrayView bytes, FileSystem& fs) {
    Target target{path, {}, std::nullopt};
    // The file a link names is the one replaced, so the link goes on naming it.
    const QFileInfo info(path);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target.path = info.canonicalFilePath();
    struct stat st = {};
    const bool existed = fs.statPath(native(target.path).constData(), &st) == 0;
    if (existed)
        target.mode = st.st_mode & 07777;
    const int error = replace(fs, target, [&](const ByteSink& sink) { sink(bytes); });
    if (error == 0)
        return;
    char buffer[256];
    QString message =
        QStringLiteral("Cannot save \"%1\": %2")
            .arg(path, QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer)));
    if (existed)
        message += QStringLiteral(". The file there is as it was");
    throw FileSaveError(message);
}

} // namespace AtomicFile
