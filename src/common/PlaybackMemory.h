#pragma once

#include <optional>
#include <QHash>
#include <QList>
#include <QString>
#include <utility>

// A choice of sound or subtitles made for one file.
struct TrackChoice {
    enum class Kind : quint8 {
        Track, // one of the file's tracks, by the engine's number for it
        Off,   // no subtitles
        File,  // a subtitle file of its own, by its path
    };
    Kind kind = Kind::Track;
    int id = 0;
    QString file;

    static TrackChoice track(int id) { return {Kind::Track, id, {}}; }
    static TrackChoice off() { return {Kind::Off, 0, {}}; }
    static TrackChoice subtitleFile(const QString& path) { return {Kind::File, 0, path}; }
    bool operator==(const TrackChoice&) const = default;
};

// The languages of the last choices, preferred for files without a choice of their own: codes
// as the files tag their tracks ("eng", "ru"), empty for no preference.
struct LanguagePreference {
    QString audio;
    QString subtitles;
    // "No subtitles" was chosen last.
    bool subtitlesOff = false;

    bool operator==(const LanguagePreference&) const = default;
};

// What is remembered of one file.
struct FileMemory {
    // Where it was left; 0 for its start.
    int positionMs = 0;
    std::optional<TrackChoice> audio;
    std::optional<TrackChoice> subtitles;

    // Nothing worth keeping.
    bool isEmpty() const { return positionMs <= 0 && !audio && !subtitles; }
    bool operator==(const FileMemory&) const = default;
};

// What the player remembers between films and between runs: for each of the files played last,
// where it was left and its choice of sound and subtitles; the preferred languages; the volume.
// Only the kMaxFiles files changed last are kept: a file beyond them, the oldest first, is
// forgotten.
//
// A value type: copies share their data until one changes (Qt's implicit sharing), so a copy
// for a writer costs nothing on the thread that keeps changing the original.
class PlaybackMemory {
public:
    static constexpr int kMaxFiles = 1000;

    // What is kept of the file; nothing when nothing is.
    std::optional<FileMemory> file(const QString& path) const;
    // Keeps the file's memory as the newest; an empty one forgets the file. Keeping what is kept
    // already changes nothing.
    void keep(const QString& path, const FileMemory& memory);
    void forget(const QString& path);
    // Makes a kept file the newest, as a file opened again.
    void touch(const QString& path);
    // The files kept, the oldest first.
    QList<std::pair<QString, FileMemory>> files() const;
    int fileCount() const { return int(files_.size()); }

    const LanguagePreference& preference() const { return preference_; }
    void setPreference(const LanguagePreference& preference);
    // 0 (silent) to 1 (the file's own level).
    double volume() const { return volume_; }
    void setVolume(double volume);
    bool isMuted() const { return muted_; }
    void setMuted(bool muted);

    // Changes with every change; equal revisions of one object mean equal contents.
    quint64 revision() const { return revision_; }

    // Equal contents, the files' order included.
    bool operator==(const PlaybackMemory& other) const;

private:
    struct Kept {
        FileMemory memory;
        // Larger is newer.
        quint64 order = 0;
    };
    void changed() { ++revision_; }

    QHash<QString, Kept> files_;
    quint64 nextOrder_ = 0;
    LanguagePreference preference_;
    double volume_ = 1.0;
    bool muted_ = false;
    quint64 revision_ = 0;
};
