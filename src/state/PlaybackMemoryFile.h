#pragma once

#include "common/PlaybackMemory.h"
#include "state/FileSystem.h"
#include "state/StoredFile.h"

#include <future>
#include <memory>
#include <QString>

// The file that keeps the player's memory between runs (PlaybackMemoryFormat.h says what it
// holds): state that changes while a film plays, so a file of its own, apart from the settings.
// Replaced whole at each save, so a reader only ever finds a whole file. Two running copies of
// the program each write what they know: the last save holds.
//
// Threads: holds nothing but its names; any number of objects may read and save on any threads.
class PlaybackMemoryFile {
public:
    // Larger than a thousand files with long paths could make it: not this file.
    static constexpr qsizetype kMaxBytes = 64 * 1024 * 1024;

    // ${XDG_STATE_HOME:-$HOME/.local/state}/tarnwick/playback.state
    static QString defaultPath();

    explicit PlaybackMemoryFile(
        QString path, std::shared_ptr<FileSystem> fileSystem = std::make_shared<FileSystem>());

    const QString& path() const { return file_.path(); }

    struct Loaded {
        PlaybackMemory memory;
        // For the user: a damaged file was moved aside, or the file could not be read. Empty
        // when all went well.
        QString problem;
    };
    // What the file holds; with no file, nothing is remembered. A file that is not this file at
    // all is moved aside beside itself ("<name>.damaged-<date>-<time>") and reads as empty; so
    // does one that cannot be read, left where it is. Never throws.
    Loaded load() const;
    // load() on a thread of its own.
    static std::future<Loaded> loadAhead(const QString& path);

    // Replaces the file with the memory. Throws SettingsError naming the file and the system's
    // reason; the file then stays as it was.
    void save(const PlaybackMemory& memory) const;

private:
    StoredFile file_;
};
