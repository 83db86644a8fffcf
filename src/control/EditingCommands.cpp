#include "control/EditingCommands.h"

#include "common/Exception.h"
#include "control/ControlView.h"
#include "control/PlaybackCommands.h"
#include "control/PlaybackState.h"
#include "media/MediaPlayer.h"
#include "playlist/Playlist.h"

#include <exception>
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

void EditingCommands::addThen(const std::function<void()>& add, const std::function<void()>& then) {
    std::exception_ptr full;
    try {
        add();
    } catch (const ListFullError&) {
        full = std::current_exception();
    }
    then();
    if (full)
        std::rethrow_exception(full);
}

void EditingCommands::openFiles(const QStringList& files, bool play) {
    const int first = s_.playlist.count();
    addThen([&] { s_.playlist.append(files); },
            [&] {
                if (!play || s_.playlist.count() == first) {
                    if (s_.playlist.count() > 0 && s_.playlist.focusRow() < 0)
                        s_.playlist.setFocusRow(0);
                    return;
                }
                // As a click on the item and a press of play: it alone selected, the focus on
                // it, and list playback from it on.
                s_.playlist.setSelected(-1, false);
                s_.playlist.setSelected(first, true);
                s_.playlist.setFocusRow(first);
                s_.currentIndex = first;
                // Stopped, the play command loads the focus item rather than resuming.
                stopIfOpen(s_.player);
                playback_.play();
            });
}

void EditingCommands::insertFiles(int row, const QStringList& files) {
    const int before = s_.playlist.count();
    addThen([&] { s_.playlist.insert(row, files); },
            [&] {
                // An index that names no item keeps its value, as after any other edit; the
                // loaded row follows its item too.
                const int added = s_.playlist.count() - before;
                for (int* index : {&s_.currentIndex, &s_.loadedRow})
                    if (*index >= row && *index < before)
                        *index += added;
                if (s_.playlist.count() > 0 && s_.playlist.focusRow() < 0)
                    s_.playlist.setFocusRow(0);
            });
}

void EditingCommands::moveSelected(int row) {
    const RowMove move = s_.playlist.moveSelected(row);
    if (s_.currentIndex < s_.playlist.count())
        s_.currentIndex = move.rowAfter(s_.currentIndex);
    // -1 (none) is outside the list and stays.
    s_.loadedRow = move.rowAfter(s_.loadedRow);
}
