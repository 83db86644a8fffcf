#pragma once

// The settings file on disk. Internal to src/state.

#include "state/FileSystem.h"
#include "state/RegistryKey.h"
#include "state/RegistryReader.h"
#include "state/StoredFile.h"

#include <functional>
#include <memory>
#include <QString>

// The tree one read or change of the file gave, and what became of a file that was not a
// registry export.
struct RegistryFileContents {
    RegistryKey root;
    QString movedAsideTo; // where a file that was not a registry export went; else empty
    QString problem;      // the user's message about that file; else empty
};

// The file that holds the keys. Reading never changes it, except that a file that is not a
// registry export at all is renamed to "<name>.damaged-<date>-<time>" beside it and taken as
// empty. Every change is one transaction under an exclusive flock on "<name>.lock", opened
// afresh for each, so transactions take turns between threads of one process as between
// processes: the file is read, changed, written to "<name>.tmp", flushed and renamed over the
// file, so a reader only ever sees a whole file. Failures throw SettingsError naming the file and
// the system's reason. One object serves one thread at a time; any number of objects, on any
// threads, may share a file.
class RegistryFile {
public:
    explicit RegistryFile(QString path,
                          std::shared_ptr<FileSystem> fileSystem = std::make_shared<FileSystem>());

    const QString& path() const { return file_.path(); }

    // The file as it is now; a missing file or folder gives an empty tree. The values of the key
    // at tap.path go to tap.sink instead (see RegistryReader::read).
    RegistryFileContents load(const RegistryTap& tap = {});
    // One transaction: takes the lock, reads the file afresh, lets change() edit the tree, and
    // replaces the file with the result. On failure the old file stays as it was, but for a file
    // that was not a registry export, which is moved aside first and named in the error. The
    // keys in replaced (paths from the hive down), whose contents change() replaces whole, are
    // not made from the file (see RegistryReader::read).
    RegistryFileContents update(const std::function<void(RegistryKey& root)>& change,
                                const QList<QStringList>& replaced = {});

private:
    RegistryFileContents parseLocked(const std::optional<QByteArray>& bytes,
                                     const QList<QStringList>& replaced = {},
                                     const RegistryTap& tap = {}) const;

    StoredFile file_;
};
