/*
 * Turns the engine's track-list property into MediaTrack values and sets the engine properties
 * that pick tracks and languages. No list is kept between calls: list() reads the property afresh,
 * and select() checks a number against such a reading before setting it. Engine failures in
 * selecting or in adding a subtitle file become MediaError, while a failed read gives an empty
 * list.
 */
#include "media/MpvTracks.h"

#include "common/Exception.h"
#include "media/LocalMediaFile.h"
#include "media/MpvLibrary.h"
#include "media/MpvNames.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mpv/client.h>
#include <QRegularExpression>

namespace {

// The node must already be known to be a map with a list, because u is a union and is read here
// unchecked. The first matching key wins; nullptr means the key is absent.
const mpv_node* member(const mpv_node& map, const char* key) {
    for (int i = 0; i < map.u.list->num; ++i)
        if (std::strcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    return nullptr;
}

// A missing key and a value of another format both give a null QString, so an entry without a
// readable type matches neither kind in fromNode() and is dropped.
QString text(const mpv_node& map, const char* key) {
    const mpv_node* value = member(map, key);
    return value && value->format == MPV_FORMAT_STRING ? QString::fromUtf8(value->u.string)
                                                       : QString();
}

// A language code as the engine takes it in a list: letters, digits and hyphens; anything else
// (a comma would make two) reads as none.
QByteArray languageCode(const QString& code) {
    // "en-US" passes, while "en,de" gives an empty array, whose constData() is still a valid empty
    // string for choose() to hand over.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9-]{1,32}$"));
    return valid.match(code).hasMatch() ? code.toLatin1() : QByteArray();
}

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

MediaTracks MpvTracks::fromNode(const mpv_node& list) {
    MediaTracks tracks;
    if (list.format != MPV_FORMAT_NODE_ARRAY || !list.u.list)
        return tracks;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node& entry = list.u.list->values[i];
        if (entry.format != MPV_FORMAT_NODE_MAP || !entry.u.list)
            continue;
        const QString type = text(entry, mpvname::TrackType);
        MediaTrack track;
        if (type == QLatin1String(mpvname::AudioType))
            track.kind = MediaTrack::Kind::Audio;
        else if (type == QLatin1String(mpvname::SubtitleType))
            track.kind = MediaTrack::Kind::Subtitles;
        else
            continue;
        const mpv_node* id = member(entry, mpvname::TrackId);
        // The range check comes before the narrowing to int. Zero is refused too, since select()
        // takes 0 to mean no track.
        if (!id || id->format != MPV_FORMAT_INT64 || id->u.int64 <= 0 || id->u.int64 > INT_MAX)
            continue;
        track.id = int(id->u.int64);
        track.language = text(entry, mpvname::TrackLanguage);
        track.title = text(entry, mpvname::TrackTitle);
        track.externalFile = text(entry, mpvname::TrackExternalFile);
        const mpv_node* selected = member(entry, mpvname::TrackSelected);
        // The format is tested first because flag shares its storage with the union's other
        // members.
        track.selected = selected && selected->format == MPV_FORMAT_FLAG && selected->u.flag;
        tracks.append(track);
    }
    return tracks;
}

MediaTracks MpvTracks::list() const {
    mpv_node node{};
    if (mpv_.getProperty(handle_, mpvname::TrackList, MPV_FORMAT_NODE, &node) < 0)
        return {};
    MediaTracks tracks = fromNode(node);
    // The node's contents belong to mpv's allocator. They can go now because fromNode() has copied
    // the strings into QStrings.
    mpv_.freeNodeContents(&node);
    return tracks;
}

bool MpvTracks::has(MediaTrack::Kind kind, int id) const {
    const MediaTracks tracks = list();
    // Both fields must match: mpv numbers each kind separately, so sound track 1 and subtitle
    // track 1 can exist together.
    return std::any_of(tracks.cbegin(), tracks.cend(),
                       [&](const MediaTrack& t) { return t.kind == kind && t.id == id; });
}

void MpvTracks::select(MediaTrack::Kind kind, int id, const QString& fileName) {
    const bool audio = kind == MediaTrack::Kind::Audio;
    const QString what = audio ? QStringLiteral("sound track") : QStringLiteral("subtitle track");
    // The engine takes any number, and plays nothing for one the file lacks. Sound is chosen,
    // never switched off: the menu offers no such thing.
    if ((id != 0 || audio) && !has(kind, id))
        throw MediaError(
            QStringLiteral("The file %1 has no %2 %3").arg(quoted(fileName), what).arg(id));
    // Only subtitles get here with 0, which becomes the engine's word for none; 3 becomes "3". The
    // local array keeps the text alive during the call below.
    const QByteArray value = id == 0 ? QByteArray(mpvname::No) : QByteArray::number(id);
    const char* property = audio ? mpvname::AudioTrack : mpvname::SubtitleTrack;
    if (const int rc = mpv_.setPropertyString(handle_, property, value.constData()); rc < 0)
        throw MediaError(QStringLiteral("Cannot choose %1 %2 of %3: %4")
                             .arg(what)
                             .arg(id)
                             .arg(quoted(fileName), QString::fromUtf8(mpv_.errorString(rc))));
}

void MpvTracks::selectAudio(int id, const QString& fileName) {
    select(MediaTrack::Kind::Audio, id, fileName);
}

void MpvTracks::selectSubtitles(int id, const QString& fileName) {
    // Any negative number becomes 0 and switches subtitles off. selectAudio() does not clamp, so
    // there -1 fails the has() check and raises.
    select(MediaTrack::Kind::Subtitles, std::max(id, 0), fileName);
}

void MpvTracks::addSubtitleFile(const QString& path) {
    const LocalMediaFile file(path);
    if (const QString problem = file.problem(); !problem.isEmpty())
        throw MediaError(problem);
    // Held in a local because args stores only its pointer, which must stay valid until the
    // command returns.
    const QByteArray name = file.engineName();
    const char* args[] = {mpvname::SubtitleAdd, name.constData(), mpvname::SubtitleAddSelect,
                          nullptr};
    if (const int rc = mpv_.command(handle_, args); rc < 0)
        throw MediaError(
            QStringLiteral("The file %1 cannot be shown as subtitles: the media engine cannot "
                           "read it (%2)")
                .arg(quoted(path), QString::fromUtf8(mpv_.errorString(rc))));
}

void MpvTracks::choose(const LanguagePreference& preference) {
    namespace n = mpvname;
    // Result codes are ignored throughout, so a refused preference does not stop the load.
    mpv_.setPropertyString(handle_, n::AudioLanguages, languageCode(preference.audio).constData());
    mpv_.setPropertyString(handle_, n::SubtitleLanguages,
                           languageCode(preference.subtitles).constData());
    // Automatic choice replaces a track number set for an earlier file, letting the languages
    // above decide.
    mpv_.setPropertyString(handle_, n::AudioTrack, n::Auto);
    mpv_.setPropertyString(handle_, n::SubtitleTrack, preference.subtitlesOff ? n::No : n::Auto);
}
