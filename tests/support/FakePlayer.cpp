/*
 * Simulates a player in memory: files, subtitle files and tracks come from tables the test fills,
 * and the clock moves through advance and finish. The recorded operations note their name before
 * requireOpen can throw, so the log shows attempts and not just successes. They then work through
 * closeFile, startPlaying, continuePlaying and select, which record nothing and so can be shared.
 * An open resets the state, looks the path up and chooses the tracks before the file counts as
 * stopped and ready to play.
 */
#include "support/FakePlayer.h"

#include "common/Exception.h"
#include <algorithm>
#include <cmath>
#include <functional>

void FakePlayer::addFile(const QString& path, int lengthMs) {
    // The braces fill File in order: length, failure message, picture, tracks. An empty failure
    // message is what makes open succeed.
    files_.insert(path, File{lengthMs, {}, true, {}});
}

void FakePlayer::addAudioFile(const QString& path, int lengthMs) {
    files_.insert(path, File{lengthMs, {}, false, {}});
}

void FakePlayer::addBrokenFile(const QString& path, const QString& message) {
    files_.insert(path, File{0, message, true, {}});
}

void FakePlayer::setTracks(const QString& path, const MediaTracks& tracks) {
    // An unknown path gets a default entry here, which would open with length 0, so the file has
    // to be added first to keep its length.
    files_[path].tracks = tracks;
}

void FakePlayer::addSubtitles(const QString& path, const QString& language) {
    subtitleFiles_.insert(path, language);
}

// Takes its own copy, because the selected flags are rewritten from "default in the file" to
// "playing now"; the table keeps the defaults for the next open. With an English default and a
// Russian track, the preference "rus" selects the Russian one, and "fra" falls back to the English
// one.
void FakePlayer::chooseTracks(MediaTracks tracks) {
    const auto choose = [&](MediaTrack::Kind kind, const QString& language, bool off) {
        const auto first = [&](const std::function<bool(const MediaTrack&)>& test) {
            const auto it = std::find_if(tracks.cbegin(), tracks.cend(), [&](const MediaTrack& t) {
                return t.kind == kind && test(t);
            });
            return it == tracks.cend() ? -1 : it->id;
        };
        int chosen = -1;
        if (!off) {
            if (!language.isEmpty())
                chosen = first([&](const MediaTrack& t) { return t.language == language; });
            // Reads the file's default marks, so it must come before the loop below overwrites
            // them.
            if (chosen < 0)
                chosen = first([](const MediaTrack& t) { return t.selected; });
            // Subtitles have no such last resort: without a matching language or a default they
            // stay off.
            if (chosen < 0 && kind == MediaTrack::Kind::Audio)
                chosen = first([](const MediaTrack&) { return true; });
        }
        // Touches one kind only, so the choice of sound leaves the subtitle defaults intact for
        // the next call. A chosen id of -1 matches no track with an ordinary id and clears them
        // all.
        for (MediaTrack& t : tracks)
            if (t.kind == kind)
                t.selected = t.id == chosen;
    };
    choose(MediaTrack::Kind::Audio, preference_.audio, false);
    choose(MediaTrack::Kind::Subtitles, preference_.subtitles, preference_.subtitlesOff);
    tracks_ = tracks;
}

void FakePlayer::select(MediaTrack::Kind kind, int id) {
    requireOpen();
    const bool known = std::any_of(tracks_.cbegin(), tracks_.cend(), [&](const MediaTrack& t) {
        return t.kind == kind && t.id == id;
    });
    // Id 0 turns subtitles off and needs no track of that id; sound cannot be turned off this way.
    // The check precedes the loop, so a refused id leaves the selection as it was.
    if (!known && (id != 0 || kind == MediaTrack::Kind::Audio))
        throw MediaError(QStringLiteral("The file \"%1\" has no such track").arg(fileName()));
    for (MediaTrack& t : tracks_)
        if (t.kind == kind)
            t.selected = t.id == id;
}

void FakePlayer::selectAudioTrack(int id) {
    calls_ << QStringLiteral("selectAudioTrack");
    select(MediaTrack::Kind::Audio, id);
}

void FakePlayer::selectSubtitleTrack(int id) {
    calls_ << QStringLiteral("selectSubtitleTrack");
    // Negative ids count as 0, which is off.
    select(MediaTrack::Kind::Subtitles, std::max(id, 0));
}

void FakePlayer::addSubtitleFile(const QString& path) {
    calls_ << QStringLiteral("addSubtitleFile");
    requireOpen();
    const auto it = subtitleFiles_.constFind(path);
    if (it == subtitleFiles_.cend())
        throw MediaError(QStringLiteral("The file \"%1\" does not exist").arg(path));
    // One past the highest subtitle id, starting at 1: ids 1 and 2 give 3. Sound tracks are
    // numbered apart and do not count.
    int id = 1;
    for (const MediaTrack& t : tracks_)
        if (t.kind == MediaTrack::Kind::Subtitles)
            id = std::max(id, t.id + 1);
    // Added unselected; select then turns it on and the other subtitles off in one pass.
    MediaTrack added{MediaTrack::Kind::Subtitles, id, *it, QString(), path, false};
    tracks_.append(added);
    select(MediaTrack::Kind::Subtitles, id);
}

void FakePlayer::advance(int ms) {
    if (!open_ || mode_ != PlayerState::Playing || ms <= 0)
        return;
    // The 64-bit sum cannot overflow, and the minimum stops the position exactly at the length,
    // which the test for the end relies on.
    position_ = int(std::min<qint64>(qint64(position_) + ms, length_));
    if (position_ == length_)
        mode_ = PlayerState::Stopped;
}

void FakePlayer::finish() {
    // A paused or stopped file stays where it is.
    if (open_ && mode_ == PlayerState::Playing)
        advance(length_ - position_);
}

void FakePlayer::clearCalls() {
    calls_.clear();
    openedNames_.clear();
    positionWrites_.clear();
}

void FakePlayer::requireOpen() const {
    if (!open_)
        throw MediaError(QStringLiteral("No MCI device open"));
}

void FakePlayer::closeFile() {
    open_ = false;
    tracks_.clear();
    mode_ = PlayerState::NotReady;
    position_ = 0;
    length_ = 0;
}

void FakePlayer::startPlaying() {
    if (position_ == length_)
        position_ = 0;
    mode_ = PlayerState::Playing;
    // A file of no length is over as soon as it starts.
    if (length_ <= 0)
        mode_ = PlayerState::Stopped;
}

void FakePlayer::open() {
    // Runs before the call is recorded and the old file closed, so the observer still sees the
    // state from before the open.
    if (openObserver_)
        openObserver_();
    calls_ << QStringLiteral("open");
    openedNames_ << fileName();
    closeFile();
    const auto it = files_.constFind(fileName());
    if (it == files_.cend())
        throw MediaError(QStringLiteral("The file \"%1\" does not exist").arg(fileName()));
    if (!it->failure.isEmpty())
        throw MediaError(it->failure);
    open_ = true;
    length_ = it->lengthMs;
    hasVideo_ = it->hasVideo;
    // Kept apart from preference_, which may be changed later without affecting the tracks of the
    // open file.
    openedPreference_ = preference_;
    chooseTracks(it->tracks);
    mode_ = PlayerState::Stopped;
}

void FakePlayer::close() {
    calls_ << QStringLiteral("close");
    closeFile();
}

void FakePlayer::play() {
    calls_ << QStringLiteral("play");
    requireOpen();
    startPlaying();
}

void FakePlayer::stop() {
    calls_ << QStringLiteral("stop");
    requireOpen();
    mode_ = PlayerState::Stopped;
}

void FakePlayer::togglePause() {
    calls_ << QStringLiteral("togglePause");
    requireOpen();
    if (mode_ == PlayerState::Playing)
        mode_ = PlayerState::Paused;
    else if (mode_ == PlayerState::Paused)
        continuePlaying();
}

void FakePlayer::resume() {
    calls_ << QStringLiteral("resume");
    requireOpen();
    continuePlaying();
}

void FakePlayer::continuePlaying() {
    // At the end there is nothing to continue: play from the start, as the engine does.
    if (mode_ == PlayerState::Paused && position_ < length_)
        mode_ = PlayerState::Playing;
    else
        startPlaying();
}

void FakePlayer::setPosition(int ms) {
    // Both the call and the requested value are noted before the check and the clamp, so
    // positionWrites shows what was asked for, not where the player ended up.
    calls_ << QStringLiteral("setPosition");
    positionWrites_ << ms;
    requireOpen();
    position_ = std::clamp(ms, 0, std::max(length_, 0));
    if (mode_ == PlayerState::Playing)
        mode_ = PlayerState::Stopped;
}

void FakePlayer::setVolume(double volume) {
    // NaN is ignored, since it compares false with both bounds and std::clamp would let it
    // through.
    if (!std::isnan(volume))
        volume_ = std::clamp(volume, 0.0, 1.0);
}

int FakePlayer::length() const {
    // Throws with no file open, whereas position() answers 0.
    requireOpen();
    return length_;
}
