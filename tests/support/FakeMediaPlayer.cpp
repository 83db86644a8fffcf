/*
 * Plays files that exist only in a table, as a small state machine of mode, position and length in
 * which time moves through advance and finish alone. Operations such as Play and Pause record
 * their name, then throw if no file is open, then change the state. The lower-case close, play and
 * resume change the state without recording, so that one operation can use another and still leave
 * a single record.
 */
#include "support/FakeMediaPlayer.h"

#include "common/Exception.h"
#include <algorithm>

void FakeMediaPlayer::addFile(const QString& path, int lengthMs) {
    files_.insert(path, File{lengthMs, {}});
}

void FakeMediaPlayer::addBrokenFile(const QString& path, const QString& message) {
    files_.insert(path, File{0, message});
}

void FakeMediaPlayer::advance(int ms) {
    if (!open_ || mode_ != MediaMode::Playing || ms <= 0)
        return;
    // Added in 64 bits so that a huge step cannot overflow: 900 of 1000 plus 200 gives 1000, and
    // the file stops there.
    position_ = int(std::min<qint64>(qint64(position_) + ms, length_));
    if (position_ == length_)
        mode_ = MediaMode::Stopped;
}

void FakeMediaPlayer::finish() {
    if (open_ && mode_ == MediaMode::Playing)
        advance(length_ - position_);
}

void FakeMediaPlayer::clearCalls() {
    calls_.clear();
    openedNames_.clear();
    positionWrites_.clear();
}

void FakeMediaPlayer::requireOpen() const {
    if (!open_)
        throw EMCIDeviceError(QStringLiteral("No MCI device open"));
}

void FakeMediaPlayer::close() {
    open_ = false;
    mode_ = MediaMode::NotReady;
    position_ = 0;
    length_ = 0;
}

void FakeMediaPlayer::play() {
    // A file left at its end starts over; anywhere else Play goes on from the position.
    if (position_ == length_)
        position_ = 0;
    mode_ = MediaMode::Playing;
    // A file of no length is over as soon as it starts.
    if (length_ <= 0)
        mode_ = MediaMode::Stopped;
}

void FakeMediaPlayer::Open() {
    if (openObserver_)
        openObserver_();
    calls_ << QStringLiteral("Open");
    openedNames_ << FileName();
    // Closed before the lookup, so a failed Open leaves no file open, not even the previous one.
    close();
    const auto it = files_.constFind(FileName());
    if (it == files_.cend())
        throw EMCIDeviceError(QStringLiteral("The file \"%1\" does not exist").arg(FileName()));
    if (!it->failure.isEmpty())
        throw EMCIDeviceError(it->failure);
    open_ = true;
    length_ = it->lengthMs;
    mode_ = MediaMode::Stopped;
}

void FakeMediaPlayer::Close() {
    calls_ << QStringLiteral("Close");
    close();
}

void FakeMediaPlayer::Play() {
    calls_ << QStringLiteral("Play");
    requireOpen();
    play();
}

void FakeMediaPlayer::Stop() {
    calls_ << QStringLiteral("Stop");
    requireOpen();
    mode_ = MediaMode::Stopped;
}

void FakeMediaPlayer::Pause() {
    calls_ << QStringLiteral("Pause");
    requireOpen();
    if (mode_ == MediaMode::Playing)
        mode_ = MediaMode::Paused;
    else if (mode_ == MediaMode::Paused)
        resume();
}

void FakeMediaPlayer::Resume() {
    calls_ << QStringLiteral("Resume");
    requireOpen();
    resume();
}

void FakeMediaPlayer::resume() {
    // At the end there is nothing to continue: play from the start, as the engine does.
    if (mode_ == MediaMode::Paused && position_ < length_)
        mode_ = MediaMode::Playing;
    else
        play();
}

void FakeMediaPlayer::setPosition(int ms) {
    calls_ << QStringLiteral("setPosition");
    positionWrites_ << ms;
    requireOpen();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    position_ = std::clamp(ms, 0, std::max(length_, 0));
    // A move stops a playing file, while a paused one stays paused.
    if (mode_ == MediaMode::Playing)
        mode_ = MediaMode::Stopped;
}

int FakeMediaPlayer::Length() const {
    requireOpen();
    return length_;
}
