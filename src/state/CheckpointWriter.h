#pragma once

#include "state/BackgroundWriter.h"
#include "state/SavedState.h"

#include <functional>

// Writes saved states on a worker thread of its own (see BackgroundWriter): a state handed over
// while another is being written waits for its turn, and a newer one replaces it there.
class CheckpointWriter : public BackgroundWriter {
    Q_OBJECT
public:
    // One write, run on the worker thread. Returns a message about trouble the write got past
    // (empty when there was none); throws, an Exception with the user's message, when it failed.
    using Write = std::function<QString(const SavedState& state)>;

    // The values a close-time save writes ("Visible" "0"), in one transaction of the settings
    // file at filePath: the file holds either all of them or what it held before.
    static Write intoSettingsFile(QString filePath);

    explicit CheckpointWriter(Write write, QObject* parent = nullptr);

    // Hands a state over and returns at once.
    void write(SavedState state);

private:
    const Write write_;
};
