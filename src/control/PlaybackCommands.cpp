#include "control/PlaybackCommands.h"

#include "common/PlaybackMemory.h"
#include "control/ChoiceCommands.h"
#include "control/ControlView.h"
#include "control/PlaybackOptions.h"
#include "control/PlaybackState.h"
#include "control/SliderRange.h"
#include "media/MediaPlayer.h"
#include "playlist/Playlist.h"

#include <QSignalBlocker>

namespace {
bool isOpen(const MediaPlayer& player) {
    return player.state() != PlayerState::NotReady;
}
} // namespace

void PlaybackCommands::load(const QString& item) {
    // The file being left, where the command stopped it rather than closed it.
    choices_.notePosition();
    s_.player.setFileName(item);
    s_.player.setLanguagePreference(s_.memory.preference());
    s_.player.open();
    s_.slider.setMinimum(0);
    // Reaches the seek when the value was not 0: the file just opened moves to its start.
    s_.slider.setValue(0);
    s_.slider.setMaximum(s_.player.length());
    choices_.recall();
}

void PlaybackCommands::closeFile() {
    choices_.notePosition();
    s_.player.close();
}

void PlaybackCommands::loadRow(int row) {
    const QString item = s_.playlist.at(row);
    s_.loadedRow = row;
    load(item);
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
        closeFile();
        loadRow(s_.playlist.focusRow());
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
    loadRow(focus);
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
    s_.loadedRow = s_.currentIndex;
    load(s_.player.fileName());
}

int PlaybackCommands::nextRow() const {
    const int count = s_.playlist.count();
    if (count == 0)
        return -1;
    const int index = s_.currentIndex;
    // Only an edited stored index is negative: the first item comes after it.
    if (index < 0)
        return 0;
    if (index < count - 1)
        return index + 1;
    return s_.options.loop() ? 0 : -1;
}

int PlaybackCommands::previousRow() const {
    const int count = s_.playlist.count();
    if (count == 0)
        return -1;
    const int index = s_.currentIndex;
    // An index past the end (the list was refilled shorter) comes after the last item.
    if (index > count - 1)
        return count - 1;
    if (index > 0)
        return index - 1;
    return s_.options.loop() ? count - 1 : -1;
}

void PlaybackCommands::next() {
    if (const int row = nextRow(); row >= 0)
        playRow(row);
}

void PlaybackCommands::previous() {
    if (const int row = previousRow(); row >= 0)
        playRow(row);
}

void PlaybackCommands::playRow(int row) {
    s_.view.repaintVideo();
    const int index = s_.currentIndex;
    if (index >= 0 && index < s_.playlist.count())
        s_.playlist.setSelected(index, false);
    s_.currentIndex = row;
    s_.playlist.setSelected(row, true);
    s_.view.showPauseButton(true);
    closeFile();
    loadRow(row);
    s_.player.play();
    s_.listPlaying = true;
}

void PlaybackCommands::stop() {
    s_.view.showPauseButton(false);
    s_.listPlaying = false;
    if (!isOpen(s_.player))
        return;
    s_.player.stop();
    // Play starts again from the beginning, and the slider shows it now.
    s_.player.setPosition(0);
    {
        const QSignalBlocker quiet(&s_.slider);
        s_.slider.setValue(0);
    }
    s_.view.repaintSlider();
}
