#pragma once

#include "playback/AbstractMediaPlayer.h"
#include <QObject>

// Outputs for the engine; empty leaves the choice to mpv. Headless tests use "null" for both.
struct MediaPlayerOptions {
    QString videoOutput;
    QString audioOutput;
};

// The media player over libmpv. (Placeholder until the libmpv engine lands.)
class MediaPlayer : public QObject, public AbstractMediaPlayer {
    Q_OBJECT
public:
    explicit MediaPlayer(const MediaPlayerOptions& options = {}, QObject* parent = nullptr);
    ~MediaPlayer() override;

    quintptr Display() const override { return display_; }
    void setDisplay(quintptr windowId) override { display_ = windowId; }
    void Open() override;
    void Close() override {}
    void Play() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    int Position() const override { return 0; }
    void setPosition(int ms) override;
    int Length() const override;
    MediaMode Mode() const override { return MediaMode::NotReady; }

private:
    quintptr display_ = 0;
};
