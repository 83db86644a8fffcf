#pragma once

class Playlist;
class FileIndexHolder;
class SliderRange;
class AbstractMediaPlayer;

// What the commands need of the window beyond the list, the index, the slider and the player.
class PlaybackView {
public:
    virtual ~PlaybackView() = default;
    // The play and stop buttons share one place; the one in front is the one the user sees.
    virtual void bringPlayButtonToFront() = 0;
    virtual void bringStopButtonToFront() = 0;
    // Paints the video panel's border and face over its client area at once.
    virtual void repaintVideoPanel() = 0;
    virtual void repaintSlider() = 0;
    // Switching the timer on starts its period afresh.
    virtual void setTimerEnabled(bool enabled) = 0;
    virtual bool autoNextChecked() const = 0;
    virtual bool loopChecked() const = 0;
    // Runs the play button's click exactly as a user's click does.
    virtual void clickPlayButton() = 0;
};

// The state every command works on. The window owns all of it; the commands hold references.
struct PlaybackContext {
    Playlist& list;
    FileIndexHolder& fileIndex;
    SliderRange& slider;
    AbstractMediaPlayer& player;
    PlaybackView& view;
    // List playback is on: set by the play command, cleared by the stop command.
    bool listPlaying = false;
};
