#pragma once

#include "common/PlaybackMemory.h"
#include "media/MediaTrack.h"

#include <QString>

struct mpv_handle;
struct mpv_node;
struct MpvLibrary;

// The sound and subtitle tracks of the file an mpv handle has open: listing them, choosing one,
// loading a subtitle file, and the languages a load chooses by. A view over the handle for one
// call, made where it is needed; it owns nothing. GUI thread, as the player.
class MpvTracks {
public:
    MpvTracks(const MpvLibrary& mpv, mpv_handle* handle) : mpv_(mpv), handle_(handle) {}

    // The sound and subtitle tracks of the engine's track-list node, in its order; other kinds
    // (video) and entries that are not maps with a number are left out.
    static MediaTracks fromNode(const mpv_node& list);

    MediaTracks list() const;
    // Each raises MediaError naming the file (fileName) when the engine refuses.
    void selectAudio(int id, const QString& fileName);
    void selectSubtitles(int id, const QString& fileName);
    void addSubtitleFile(const QString& path);
    // Before a load: its tracks are chosen afresh by the preference. mpv keeps the last file's
    // choice (a chosen number, a subtitle file's) for the next one otherwise.
    void choose(const LanguagePreference& preference);

private:
    bool has(MediaTrack::Kind kind, int id) const;
    void select(MediaTrack::Kind kind, int id, const QString& fileName);

    const MpvLibrary& mpv_;
    mpv_handle* handle_;
};
