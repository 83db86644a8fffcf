#pragma once

#include "common/PlaybackMemory.h"
#include "control/ChoiceCommands.h"
#include "control/EditingCommands.h"
#include "control/IncomingFiles.h"
#include "control/PictureMenu.h"
#include "control/PlaybackCommands.h"
#include "control/PlaybackOptions.h"
#include "control/PlaybackState.h"
#include "control/PositionTracker.h"
#include "control/VolumeControl.h"
#include "media/MediaPlayer.h"

#include <functional>
#include <QObject>
#include <QStringList>
#include <QTimer>

class ControlView;
class MediaPlayer;
class Playlist;
class SliderRange;

// The commands over the list, the player and the slider, the position timer with auto-advance,
// the current index and the two options. The window, and any other way in (the desktop's media
// controls, a second launch), reach the commands through run().
//
// Threads: every member runs on the GUI thread. The commands throw on failure (an Exception,
// with the message the user reads); run() shows it in the view's error box.
class Controller : public QObject {
    Q_OBJECT
public:
    // The list, the player, the range and the view stay their owners' and must outlive this.
    Controller(Playlist& playlist, MediaPlayer& player, SliderRange& slider, ControlView& view,
               QObject* parent = nullptr);
    ~Controller() override;

    // The one way in for a user's command: the restored current item is opened first, so no
    // command finds the restore half done; a failure leaving the command goes to the error box
    // and the program goes on. Returns whether the command completed.
    bool run(const std::function<void()>& command);
    // The error box around a step that is not a user's command (the tick, the restore).
    bool guarded(const std::function<void()>& step);

    // The commands; call them through run().
    void addFiles(const QStringList& files) { editing_.addFiles(files); }
    void clearList() { editing_.clearList(); }
    void deleteSelected() { editing_.deleteSelected(); }
    void play() { playback_.play(); }
    void pause() { playback_.pause(); }
    void togglePlayback() { playback_.togglePlayback(); }
    void activateItem() { playback_.activateItem(); }
    // Plays the next or the previous item as auto-advance moves on, wrapping round only with
    // the loop option; nothing when there is none.
    void next() { playback_.next(); }
    void previous() { playback_.previous(); }
    // Stops at the start of the open file; list playback ends.
    void stop() { playback_.stop(); }
    // Moves the open file to the position (limited to it) as a move of the slider does.
    void seekTo(int ms);

    bool hasNext() const { return playback_.nextRow() >= 0; }
    bool hasPrevious() const { return playback_.previousRow() >= 0; }
    // The list row whose file the player has open, as the last load named it; -1 when none.
    int loadedRow() const { return state_.loadedRow; }
    // The open file has ended and list playback moves on to another at the next check.
    bool willAdvance() const;
    // Files from outside (a launch, a drop on the video): appended, and with play the first of
    // them plays. Subtitle files among them go to the open file (the one just played, when
    // there is one) as its subtitles, never into the list. Then FilesRefusedError names any
    // that were refused.
    void openFiles(const IncomingFiles& incoming, bool play);
    // Files dropped on the list, inserted before the row; then as openFiles().
    void insertFiles(int row, const IncomingFiles& incoming);

    // The picture's commands: the open file's sound track, its subtitle track (0: none), its
    // subtitle files, and starting it again from its start, where it is then no longer left.
    void selectAudioTrack(int id) { choices_.selectAudioTrack(id); }
    void selectSubtitleTrack(int id) { choices_.selectSubtitleTrack(id); }
    void addSubtitleFiles(const QStringList& paths) { choices_.addSubtitleFiles(paths); }
    void startOver();
    // The picture's menu for what is open now.
    QList<MenuItem> pictureMenu(bool fullScreen) const;
    // The loudness, the window's and the desktop's alike.
    VolumeControl& volume() { return volume_; }
    const VolumeControl& volume() const { return volume_; }
    // What is remembered of the files played, the languages and the volume. A memory read back
    // from before goes in with setMemory().
    const PlaybackMemory& memory() const { return memory_; }
    void setMemory(const PlaybackMemory& memory);
    // Takes note of where the open file is now (the tick does so once a second).
    void notePosition() { choices_.notePosition(); }
    // The selected items dragged to stand before the row.
    void moveSelected(int row) { editing_.moveSelected(row); }

    // The restore's part, before the window shows: fixes the current index, selects its item
    // and names its file. Its open waits for openPendingItem(), once the window is on screen.
    void restoreCurrentItem();
    // Opens the restored current item if that is still to be done; run() does it first.
    void openPendingItem();
    bool hasPendingOpen() const { return openPending_; }
    // A close drops an open still to come; the restore has named the file, so what is saved is
    // the same either way.
    void dropPendingOpen() { openPending_ = false; }

    int currentIndex() const { return state_.currentIndex; }
    void setCurrentIndex(int index);
    bool isListPlaying() const { return state_.listPlaying; }
    PlaybackOptions& options() { return options_; }
    const PlaybackOptions& options() const { return options_; }
    Playlist& playlist() { return state_.playlist; }
    const Playlist& playlist() const { return state_.playlist; }
    MediaPlayer& player() { return state_.player; }
    const MediaPlayer& player() const { return state_.player; }
    // 100 ms, running from the start; the tick runs on it.
    QTimer& positionTimer() { return positionTimer_; }
    PositionTracker& tracker() { return tracker_; }

    // One tick of the position timer, error box included.
    void tick();

signals:
    // Something the commands keep may have changed: after every command, the restored item's
    // open, a new current index, and a tick that found the player's state, the current index or
    // the file changed. Listeners compare what they follow.
    void changed();
    // The open file was moved to the position (ms) by the slider or a command, not by playing.
    void seeked(int ms);

private:
    // What a tick can change that listeners follow; a file that ends changes the state between
    // ticks, so a tick compares with what was last announced.
    struct Followed {
        PlayerState state = PlayerState::NotReady;
        int currentIndex = -1;
        QString fileName;
        bool operator==(const Followed&) const = default;
    };
    Followed followed() const;
    void announceChange();
    void seek();
    // Takes files from outside: the movies go to add, the subtitle files to the open file.
    void takeFiles(const IncomingFiles& incoming,
                   const std::function<void(const QStringList& movies)>& add);

    PlaybackOptions options_;
    QTimer positionTimer_;
    PlaybackMemory memory_;
    PlaybackState state_;
    VolumeControl volume_;
    ChoiceCommands choices_;
    PlaybackCommands playback_;
    EditingCommands editing_;
    PositionTracker tracker_;
    bool openPending_ = false;
    Followed announced_;
};
