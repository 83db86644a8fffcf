#pragma once

#include <QList>
#include <QString>

// A sound or subtitle track of the open file, as the engine lists it.
struct MediaTrack {
    enum class Kind { Audio, Subtitles };
    Kind kind = Kind::Audio;
    // The engine's number for it, from 1 within its kind; stable for a file.
    int id = 0;
    // As the file tags it: a language code ("eng", "ru"), a title; either may be empty.
    QString language;
    QString title;
    // A file of its own (subtitles loaded beside the film), by its path; else empty.
    QString externalFile;
    bool selected = false;

    bool operator==(const MediaTrack&) const = default;
};

using MediaTracks = QList<MediaTrack>;
