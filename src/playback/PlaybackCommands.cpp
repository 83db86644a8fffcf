#include "playback/PlaybackCommands.h"

#include "playback/AbstractMediaPlayer.h"
#include "playback/SliderRange.h"
#include "playlist/FileIndexHolder.h"
#include "playlist/Playlist.h"

namespace {
bool isOpen(const AbstractMediaPlayer& player) {
    return player.Mode() != MediaMode::NotReady;
}
} // namespace

void PlaybackCommands::load(const QString& item) {
    c_.player.setFileName(item);
    c_.player.Open();
    c_.slider.setMinValue(0);
    c_.slider.setValue(0);
    c_.slider.setMaxValue(c_.player.Length());
}

void PlaybackCommands::play() {
    if (c_.list.Count() == 0)
        return;
    if (c_.fileIndex.Value() >= c_.list.Count())
        c_.fileIndex.setValue(0);
    if (c_.list.SelCount() == 0)
        c_.list.setSelected(c_.fileIndex.Value(), true);
    c_.view.bringStopButtonToFront();
    if (c_.player.Mode() == MediaMode::Paused) {
        c_.player.Resume();
    } else {
        c_.player.Close();
        load(c_.list.Strings(c_.list.ItemIndex()));
        c_.view.repaintVideoPanel();
        c_.player.Play();
    }
    c_.listPlaying = true;
}

void PlaybackCommands::stop() {
    c_.view.bringPlayButtonToFront();
    // With nothing open there is nothing to pause, but list playback still ends here, so a
    // later load cannot start auto-advance the user has stopped.
    if (isOpen(c_.player))
        c_.player.Pause();
    c_.listPlaying = false;
}

void PlaybackCommands::doubleClick() {
    // A double click on an empty list has no item to play.
    if (c_.list.Count() == 0)
        return;
    if (isOpen(c_.player))
        c_.player.Stop();
    const int focus = c_.list.ItemIndex();
    load(c_.list.Strings(focus));
    c_.fileIndex.setValue(focus);
    c_.view.clickPlayButton();
}

bool PlaybackCommands::restoreCurrentItem() {
    const int count = c_.list.Count();
    // Only an edited stored index can be negative; it is treated like one past the end.
    if (c_.fileIndex.Value() >= count || (c_.fileIndex.Value() < 0 && count > 0))
        c_.fileIndex.setValue(0);
    if (count == 0)
        return false;
    c_.list.setSelected(c_.fileIndex.Value(), true);
    // Named now, so a run closed before the open stores the same file name.
    c_.player.setFileName(c_.list.Strings(c_.fileIndex.Value()));
    return true;
}

void PlaybackCommands::openRestoredItem() {
    load(c_.player.FileName());
}
