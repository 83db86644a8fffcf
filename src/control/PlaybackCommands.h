#pragma once

#include <QString>

class ChoiceCommands;
struct PlaybackState;

// The play, pause and activate commands, and the load steps every loading command runs.
class PlaybackCommands {
public:
    PlaybackCommands(PlaybackState& state, ChoiceCommands& choices)
        : s_(state), choices_(choices) {}

    // Plays the focus item, or resumes it when paused, and turns list playback on.
    void play();
    // Pauses (or resumes) the open file and turns list playback off.
    void pause();
    // Pauses during list playback, plays otherwise: what the button in front does.
    void togglePlayback();
    // Makes the focus item the current one and plays it (a double click on the list).
    void activateItem();
    // At start, before the window shows: fixes the current index, selects its item and names it
    // as the player's file. Returns whether there is an item to open.
    bool restoreCurrentItem();
    // The rest of the restore, once the window is on screen: opens that file without playing.
    void openRestoredItem();
    // The load steps: opens the item, stopped at its start, and sets the slider to its length.
    // Then, beyond them, the item's remembered choices and the place it was left (see
    // ChoiceCommands::recall); a file never left anywhere stays at its start.
    void load(const QString& item);
    // Notes where the open file was left, then closes it.
    void closeFile();
    // The load steps for the list's item at the row, which becomes the loaded row.
    void loadRow(int row);

    // Moves list playback to the next or the previous item and plays it, as auto-advance moves
    // on; nothing when there is no such item.
    void next();
    void previous();
    // The rows next() and previous() go to from the current index: wrapping round only with the
    // loop option; -1 when there is none.
    int nextRow() const;
    int previousRow() const;
    // Makes the row the current item, selected in place of the current one as auto-advance
    // does, and plays it from its start with list playback on.
    void playRow(int row);
    // Stops playback at the start of the open file and turns list playback off.
    void stop();

private:
    PlaybackState& s_;
    ChoiceCommands& choices_;
};
