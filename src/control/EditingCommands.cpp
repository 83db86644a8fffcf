#include "control/EditingCommands.h"

#include "control/ControlView.h"
#include "control/PlaybackCommands.h"
#include "control/PlaybackState.h"
#include "media/MediaPlayer.h"
#include "playlist/Playlist.h"

#include <QTimer>

namespace {
// Stopping needs an open file; before anything was loaded there is nothing to stop.
void stopIfOpen(MediaPlayer& player) {
    if (player.state() != PlayerState::NotReady)
        player.stop();
}

// Switches the position timer off for the edit and on again however the edit ends; switching
// it on starts its period afresh.
class TimerPause {
public:
    explicit TimerPause(QTimer& timer) : timer_(timer) { timer_.stop(); }
    ~TimerPause() { timer_.start(); }
    TimerPause(const TimerPause&) = delete;
    TimerPause& operator=(const TimerPause&) = delete;

private:
    QTimer& timer_;
};
} // namespace

void EditingCommands::addFiles(const QStringList& files) {
    s_.playlist.append(files);
    if (s_.playlist.count() > 0 && s_.playlist.focusRow() < 0)
        s_.playlist.setFocusRow(0);
}

void EditingCommands::clearList() {
    stopIfOpen(s_.player);
    s_.loadedRow = -1;
    s_.playlist.clear();
}

void EditingCommands::deleteSelected() {
    TimerPause pause(s_.positionTimer);
    const bool wasPlaying = s_.player.state() == PlayerState::Playing;
    stopIfOpen(s_.player);
    s_.loadedRow = -1;
    s_.playlist.removeSelected();
    const int count = s_.playlist.count();
    if (count == 0)
        return;
    if (s_.playlist.focusRow() > count - 1)
        s_.playlist.setFocusRow(count - 1);
    s_.currentIndex = s_.playlist.focusRow();
    s_.playlist.setSelected(s_.currentIndex, true);
    playback_.loadRow(s_.playlist.focusRow());
    s_.view.repaintVideo();
    if (wasPlaying)
        s_.player.play();
}
