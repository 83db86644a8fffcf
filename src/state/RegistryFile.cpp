#include "state/RegistryFile.h"

#include "common/Exception.h"
#include "state/RegistryReader.h"
#include "state/RegistryWriter.h"
#include "state/StoredFile.h"

#include <cerrno>
#include <fcntl.h>
#include <QFile>
#include <sys/file.h>

namespace {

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
            StoredFile::fail(QStringLiteral("Cannot open the lock file"), path, errno);
        if (retryOnSignal([&] { return fileSystem.lockFile(fd_.get(), LOCK_EX); }) < 0)
            StoredFile::fail(QStringLiteral("Cannot lock the settings file"), path, errno);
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
    : file_(std::move(path), QStringLiteral("settings file"), std::move(fileSystem)) {}

RegistryFileContents RegistryFile::load(const RegistryTap& tap) {
    const std::optional<QByteArray> bytes = file_.read();
    if (!bytes)
        return {};
    // Bytes that are not an export are refused before a line is read: the tap took nothing.
    RegistryParse parse = RegistryReader::read(*bytes, {}, tap);
    if (parse.isExport())
        return {std::move(parse.root), {}, {}};
    // Another copy may be replacing the file this moment: look again under the lock.
    TransactionLock lock(file_.fileSystem(), file_.path() + QStringLiteral(".lock"));
    return parseLocked(file_.read(), {}, tap);
}

RegistryFileContents RegistryFile::parseLocked(const std::optional<QByteArray>& bytes,
                                               const QList<QStringList>& replaced,
                                               const RegistryTap& tap) const {
    if (!bytes)
        return {};
    RegistryParse parse = RegistryReader::read(*bytes, replaced, tap);
    if (parse.isExport())
        return {std::move(parse.root), {}, {}};
    const QString aside = file_.moveAside();
    return {RegistryKey(), aside, damageMessage(file_.path(), parse.error, aside)};
}

RegistryFileContents RegistryFile::update(const std::function<void(RegistryKey& root)>& change,
                                          const QList<QStringList>& replaced) {
    file_.createFolder();
    TransactionLock lock(file_.fileSystem(), file_.path() + QStringLiteral(".lock"));
    RegistryFileContents contents = parseLocked(file_.read(), replaced);
    change(contents.root);
    try {
        file_.replace(
            [&](const StoredFile::Sink& sink) { RegistryWriter::write(contents.root, sink); });
    } catch (const SettingsError& error) {
        if (contents.movedAsideTo.isEmpty())
            throw;
        throw SettingsError(error.message() + QStringLiteral(". ") + contents.problem);
    }
    return contents;
}
