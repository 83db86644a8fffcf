#pragma once

#include "common/Exception.h"
#include "state/FileSystem.h"

#include <functional>
#include <optional>
#include <QByteArrayView>
#include <QString>

// Replacing a file whole or not at all: the bytes go to a temporary file in the same folder,
// which is flushed and renamed over the file, so a reader sees the old file or the new one and
// never a part; a failure removes the temporary file and leaves the old file as it was.
namespace AtomicFile {

// Takes the bytes as they are made; a write that failed turns the rest into nothing.
using ByteSink = std::function<void(QByteArrayView)>;

struct Target {
    QString path;
    // Beside it, opened with O_TRUNC (the caller holds a lock that keeps others off); empty for
    // a new name of its own, created exclusively.
    QString temporaryPath;
    // Set whatever the umask; none for what a new file gets (0666 less the umask).
    std::optional<mode_t> mode;
};

// Replaces target.path with what write() gives the sink. Returns 0, or the errno of the first
// failure.
int replace(FileSystem& fileSystem, const Target& target,
            const std::function<void(const ByteSink&)>& write);

// The real file system, shared.
FileSystem& defaultFileSystem();

// Saves a file the user named (a list saved as a playlist) as replace() does, keeping the mode
// of a file it replaces; a symbolic link keeps pointing at the file, which is replaced. Raises
// FileSaveError naming the file and the system's reason.
void save(const QString& path, QByteArrayView bytes, FileSystem& fileSystem = defaultFileSystem());

} // namespace AtomicFile

// A file the user named could not be saved; the old one, if any, is as it was.
TARNWICK_DECLARE_EXCEPTION(FileSaveError);
