#include "state/CheckpointWriter.h"

#include "state/SettingsStore.h"
#include "state/StateStorage.h"
#include "state/StorageKeys.h"

#include <utility>

CheckpointWriter::Write CheckpointWriter::intoSettingsFile(QString filePath) {
    return [filePath = std::move(filePath)](const SavedState& state) {
        SettingsStore store(filePath, storagekey::KeyPath);
        StateStorage::write(store, state, false);
        store.commit();
        return store.problem();
    };
}

CheckpointWriter::CheckpointWriter(Write write, QObject* parent)
    : BackgroundWriter(parent), write_(std::move(write)) {}

void CheckpointWriter::write(SavedState state) {
    submit([write = write_, state = std::move(state)]() mutable {
        // The list comes shared with the window's, which the window's next change would copy
        // on the GUI thread: 5 ms at a Delete on 100,000 items. Copied here first, the
        // window's list is mostly its own again by then (bench/checkpoint_stall.sh).
        state.playlist = QStringList(state.playlist.cbegin(), state.playlist.cend());
        return write(state);
    });
}
