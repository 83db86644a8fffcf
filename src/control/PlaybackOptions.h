#pragma once

#include <QObject>

// The two playback options: move on to the next file when one ends, and wrap round from the
// last file to the first. The window's check boxes show them and set them.
class PlaybackOptions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool autoAdvance() const { return autoAdvance_; }
    void setAutoAdvance(bool on) {
        if (on != autoAdvance_) {
            autoAdvance_ = on;
            emit autoAdvanceChanged(on);
        }
    }
    bool loop() const { return loop_; }
    void setLoop(bool on) {
        if (on != loop_) {
            loop_ = on;
            emit loopChanged(on);
        }
    }

signals:
    void autoAdvanceChanged(bool on);
    void loopChanged(bool on);

private:
    bool autoAdvance_ = false;
    bool loop_ = false;
};
