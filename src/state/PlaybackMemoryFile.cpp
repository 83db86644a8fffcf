/*
 * Loads and saves the playback memory as one file, joining StoredFile, which handles the bytes on
 * disk, to PlaybackMemoryFormat, which handles their meaning. A load turns a SettingsError or an
 * unusable file into a message beside an empty memory, while a save lets its errors reach the
 * caller.
 */
#include "state/PlaybackMemoryFile.h"

#include "common/Exception.h"
#include "state/PlaybackMemoryFormat.h"

#include <QDir>

namespace {

QString damageMessage(const QString& path, const QString& damage, const QString& movedTo) {
    // One call fills all three places in a single pass, so a "%2" inside a path is not taken for a
    // placeholder.
    return QStringLiteral("The playback state file \"%1\" could not be used (%2). It was moved to "
                          "\"%3\"; where films were left and their choices of sound and "
                          "subtitles start afresh")
        .arg(path, damage, movedTo);
}

} // namespace

QString PlaybackMemoryFile::defaultPath() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG has a relative XDG_STATE_HOME ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/tarnwick/playback.state");
}

PlaybackMemoryFile::PlaybackMemoryFile(QString path, std::shared_ptr<FileSystem> fileSystem)
    : file_(std::move(path), QStringLiteral("playback state file"), std::move(fileSystem)) {}

PlaybackMemoryFile::Loaded PlaybackMemoryFile::load() const {
    Loaded loaded;
    try {
        const std::optional<QByteArray> bytes = file_.read(kMaxBytes);
        if (!bytes)
            return loaded;
        PlaybackMemoryFormat::Parse parse;
        if (bytes->size() > kMaxBytes)
            parse.error = QStringLiteral("it is larger than %1 MiB").arg(kMaxBytes >> 20);
        else
            parse = PlaybackMemoryFormat::read(*bytes);
        // Lines the parser skipped do not count as damage: a recognized file stays in place and
        // what could be read is used.
        if (parse.recognized) {
            loaded.memory = std::move(parse.memory);
            return loaded;
        }
        loaded.problem = damageMessage(file_.path(), parse.error, file_.moveAside());
    } catch (const SettingsError& error) {
        loaded.problem = error.message();
    }
    return loaded;
}

std::future<PlaybackMemoryFile::Loaded> PlaybackMemoryFile::loadAhead(const QString& path) {
    // The path is copied into the task because the caller's string may be gone before the thread
    // reads it. Destroying the returned future waits for the load to end.
    return std::async(std::launch::async, [path] { return PlaybackMemoryFile(path).load(); });
}

void PlaybackMemoryFile::save(const PlaybackMemory& memory) const {
    // The text is complete before the disk is touched, and the folder has to exist before the file
    // can be replaced in it.
    const QByteArray text = PlaybackMemoryFormat::write(memory);
    file_.createFolder();
    file_.replace([&](const StoredFile::Sink& sink) { sink(text); });
}
