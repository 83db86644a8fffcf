#pragma once

#include <QObject>

class MediaPlayer;
class PlaybackMemory;

// The loudness of the sound as the window and the desktop set it: a level from 0 to 1 (the
// file's own level), and a mute that leaves the level as it is. Kept in the player's memory, so
// that it outlives the run, and applied to the player at once.
class VolumeControl : public QObject {
    Q_OBJECT
public:
    // One notch of the wheel, one press of Up or Down.
    static constexpr double kStep = 0.05;

    // The player and the memory must outlive this.
    VolumeControl(MediaPlayer& player, PlaybackMemory& memory, QObject* parent = nullptr);

    double level() const;
    bool isMuted() const;
    // What is heard: the level, or 0 while muted.
    double heard() const;

    // Limited to 0 .. 1; a new level is meant to be heard, so it also ends a mute.
    void setLevel(double level);
    // Moves the level by steps of kStep (up when positive), from the nearest step.
    void step(int steps);
    void setMuted(bool muted);
    void toggleMute() { setMuted(!isMuted()); }
    // Gives the player the memory's level and mute (as after the memory was read back), and
    // tells of it.
    void apply();

signals:
    // The level or the mute changed.
    void changed();

private:
    MediaPlayer& player_;
    PlaybackMemory& memory_;
};
