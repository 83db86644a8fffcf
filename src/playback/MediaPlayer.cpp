/*
 * Refuses each playback operation defined here with an EMCIDeviceError: Open() with a text of its
 * own, the others through notOpen().
 */
#include "playback/MediaPlayer.h"
#include "common/Exception.h"

namespace {
// Being [[noreturn]] lets Length() end in this call without returning a value.
[[noreturn]] void notOpen() { throw EMCIDeviceError(QStringLiteral("No MCI device open")); }
} // namespace

MediaPlayer::MediaPlayer(const MediaPlayerOptions&, QObject* parent) : QObject(parent) {}
MediaPlayer::~MediaPlayer() = default;
void MediaPlayer::Open() { throw EMCIDeviceError(QStringLiteral("Not implemented")); }
void MediaPlayer::Play() { notOpen(); }
void MediaPlayer::Stop() { notOpen(); }
void MediaPlayer::Pause() { notOpen(); }
void MediaPlayer::Resume() { notOpen(); }
void MediaPlayer::setPosition(int) { notOpen(); }
int MediaPlayer::Length() const { notOpen(); }
