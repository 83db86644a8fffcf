#pragma once

#include <QObject>

// The playback options: move on to the next file when one ends, and wrap round from the last
// file to the first, which the window's check boxes show and set; and go on where a file was
// left when it opens again, which the picture's menu does.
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

    bool resume() const { return resume_; }
    void setResume(bool on) {
        if (on != resume_) {
            resume_ = on;
            emit resumeChanged(on);
        }
    }

signals:
    void autoAdvanceChanged(bool on);
    void loopChanged(bool on);
    void resumeChanged(bool on);

private:
    bool autoAdvance_ = false;
    bool loop_ = false;
    bool resume_ = true;
};
