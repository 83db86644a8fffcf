#pragma once

#include <QStringList>

class PlaybackCommands;
struct PlaybackState;

// The editing commands: add files, clear the list, delete the selected items.
class EditingCommands {
public:
    EditingCommands(PlaybackState& state, PlaybackCommands& playback)
        : s_(state), playback_(playback) {}

    // Appends the files; the first item takes the focus when nothing has it.
    void addFiles(const QStringList& files);
    // Stops the player and empties the list.
    void clearList();
    // Deletes the selected items, then loads the new focus item and plays on if it was playing.
    void deleteSelected();

private:
    PlaybackState& s_;
    PlaybackCommands& playback_;
};
