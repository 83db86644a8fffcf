#include "control/PlaybackCommands.h"

#include "control/ControlView.h"
#include "control/PlaybackState.h"
#include "control/SliderRange.h"
#include "media/MediaPlayer.h"
#include "playlist/Playlist.h"

namespace {
bool isOpen(const MediaPlayer& player) {
    return player.state() != PlayerState::NotReady;
}
} // namespace

void PlaybackCommands::load(const QString& item) {
    s_.player.setFileName(item);
    s_.player.open();
    s_.slider.setMinimum(0);
    // Reaches the seek when the value was not 0: the file just opened moves to its start.
    s_.slider.setValue(0);
    s_.slider.setMaximum(s_.player.length());
}

void PlaybackCommands::play() {
    if (s_.playlist.count() == 0)
        return;
    if (s_.currentIndex >= s_.playlist.count())
        s_.currentIndex = 0;
    if (s_.playlist.selectedCount() == 0)
        s_.playlist.setSelected(s_.currentIndex, true);
    s_.view.showPauseButton(true);
    if (s_.player.state() == PlayerState::Paused) {
        s_.player.resume();
    } else {
        s_.player.close();
        load(s_.playlist.at(s_.playlist.focusRow()));
        s_.view.repaintVideo();
        s_.player.play();
    }
    s_.listPlaying = true;
}

void PlaybackCommands::pause() {
    s_.view.showPauseButton(false);
    // With nothing open there is nothing to pause, but list playback still ends here, so a
    // later load cannot start auto-advance the user has stopped.
    if (isOpen(s_.player))
        s_.player.togglePause();
    s_.listPlaying = false;
}

void PlaybackCommands::togglePlayback() {
    if (s_.listPlaying)
        pause();
    else
        play();
}

void PlaybackCommands::activateItem() {
    // A double click on an empty list has no item to play.
    if (s_.playlist.count() == 0)
        return;
    if (isOpen(s_.player))
        s_.player.stop();
    const int focus = s_.playlist.focusRow();
    load(s_.playlist.at(focus));
    s_.currentIndex = focus;
    play();
}

bool PlaybackCommands::restoreCurrentItem() {
    const int count = s_.playlist.count();
    // Only an edited stored index can be negative; it is treated like one past the end.
    if (s_.currentIndex >= count || (s_.currentIndex < 0 && count > 0))
        s_.currentIndex = 0;
    if (count == 0)
        return false;
    s_.playlist.setSelected(s_.currentIndex, true);
    // Named now, so a run closed before the open stores the same file name.
    s_.player.setFileName(s_.playlist.at(s_.currentIndex));
    return true;
}

void PlaybackCommands::openRestoredItem() {
    load(s_.player.fileName());
}
