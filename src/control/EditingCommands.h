#pragma once

#include <functional>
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
    // Appends the files. With play, the first of them becomes the current, selected and focus
    // item and plays, so list playback goes on from it; else as addFiles().
    void openFiles(const QStringList& files, bool play);
    // Inserts the files before the row (the count: at the end). The current index follows its
    // item; the first item takes the focus when nothing has it.
    void insertFiles(int row, const QStringList& files);
    // Moves the selected items to stand before the row; the current index follows its item.
    void moveSelected(int row);

private:
    // Runs a step that adds items; a full list's refusal comes after what the step does with
    // the items that did fit.
    void addThen(const std::function<void()>& add, const std::function<void()>& then);

    PlaybackState& s_;
    PlaybackCommands& playback_;
};
