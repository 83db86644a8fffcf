#include "support/FakePlayer.h"

#include "common/Exception.h"
#include <algorithm>
#include <cmath>

void FakePlayer::addFile(const QString& path, int lengthMs) {
    files_.insert(path, File{lengthMs, {}});
}

void FakePlayer::addAudioFile(const QString& path, int lengthMs) {
    files_.insert(path, File{lengthMs, {}, false});
}

void FakePlayer::addBrokenFile(const QString& path, const QString& message) {
    files_.insert(path, File{0, message});
}

void FakePlayer::advance(int ms) {
    if (!open_ || mode_ != PlayerState::Playing || ms <= 0)
        return;
    position_ = int(std::min<qint64>(qint64(position_) + ms, length_));
    if (position_ == length_)
        mode_ = PlayerState::Stopped;
}

void FakePlayer::finish() {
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

void FakePlayer::pause() {
    calls_ << QStringLiteral("pause");
    requireOpen();
    mode_ = PlayerState::Paused;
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
    calls_ << QStringLiteral("setPosition");
    positionWrites_ << ms;
    requireOpen();
    position_ = std::clamp(ms, 0, std::max(length_, 0));
    if (mode_ == PlayerState::Playing)
        mode_ = PlayerState::Stopped;
}

void FakePlayer::setVolume(double volume) {
    if (!std::isnan(volume))
        volume_ = std::clamp(volume, 0.0, 1.0);
}

int FakePlayer::length() const {
    requireOpen();
    return length_;
}
