/*
 * Edits the list and keeps playback in line with it. Clearing and deleting stop an open player
 * before touching the list; deleting then loads the item left in focus and resumes if it was
 * playing.
 */
#include "playlist/PlaylistCommands.h"

#include "playback/AbstractMediaPlayer.h"
#include "playback/PlaybackCommands.h"
#include "playlist/FileIndexHolder.h"
#include "playlist/Playlist.h"

namespace {
// Stopping needs an open file; before anything was loaded there is nothing to stop.
void stopIfOpen(AbstractMediaPlayer& player) {
    if (player.Mode() != MediaMode::NotReady)
        player.Stop();
}

// Switches the timer off for the edit and on again however the edit ends.
class TimerPause {
public:
    explicit TimerPause(PlaybackView& view) : view_(view) { view_.setTimerEnabled(false); }
    ~TimerPause() { view_.setTimerEnabled(true); }
    // A copy's destructor would switch the timer on while the edit is still running.
    TimerPause(const TimerPause&) = delete;
    TimerPause& operator=(const TimerPause&) = delete;

private:
    PlaybackView& view_;
};
} // namespace

void PlaylistCommands::add(const QStringList& chosen) {
    c_.list.AddStrings(chosen);
    if (c_.list.Count() > 0 && c_.list.ItemIndex() < 0)
        c_.list.setItemIndex(0);
}

void PlaylistCommands::clear() {
    stopIfOpen(c_.player);
    c_.list.Clear();
}

void PlaylistCommands::deleteSelected() {
    TimerPause pause(c_.view);
    // Read before the stop, because resuming depends on the state found on entry.
    const bool wasPlaying = c_.player.Mode() == MediaMode::Playing;
    stopIfOpen(c_.player);
    c_.list.DeleteSelected();
    const int count = c_.list.Count();
    // Nothing is left to load; the file index keeps its old value and the timer still comes back
    // on.
    if (count == 0)
        return;
    // With 3 items left, an index of 4 becomes 2.
    if (c_.list.ItemIndex() > count - 1)
        c_.list.setItemIndex(count - 1);
    c_.fileIndex.setValue(c_.list.ItemIndex());
    c_.list.setSelected(c_.fileIndex.Value(), true);
    playback_.load(c_.list.Strings(c_.list.ItemIndex()));
    c_.view.repaintVideoPanel();
    if (wasPlaying)
        c_.player.Play();
}
