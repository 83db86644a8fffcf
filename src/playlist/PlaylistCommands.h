#pragma once

#include "playback/PlaybackContext.h"
#include <QStringList>

class PlaybackCommands;

// The editing commands: add the files chosen in the dialog, clear, delete the selected items.
class PlaylistCommands {
public:
    PlaylistCommands(PlaybackContext& context, PlaybackCommands& playback)
        : c_(context), playback_(playback) {}

    // Appends the chosen files; the first item takes the focus when nothing has it.
    void add(const QStringList& chosen);
    void clear();
    // Deletes the selected items, then loads the new focus item and plays on if it was playing.
    void deleteSelected();

private:
    PlaybackContext& c_;
    PlaybackCommands& playback_;
};
