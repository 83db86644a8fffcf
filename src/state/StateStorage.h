#pragma once

#include "state/SavedState.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <QString>

class SettingsStore;

// The file's part of a restore, read before the window's state is known: the settings file and
// the list in it. Made on any thread, then used on one thread at a time.
class StoredState {
public:
    // Reads the file now. Trouble with the file is kept for the restore to report.
    static StoredState read(const QString& filePath);
    // Reads the file on a thread of its own while the caller goes on building the window: with
    // 100,000 items the read takes longer than Qt's start and the window's construction together.
    static std::future<StoredState> readAhead(const QString& filePath);

    StoredState(StoredState&&) noexcept;
    StoredState& operator=(StoredState&&) noexcept;
    ~StoredState();

    const QString& filePath() const;

private:
    friend class StateStorage;
    StoredState();

    std::unique_ptr<SettingsStore> store_;
    // Nothing when no list is stored or it cannot be read: the list keeps its default then.
    std::optional<QStringList> playlist_;
};

// Keeps the saved state in the settings file between runs: read back when the window is first
// shown, written when it is asked to close, and once more when it is destroyed if no save had
// completed since the restore. Each write is one transaction of the settings store.
class StateStorage {
public:
    explicit StateStorage(QString filePath);

    // Reads the state back; current gives the defaults (the window's placement, the screen, the
    // values as they are). A value that is missing or cannot be read keeps its default. A stored
    // placement that fits this screen goes to applyPlacement as soon as it is read. Throws
    // SettingsError "Invalid data type for '<name>'" when a placement value is not text: what was
    // applied stays, nothing else is restored, and no save runs for the rest of the run. Trouble
    // with the file itself (unreadable, damaged and moved aside) goes to onProblem and reads as
    // an empty file.
    RestoredState restore(const SavedState& current,
                          const std::function<void(const WindowPlacement&)>& applyPlacement);
    // The same from a file read already (StoredState::read or readAhead of this file).
    RestoredState restore(StoredState stored, const SavedState& current,
                          const std::function<void(const WindowPlacement&)>& applyPlacement);
    // The close-time save, unless no restore got as far as the window's state. Throws
    // SettingsError when the file cannot be written; the file then stays as it was.
    void save(const SavedState& state);
    // The destroy-time save: only when no save completed since the restore.
    void saveOnDestroy(const SavedState& state);

    bool isRestored() const { return restored_; }
    bool isSaved() const { return saved_; }
    const QString& filePath() const { return filePath_; }

    // Trouble the user must hear of that does not stop the restore or the save.
    std::function<void(const QString& message)> onProblem;

    // Writes state into an open store, in the order a save writes: placement values, "Visible",
    // the list, the single values. Nothing is committed.
    static void write(SettingsStore& store, const SavedState& state, bool destroying);

private:
    void saveAll(const SavedState& state, bool destroying);

    QString filePath_;
    bool restored_ = false;
    bool saved_ = false;
};
