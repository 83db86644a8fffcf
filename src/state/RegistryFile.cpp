#include "state/RegistryFile.h"

#include "common/Exception.h"
#include "state/HugePages.h"
#include "state/RegistryReader.h"
#include "state/RegistryWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <sys/file.h>

namespace {

QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& what, const QString& path, int error) {
    throw SettingsError(QStringLiteral("%1 \"%2\": %3").arg(what, path, reason(error)));
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

template <class Call> auto retryOnSignal(Call call) {
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

// Holds the lock file's exclusive lock for one transaction.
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

} // namespace

RegistryFile::RegistryFile(QString path, std::shared_ptr<FileSystem> fileSystem)
    : path_(std::move(path)), folder_(QFileInfo(path_).absolutePath()),
      fileSystem_(std::move(fileSystem)) {}

bool RegistryFileVersion::sameFileAs(const RegistryFileVersion& other) const {
    if (!exists || !other.exists)
        return exists == other.exists;
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

namespace {
// Times closer to now than this may still be shared with a change to come.
constexpr time_t settleSeconds = 2;

void describe(RegistryFileVersion& version, const struct stat& info, const timespec& now) {
    version.device = info.st_dev;
    version.inode = info.st_ino;
    version.size = info.st_size;
    version.modified = info.st_mtim;
    version.changed = info.st_ctim;
    const bool fine = info.st_mtim.tv_nsec != 0 || info.st_ctim.tv_nsec != 0;
    const time_t newest = std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec);
    version.timesTell = fine && newest + settleSeconds < now.tv_sec;
}
} // namespace

RegistryFileVersion RegistryFile::readFile(const RegistryFileVersion* known) const {
    FileSystem& fs = *fileSystem_;
    RegistryFileVersion version;
    // Opening, not just a stat, so a network file system checks for news.
    FileDescriptor fd(fs, retryOnSignal([&] {
                          return fs.openFile(native(path_).constData(),
                                             O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
                      }));
    if (!fd.isValid()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return version;
        fail(QStringLiteral("Cannot read the settings file"), path_, errno);
    }
    version.exists = true;
    struct stat info {};
    if (fs.statFile(fd.get(), &info) != 0)
        fail(QStringLiteral("Cannot read the settings file"), path_, errno);
    describe(version, info, fs.currentTime());
    if (known && known->timesTell && version.sameFileAs(*known)) {
        version.bytes = known->bytes;
        return version;
    }
    qsizetype used = 0;
    version.bytes.resize(std::max<qsizetype>(4096, qsizetype(info.st_size) + 1));
    adviseHugePages(version.bytes.data(), size_t(version.bytes.size()));
    for (;;) {
        if (used == version.bytes.size())
            version.bytes.resize(2 * used);
        const ssize_t got = retryOnSignal([&] {
            return fs.readFile(fd.get(), version.bytes.data() + used,
                               size_t(version.bytes.size() - used));
        });
        if (got < 0)
            fail(QStringLiteral("Cannot read the settings file"), path_, errno);
        if (got == 0)
            break;
        used += got;
    }
    version.bytes.truncate(used);
    return version;
}

RegistryFileVersion RegistryFile::versionAfterWrite(const QByteArray& bytes) const {
    RegistryFileVersion version;
    struct stat info {};
    if (fileSystem_->statPath(native(path_).constData(), &info) != 0)
        return version; // unknown: the next save reads the file again
    version.exists = true;
    version.bytes = bytes;
    describe(version, info, fileSystem_->currentTime());
    return version;
}

RegistrySnapshot RegistryFile::load() {
    RegistryFileVersion version = readFile();
    RegistrySnapshot snapshot;
    if (!version.exists)
        return snapshot;
    RegistryParse parse = RegistryReader::read(version.bytes);
    if (parse.isExport()) {
        snapshot.root = std::move(parse.root);
        snapshot.version = std::move(version);
        return snapshot;
    }
    // Another copy may be replacing the file this moment: look again under the lock.
    TransactionLock lock(*fileSystem_, path_ + QStringLiteral(".lock"));
    return parseLocked(readFile());
}

RegistrySnapshot RegistryFile::parseLocked(RegistryFileVersion version,
                                           const std::vector<QStringList>& unread) {
    RegistrySnapshot snapshot;
    if (!version.exists)
        return snapshot;
    RegistryParse parse = RegistryReader::read(version.bytes, unread);
    if (parse.isExport()) {
        snapshot.root = std::move(parse.root);
        snapshot.version = std::move(version);
    } else {
        snapshot.damage = parse.error;
        snapshot.movedAsideTo = moveAside();
    }
    return snapshot;
}

RegistrySnapshot RegistryFile::update(const std::function<void(RegistryKey& root)>& change,
                                      std::optional<RegistryDraft> draft,
                                      const std::vector<QStringList>& replaced) {
    createFolder();
    TransactionLock lock(*fileSystem_, path_ + QStringLiteral(".lock"));
    RegistryFileVersion fresh = readFile(draft ? &draft->basis : nullptr);
    if (draft && fresh.exists == draft->basis.exists &&
        (!fresh.exists || fresh.bytes.constData() == draft->basis.bytes.constData() ||
         fresh.bytes == draft->basis.bytes)) {
        const QByteArray bytes = RegistryWriter::write(draft->tree);
        writeFile(bytes);
        return RegistrySnapshot{nullptr, versionAfterWrite(bytes), {}, {}};
    }
    RegistrySnapshot snapshot = parseLocked(std::move(fresh), replaced);
    change(*snapshot.root);
    const QByteArray bytes = RegistryWriter::write(*snapshot.root);
    try {
        writeFile(bytes);
    } catch (const SettingsError& error) {
        if (snapshot.movedAsideTo.isEmpty())
            throw;
        throw SettingsError(error.message() + QStringLiteral(". ") +
                                 damageMessage(path_, snapshot.damage, snapshot.movedAsideTo));
    }
    snapshot.version = versionAfterWrite(bytes);
    return snapshot;
}

QString RegistryFile::damageMessage(const QString& path, const QString& damage,
                                    const QString& movedTo) {
    return QStringLiteral("The settings file \"%1\" could not be used (%2). It was moved to "
                          "\"%3\", and the settings start from their defaults")
        .arg(path, damage, movedTo);
}

// Creates the missing folders down to the file's, each 0700 whatever the umask.
void RegistryFile::createFolder() const {
    FileSystem& fs = *fileSystem_;
    QStringList missing;
    QString folder = folder_;
    struct stat info {};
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
        FileDescriptor fd(fs, fs.openFile(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
        if (!fd.isValid() || fs.changeMode(fd.get(), 0700) != 0)
            fail(QStringLiteral("Cannot create the folder"), path, errno);
    }
}

void RegistryFile::writeFile(const QByteArray& bytes) const {
    FileSystem& fs = *fileSystem_;
    const QByteArray target = native(path_);
    const QByteArray temp = native(path_ + QStringLiteral(".tmp"));
    int error = 0;
    {
        FileDescriptor fd(fs, retryOnSignal([&] {
                              return fs.openFile(
                                  temp.constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
                          }));
        if (!fd.isValid())
            fail(QStringLiteral("Cannot save the settings file"), path_, errno);
        if (fs.changeMode(fd.get(), 0600) != 0)
            error = errno;
        for (qsizetype done = 0; error == 0 && done < bytes.size();) {
            const ssize_t n = retryOnSignal([&] {
                return fs.writeFile(fd.get(), bytes.constData() + done,
                                    size_t(bytes.size() - done));
            });
            if (n < 0)
                error = errno;
            else if (n == 0)
                error = ENOSPC;
            else
                done += n;
        }
        if (error == 0 && fs.syncFile(fd.get()) != 0)
            error = errno;
        if (fd.close() != 0 && error == 0)
            error = errno;
    }
    if (error == 0 && fs.renameFile(temp.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        fs.removeFile(temp.constData());
        fail(QStringLiteral("Cannot save the settings file"), path_, error);
    }
    // Makes the rename itself last; the new file is in place already, so a failure here is
    // not worth failing the save for.
    FileDescriptor folder(
        fs, fs.openFile(native(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (folder.isValid())
        fs.syncFile(folder.get());
}

QString RegistryFile::moveAside() const {
    FileSystem& fs = *fileSystem_;
    const QString stem = path_ + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    struct stat info {};
    for (int n = 2; fs.statPath(native(aside).constData(), &info) == 0; ++n)
        aside = stem + u'-' + QString::number(n);
    if (fs.renameFile(native(path_).constData(), native(aside).constData()) != 0)
        fail(QStringLiteral("Cannot move the damaged settings file"), path_, errno);
    return aside;
}
