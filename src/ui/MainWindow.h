#pragma once

#include "control/ControlView.h"
#include "media/MediaPlayer.h"
#include "playlist/Playlist.h"
#include "state/Checkpoints.h"
#include "state/PlaybackMemoryFile.h"
#include "state/PlaybackMemorySaver.h"
#include "state/SavedState.h"
#include "state/StateStorage.h"
#include "ui/ErrorBox.h"
#include "ui/WindowPlacementAdapter.h"

#include <functional>
#include <memory>
#include <QWidget>

class BevelPanel;
class Controller;
class FullScreenMode;
class KeyboardFocus;
class ListMenu;
class OpenDialog;
class PictureControls;
class PlaylistDialogs;
class PlaylistView;
class PositionSlider;
class QCheckBox;
class QPushButton;
class VideoPanel;
class VideoView;
class WindowKeys;

// The main window: the video panel with the position slider on the left, the list with its
// buttons and options on the right. It owns every control and binds their events to the
// controller's commands; it restores the saved state in its first show and saves it when it
// is asked to close.
class MainWindow : public QWidget, private ControlView {
    Q_OBJECT
public:
    explicit MainWindow(std::unique_ptr<MediaPlayer> player, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Controls, owned through Qt's parent chain.
    BevelPanel* listPanel;
    PlaylistView* playlistView;
    BevelPanel* buttonPanel;
    QPushButton* pauseButton;
    QCheckBox* autoAdvanceBox;
    QCheckBox* loopBox;
    QPushButton* clearButton;
    QPushButton* addButton;
    QPushButton* playButton;
    VideoPanel* videoPanel;
    VideoView* videoView;
    PositionSlider* positionSlider;
    ListMenu* listMenu;

    MediaPlayer& player() { return *player_; }
    Playlist& playlist() { return playlist_; }
    Controller& controller() { return *controller_; }
    FullScreenMode& fullScreen() { return *fullScreen_; }
    const StateStorage& stateStorage() const { return stateStorage_; }
    Checkpoints& checkpoints() { return checkpoints_; }
    PictureControls& pictureControls() { return *pictureControls_; }
    PlaybackMemorySaver& memorySaver() { return memorySaver_; }

    // The add command: the open-file dialog, then the chosen files go to the end of the list
    // (a playlist file: the files it names).
    void addFiles();
    // The list menu's commands: the list written to the playlist file chosen in a save dialog,
    // and the files the playlist files chosen in an open dialog name added to the end.
    void saveList();
    void addPlaylists();

    // The restore takes its file from reading, a read of stateStorage().filePath() begun before
    // the window was built, rather than reading the file itself.
    void restoreFrom(std::future<StoredState> reading) { storedReading_ = std::move(reading); }

    // What a save would write now.
    SavedState savedState() const;

    // Restores the saved state before the window first appears; the current item is opened
    // once the window is on screen.
    void setVisible(bool visible) override;

    // The application title the error box carries.
    const QString& title() const { return title_; }
    // Replaces the error box, for tests.
    void setErrorPresenter(ErrorPresenter presenter) { presentError_ = std::move(presenter); }
    // Replaces the open-file dialog, for tests: returns the chosen files, empty when cancelled.
    void setFileChooser(std::function<QStringList()> chooser) { chooseFiles_ = std::move(chooser); }
    // Replace the list menu's dialogs, for tests: the save dialog returns a path, empty when
    // cancelled; the open dialog as above.
    void setSaveFileChooser(std::function<QString()> chooser) {
        chooseSaveFile_ = std::move(chooser);
    }
    void setPlaylistChooser(std::function<QStringList()> chooser) {
        choosePlaylists_ = std::move(chooser);
    }
    // Whether the window system tells the window's position; the platform's answer unless a
    // test says otherwise before the first show.
    void setPositions(WindowPlacementAdapter::Positions positions) {
        placement_.setPositions(positions);
    }

protected:
    // Saves the state whenever the window is asked to close; closing is always allowed.
    void closeEvent(QCloseEvent* event) override;
    // Watches the window for its first exposure.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void bindEvents();
    void bindCheckpoints();
    void bindMemory();
    void restoreState();
    void restoreMemory();
    PlaybackMemory memorySnapshot();
    void openWhenExposed();

    // ControlView
    void showPauseButton(bool inFront) override;
    void repaintVideo() override;
    void repaintSlider() override;
    void showError(const QString& message) override;

    std::unique_ptr<MediaPlayer> player_;
    Playlist playlist_;
    std::unique_ptr<OpenDialog> openDialog_;
    QString title_;
    ErrorPresenter presentError_;
    std::function<QStringList()> chooseFiles_;
    std::unique_ptr<PlaylistDialogs> playlistDialogs_;
    std::function<QString()> chooseSaveFile_;
    std::function<QStringList()> choosePlaylists_;
    WindowPlacementAdapter placement_;
    StateStorage stateStorage_;
    std::future<StoredState> storedReading_;
    bool restoreRan_ = false;
    // Made once the controls exist; goes first, before the controls it refers to.
    std::unique_ptr<Controller> controller_;
    std::unique_ptr<FullScreenMode> fullScreen_;
    std::unique_ptr<WindowKeys> keys_;
    std::unique_ptr<KeyboardFocus> keyboardFocus_;
    std::unique_ptr<PictureControls> pictureControls_;
    // The playback state file, read while the window is built.
    std::future<PlaybackMemoryFile::Loaded> memoryReading_;
    // Writes the state as it changes; it reads the controller, so it goes before it.
    Checkpoints checkpoints_{stateStorage_, [this] { return savedState(); },
                             [this] { return playlist_.revision(); }};
    // Writes the player's memory as it changes, where the open file is noted first; the same.
    PlaybackMemorySaver memorySaver_{PlaybackMemoryFile::defaultPath(),
                                     [this] { return memorySnapshot(); }};
    // What the player was doing and on which file when the memory was last handed over for
    // those: a pause, a stop or a new file writes it at once.
    PlayerState memoryState_ = PlayerState::NotReady;
    QString memoryFile_;
};
