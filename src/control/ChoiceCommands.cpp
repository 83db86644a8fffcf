/*
 * Applies the user's track and subtitle choices to the player and records them in the playback
 * memory, then brings them back when a file is opened again. The select and add methods act on the
 * player first and pass the result to keepChoice(), which updates both the file's own memory and
 * the preferred languages. notePosition() stores where the file stands, and recall() reads it all
 * back for the file the player has open, so the player must already hold that file.
 */
#include "control/ChoiceCommands.h"

#include "common/Exception.h"
#include "common/PlaybackMemory.h"
#include "control/ControlView.h"
#include "control/PlaybackOptions.h"
#include "control/PlaybackState.h"
#include "control/SliderRange.h"
#include "media/MediaPlayer.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <QSignalBlocker>

namespace {

bool isOpen(const MediaPlayer& player) {
    return player.state() != PlayerState::NotReady;
}

std::optional<MediaTrack> findTrack(const MediaTracks& tracks,
                                    const std::function<bool(const MediaTrack&)>& test) {
    const auto it = std::find_if(tracks.cbegin(), tracks.cend(), test);
    return it == tracks.cend() ? std::nullopt : std::optional<MediaTrack>(*it);
}

// The kind is compared too, so an audio track and a subtitle track with the same number are not
// confused.
std::optional<MediaTrack> findTrack(const MediaTracks& tracks, MediaTrack::Kind kind, int id) {
    return findTrack(tracks, [&](const MediaTrack& t) { return t.kind == kind && t.id == id; });
}

std::optional<MediaTrack> findSubtitleFile(const MediaTracks& tracks, const QString& path) {
    return findTrack(tracks, [&](const MediaTrack& t) {
        return t.kind == MediaTrack::Kind::Subtitles && t.externalFile == path;
    });
}

// Runs a step of the recall; a choice the file no longer allows (a track gone, a subtitle file
// deleted) is passed over.
template <class Step> void tryRecall(Step step) {
    // Only MediaError is swallowed; other exceptions still reach the caller. Each step runs in a
    // call of its own, so one that fails does not stop the next.
    try {
        step();
    } catch (const MediaError&) {
    }
}

} // namespace

const QStringList& ChoiceCommands::subtitlePatterns() {
    static const QStringList patterns{QStringLiteral("*.srt"), QStringLiteral("*.ass"),
                                      QStringLiteral("*.ssa"), QStringLiteral("*.sub"),
                                      QStringLiteral("*.vtt")};
    return patterns;
}

bool ChoiceCommands::isSubtitleFile(const QString& path) {
    const QStringList& patterns = subtitlePatterns();
    return std::any_of(patterns.cbegin(), patterns.cend(), [&](const QString& pattern) {
        // Dropping the leading "*" leaves the suffix: "*.srt" becomes ".srt", which matches
        // "Film.SRT" as well.
        return path.endsWith(QStringView(pattern).sliced(1), Qt::CaseInsensitive);
    });
}

void ChoiceCommands::selectAudioTrack(int id) {
    // The player goes first: if it throws, the refused choice is not remembered.
    s_.player.selectAudioTrack(id);
    keepChoice(true, id);
}

void ChoiceCommands::selectSubtitleTrack(int id) {
    s_.player.selectSubtitleTrack(id);
    keepChoice(false, id);
}

void ChoiceCommands::addSubtitleFiles(const QStringList& paths) {
    if (!isOpen(s_.player))
        throw MediaError(QStringLiteral("No file is open to show the subtitles \"%1\" with")
                             .arg(paths.join(QStringLiteral("\", \""))));
    // The number of the last subtitle track shown; it stays -1 until a file has been selected or
    // added.
    int shown = -1;
    const auto keepShown = [&] {
        if (shown > 0)
            keepChoice(false, shown);
    };
    try {
        for (const QString& path : paths) {
            // A file already among the tracks is selected instead of being added a second time.
            if (const auto loaded = findSubtitleFile(s_.player.tracks(), path)) {
                s_.player.selectSubtitleTrack(loaded->id);
                shown = loaded->id;
                continue;
            }
            s_.player.addSubtitleFile(path);
            if (const auto added = findSubtitleFile(s_.player.tracks(), path))
                shown = added->id;
        }
    } catch (const MediaError&) {
        // Files before the failing one may have been loaded, so the last one shown is remembered
        // before the error goes on. With three paths and a failure at the third, the second is
        // kept.
        keepShown();
        throw;
    }
    keepShown();
}

// Records a choice the player has already accepted. It starts from what is stored, so a new audio
// choice leaves the file's subtitles and position alone, and the reverse.
void ChoiceCommands::keepChoice(bool audio, int id) {
    const QString file = s_.player.fileName();
    const std::optional<MediaTrack> track = findTrack(
        s_.player.tracks(), audio ? MediaTrack::Kind::Audio : MediaTrack::Kind::Subtitles, id);
    FileMemory memory = s_.memory.file(file).value_or(FileMemory{});
    LanguagePreference preference = s_.memory.preference();
    // A track that is not found, or has no language tag, clears the preferred language for that
    // kind.
    const QString language = track ? track->language : QString();
    if (audio) {
        memory.audio = TrackChoice::track(id);
        preference.audio = language;
    } else {
        // Id 0 stands for no subtitles. An external file is remembered by path, because its track
        // number belongs to this opening and recall() may have to load the file again.
        if (id == 0)
            memory.subtitles = TrackChoice::off();
        else if (track && !track->externalFile.isEmpty())
            memory.subtitles = TrackChoice::subtitleFile(track->externalFile);
        else
            memory.subtitles = TrackChoice::track(id);
        preference.subtitlesOff = id == 0;
        preference.subtitles = language;
    }
    s_.memory.keep(file, memory);
    s_.memory.setPreference(preference);
}

void ChoiceCommands::forgetPosition() {
    const QString file = s_.player.fileName();
    // Track choices survive; if there are none, the memory is now empty and keep() drops the file.
    if (std::optional<FileMemory> memory = s_.memory.file(file)) {
        memory->positionMs = 0;
        s_.memory.keep(file, *memory);
    }
}

void ChoiceCommands::notePosition() {
    if (!s_.options.resume() || !isOpen(s_.player))
        return;
    const QString file = s_.player.fileName();
    const int length = s_.player.length();
    const int position = s_.player.position();
    FileMemory memory = s_.memory.file(file).value_or(FileMemory{});
    // A file that is too short, or has reached its end, is stored as 0 and starts from the
    // beginning next time. At length 5400000, position 5400000 gives 0, while 5399999 is kept if
    // the length meets the minimum.
    memory.positionMs = length >= kMinResumeLengthMs && position < length ? position : 0;
    s_.memory.keep(file, memory);
}

// Calls the player directly rather than through the select methods, so bringing back an old choice
// does not alter the preferred languages. The memory is a local copy, unaffected by touch().
void ChoiceCommands::recall() {
    const QString file = s_.player.fileName();
    const std::optional<FileMemory> memory = s_.memory.file(file);
    if (!memory)
        return;
    s_.memory.touch(file);
    if (memory->audio && memory->audio->kind == TrackChoice::Kind::Track)
        tryRecall([&] { s_.player.selectAudioTrack(memory->audio->id); });
    if (const std::optional<TrackChoice>& subtitles = memory->subtitles) {
        tryRecall([&] {
            switch (subtitles->kind) {
            case TrackChoice::Kind::Off:
                s_.player.selectSubtitleTrack(0);
                break;
            case TrackChoice::Kind::Track:
                s_.player.selectSubtitleTrack(subtitles->id);
                break;
            case TrackChoice::Kind::File:
                // A subtitle file named as the film beside it is loaded by the open already.
                if (const auto loaded = findSubtitleFile(s_.player.tracks(), subtitles->file))
                    s_.player.selectSubtitleTrack(loaded->id);
                else
                    s_.player.addSubtitleFile(subtitles->file);
                break;
            }
        });
    }
    // Tracks are restored even when resuming is switched off; only the position depends on the
    // option.
    if (!s_.options.resume() || memory->positionMs <= 0)
        return;
    const int length = s_.player.length();
    // The length is checked again, since the file at this path may now be shorter than when the
    // position was stored.
    if (length < kMinResumeLengthMs || memory->positionMs >= length)
        return;
    // If the seek throws, the slider is not moved either, so it does not show a place the player
    // never reached.
    tryRecall([&] {
        s_.player.setPosition(memory->positionMs);
        {
            // The file is there already: the value must not seek again.
            const QSignalBlocker quiet(&s_.slider);
            s_.slider.setValue(memory->positionMs);
        }
        // Signals were blocked while the value was set, so the view is told to repaint explicitly.
        s_.view.repaintSlider();
    });
}
