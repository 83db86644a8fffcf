#pragma once

#include "state/FileSystem.h"
#include "state/RegistryKey.h"

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QString>

// The tree one read or write of the file gave, and what became of a file that was not a
// registry export.
struct RegistrySnapshot {
    std::unique_ptr<RegistryKey> root = std::make_unique<RegistryKey>();
    std::optional<QByteArray> bytes; // what the file holds now; nothing when there is no file
    QString movedAsideTo;            // where a damaged file went; empty when none was found
    QString damage;                  // why that file was not taken as a registry export
};

// A tree already edited from a known state of the file: when the file still holds exactly
// those bytes, the tree is the transaction's result and need not be built again.
struct RegistryDraft {
    const std::optional<QByteArray>& basis;
    const RegistryKey& tree;
};

// The file that holds the keys. Reading never changes it, except that a file that is not a
// registry export at all is renamed to "<name>.damaged-<date>-<time>" beside it and taken as
// empty. Every change is one transaction under a lock on "<name>.lock", written to
// "<name>.tmp", flushed and renamed over the file, so a reader only ever sees a whole file.
// Failures throw ERegistryException naming the file and the system's reason.
class RegistryFile {
public:
    explicit RegistryFile(QString path,
                          std::shared_ptr<FileSystem> fileSystem = std::make_shared<FileSystem>());

    const QString& path() const { return path_; }

    // The file as it is now; a missing file or folder gives an empty tree.
    RegistrySnapshot load();
    // Takes the lock, reads the file afresh, lets change() edit the tree, and replaces the file
    // with the result. On failure the old file stays as it was. When the file is still the
    // draft's basis, the draft's tree is written instead and the snapshot's root is null.
    RegistrySnapshot update(const std::function<void(RegistryKey& root)>& change,
                            std::optional<RegistryDraft> draft = std::nullopt);

private:
    struct Read {
        bool exists = false;
        QByteArray bytes;
    };
    Read readFile() const;
    RegistrySnapshot parseLocked(const Read& read);
    void createFolder() const;
    void writeFile(const QByteArray& bytes) const;
    QString moveAside() const;

    QString path_;
    QString folder_;
    std::shared_ptr<FileSystem> fileSystem_;
};
