#pragma once

// A file of the program's own, replaced whole. Internal to src/state.

#include "state/AtomicFile.h"
#include "state/FileSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QString>

// A file the program keeps in a folder of its own, read whole and replaced whole: each write
// goes to "<name>.tmp", is flushed and renamed over the file (and the rename flushed), so a
// reader only ever sees a whole file, and a crash or a full disk leaves the old one. The folders
// down to it are made 0700 and the file 0600, whatever the umask. Failures throw SettingsError
// "<what> \"<path>\": <the system's reason>", the file named by its noun ("settings file").
// Holds no state but its names: one object serves any number of threads.
class StoredFile {
public:
    StoredFile(QString path, QString noun, std::shared_ptr<FileSystem> fileSystem);

    const QString& path() const { return path_; }
    FileSystem& fileSystem() const { return *fileSystem_; }

    // The file's bytes; nothing when there is no file (or no folder). With a limit, no more
    // than one byte beyond it is read.
    std::optional<QByteArray> read(qsizetype limit = -1) const;
    // Makes the folders down to the file's that are missing.
    void createFolder() const;
    // Replaces the file with the bytes write hands to its sink, in pieces. The folder must be
    // there (createFolder()).
    using Sink = AtomicFile::ByteSink;
    void replace(const std::function<void(const Sink& sink)>& write) const;
    // Renames the file to "<name>.damaged-<date>-<time>" beside it (with a number added when
    // that is taken) and returns the new name.
    QString moveAside() const;

    // Throws SettingsError "<what> \"<path>\": <reason of the error number>".
    [[noreturn]] static void fail(const QString& what, const QString& path, int error);

private:
    QString path_;
    QString folder_;
    QString noun_;
    std::shared_ptr<FileSystem> fileSystem_;
};
