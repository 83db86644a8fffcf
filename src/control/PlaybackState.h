#pragma once

class ControlView;
class MediaPlayer;
class PlaybackMemory;
class PlaybackOptions;
class Playlist;
class QTimer;
class SliderRange;

// What every command works on. The controller owns the state, the options and the memory; the
// list, the player, the slider's range and the view are the window's.
struct PlaybackState {
    Playlist& playlist;
    MediaPlayer& player;
    SliderRange& slider;
    ControlView& view;
    PlaybackOptions& options;
    QTimer& positionTimer;
    // What is remembered of the files played: where each was left, its choice of tracks.
    PlaybackMemory& memory;
    // The index of the item list playback is on. Never clamped: it may name no item (a stored
    // value, or a list cleared and refilled shorter); the commands that use it deal with that.
    int currentIndex = 0;
    // List playback is on: set by the play command, cleared by the pause command. Auto-advance
    // moves on only while it is set.
    bool listPlaying = false;
    // The row whose file the load steps opened last, -1 when none; the edits that move or remove
    // rows clear it before they reload.
    int loadedRow = -1;
};
