#include "state/RegistryFile.h"

#include "common/Exception.h"
#include "state/AtomicFile.h"
#include "state/RegistryReader.h"
#include "state/RegistryWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <sys/file.h>

namespace {

QString reason(int error) {
    // strerror may share its buffer between threads; the GNU strerror_r does not.
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

[[noreturn]] void fail(const QString& what, const QString& path, int error) {
    throw SettingsError(QStringLiteral("%1 \"%2\": %3").arg(what, path, reason(error)));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Holds the lock file's exclusive lock for one transaction. The lock belongs to the open file
// description, which is this object's own, so it also keeps out another transaction of this
// process.
class TransactionLock {
public:
    TransactionLock(FileSystem& fileSystem, const QString& path)
        : fd_(fileSystem, retryOnSignal([&] {
                  return fileSystem.openFile(native(path).constData(),
                                             O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
              })) {
        if (!fd_.isValid())
            fail(QStringLiteral("Cannot open the lock file"), path, errno);
        if (retryOnSignal([&] { return fileSystem.lockFile(fd_.get(), LOCK_EX); }) < 0)
            fail(QStringLiteral("Cannot lock the settings file"), path, errno);
    }

private:
    FileDescriptor fd_; // closing it releases the lock
};

QString damageMessage(const QString& path, const QString& damage, const QString& movedTo) {
    return QStringLiteral("The settings file \"%1\" could not be used (%2). It was moved to "
                          "\"%3\", and the settings start from their defaults")
        .arg(path, damage, movedTo);
}

} // namespace

RegistryFile::RegistryFile(QString path, std::shared_ptr<FileSystem> fileSystem)
    : path_(std::move(path)), folder_(QFileInfo(path_).absolutePath()),
      fileSystem_(std::move(fileSystem)) {}

std::optional<QByteArray> RegistryFile::readFile() const {
    FileSystem& fs = *fileSystem_;
    const FileDescriptor fd(fs, retryOnSignal([&] {
                                return fs.openFile(native(path_).constData(),
                                                   O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
                            }));
    if (!fd.isValid()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        fail(QStringLiteral("Cannot read the settings file"), path_, errno);
    }
    struct stat info = {};
    if (fs.statFile(fd.get(), &info) != 0)
        fail(QStringLiteral("Cannot read the settings file"), path_, errno);
    // One byte more than the size, so the end is seen without growing; a file that grows
    // meanwhile is read on all the same.
    QByteArray bytes(std::max<qsizetype>(4096, qsizetype(info.st_size) + 1), Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(2 * used);
        const ssize_t got = retryOnSignal([&] {
            return fs.readFile(fd.get(), bytes.data() + used, size_t(bytes.size() - used));
        });
        if (got < 0)
            fail(QStringLiteral("Cannot read the settings file"), path_, errno);
        if (got == 0)
            break;
        used += got;
    }
    bytes.truncate(used);
    return bytes;
}

RegistryFileContents RegistryFile::load(const RegistryTap& tap) {
    const std::optional<QByteArray> bytes = readFile();
    if (!bytes)
        return {};
    // Bytes that are not an export are refused before a line is read: the tap took nothing.
    RegistryParse parse = RegistryReader::read(*bytes, {}, tap);
    if (parse.isExport())
        return {std::move(parse.root), {}, {}};
    // Another copy may be replacing the file this moment: look again under the lock.
    TransactionLock lock(*fileSystem_, path_ + QStringLiteral(".lock"));
    return parseLocked(readFile(), {}, tap);
}

RegistryFileContents RegistryFile::parseLocked(const std::optional<QByteArray>& bytes,
                                               const QList<QStringList>& replaced,
                                               const RegistryTap& tap) const {
    if (!bytes)
        return {};
    RegistryParse parse = RegistryReader::read(*bytes, replaced, tap);
    if (parse.isExport())
        return {std::move(parse.root), {}, {}};
    const QString aside = moveAside();
    return {RegistryKey(), aside, damageMessage(path_, parse.error, aside)};
}

RegistryFileContents RegistryFile::update(const std::function<void(RegistryKey& root)>& change,
                                          const QList<QStringList>& replaced) {
    createFolder();
    TransactionLock lock(*fileSystem_, path_ + QStringLiteral(".lock"));
    RegistryFileContents contents = parseLocked(readFile(), replaced);
    change(contents.root);
    try {
        writeFile(contents.root);
    } catch (const SettingsError& error) {
        if (contents.movedAsideTo.isEmpty())
            throw;
        throw SettingsError(error.message() + QStringLiteral(". ") + contents.problem);
    }
    return contents;
}

// Creates the missing folders down to the file's, each 0700 whatever the umask.
void RegistryFile::createFolder() const {
    FileSystem& fs = *fileSystem_;
    QStringList missing;
    QString folder = folder_;
    struct stat info = {};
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
        if (fs.makeDirectory(name.constData(), 0700) != 0 && errno != EEXIST)
            fail(QStringLiteral("Cannot create the folder"), path, errno);
        const FileDescriptor fd(
            fs, fs.openFile(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        if (!fd.isValid() || fs.changeMode(fd.get(), 0700) != 0)
            fail(QStringLiteral("Cannot create the folder"), path, errno);
    }
}

void RegistryFile::writeFile(const RegistryKey& root) const {
    // The lock keeps other writers off the one temporary name, which a crash may have left.
    const int error = AtomicFile::replace(
        *fileSystem_, {path_, path_ + QStringLiteral(".tmp"), 0600},
        [&](const AtomicFile::ByteSink& sink) { RegistryWriter::write(root, sink); });
    if (error != 0)
        fail(QStringLiteral("Cannot save the settings file"), path_, error);
}

QString RegistryFile::moveAside() const {
    FileSystem& fs = *fileSystem_;
    const QString stem = path_ + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    struct stat info = {};
    for (int n = 2; fs.statPath(native(aside).constData(), &info) == 0; ++n)
        aside = stem + u'-' + QString::number(n);
    if (fs.renameFile(native(path_).constData(), native(aside).constData()) != 0)
        fail(QStringLiteral("Cannot move the damaged settings file"), path_, errno);
    return aside;
}
