#pragma once

#include "state/FileSystem.h"
#include "state/RegistryKey.h"

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QString>

// One state of the file: whether it is there, its bytes, and what the system tells of it. Every
// save replaces the file by a new one, so a file with the same device, inode, size and change
// times to the nanosecond holds the same bytes, as long as those times were already in the past
// when it was read: file systems stamp times from a clock that ticks every few milliseconds, so
// a change made within the same tick would leave them alone.
struct RegistryFileVersion {
    bool exists = false;
    QByteArray bytes;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool timesTell = false; // fine-grained times, already settled when read

    bool sameFileAs(const RegistryFileVersion& other) const;
};

// The tree one read or write of the file gave, and what became of a file that was not a
// registry export.
struct RegistrySnapshot {
    std::unique_ptr<RegistryKey> root = std::make_unique<RegistryKey>();
    RegistryFileVersion version; // the file the tree stands for
    QString movedAsideTo;        // where a damaged file went; empty when none was found
    QString damage;              // why that file was not taken as a registry export
};

// A tree already edited from a known version of the file: when the file is still that version,
// the tree is the transaction's result and need not be built again.
struct RegistryDraft {
    const RegistryFileVersion& basis;
    const RegistryKey& tree;
};

// The file that holds the keys. Reading never changes it, except that a file that is not a
// registry export at all is renamed to "<name>.damaged-<date>-<time>" beside it and taken as
// empty. Every change is one transaction under a lock on "<name>.lock", written to
// "<name>.tmp", flushed and renamed over the file, so a reader only ever sees a whole file.
// Failures throw SettingsError naming the file and the system's reason.
class RegistryFile {
public:
    explicit RegistryFile(QString path,
                          std::shared_ptr<FileSystem> fileSystem = std::make_shared<FileSystem>());

    const QString& path() const { return path_; }
    // What the user is told of a file that was not a registry export and was moved aside.
    static QString damageMessage(const QString& path, const QString& damage,
                                 const QString& movedTo);

    // The file as it is now; a missing file or folder gives an empty tree.
    RegistrySnapshot load();
    // Takes the lock, reads the file afresh, lets change() edit the tree, and replaces the file
    // with the result. On failure the old file stays as it was, but for a file that was not a
    // registry export, which is moved aside first and named in the error. When the file is still
    // the draft's basis, the draft's tree is written instead and the snapshot's root is null.
    // The keys in replaced (paths from the hive down), which change() replaces whole, are not
    // read from the file.
    RegistrySnapshot update(const std::function<void(RegistryKey& root)>& change,
                            std::optional<RegistryDraft> draft = std::nullopt,
                            const std::vector<QStringList>& replaced = {});

private:
    // Reads the file, or only looks at it when it is still the version known.
    RegistryFileVersion readFile(const RegistryFileVersion* known = nullptr) const;
    RegistryFileVersion versionAfterWrite(const QByteArray& bytes) const;
    RegistrySnapshot parseLocked(RegistryFileVersion version,
                                 const std::vector<QStringList>& unread = {});
    void createFolder() const;
    void writeFile(const QByteArray& bytes) const;
    QString moveAside() const;

    QString path_;
    QString folder_;
    std::shared_ptr<FileSystem> fileSystem_;
};
