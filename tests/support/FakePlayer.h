#pragma once

#include "media/MediaPlayer.h"
#include <functional>
#include <QHash>
#include <QList>
#include <QStringList>

// A media player without an engine, for command tests. It behaves like MpvPlayer (modes,
// rewind at the end, the Pause toggle, the failures) over files that exist only in it, and time
// passes only when a test says so.
class FakePlayer : public MediaPlayer {
public:
    // A file that opens, with its length.
    void addFile(const QString& path, int lengthMs);
    // A file that opens, with sound and no picture.
    void addAudioFile(const QString& path, int lengthMs);
    // A file that fails to open with this message.
    void addBrokenFile(const QString& path, const QString& message);
    // Any other path fails to open as a missing file does.
    // The sound and subtitle tracks of a file added already; `selected` marks those the file
    // marks as default. An Open chooses among them as the engine does: by the preferred
    // language, else the default one, else (for sound) the first.
    void setTracks(const QString& path, const MediaTracks& tracks);
    // A subtitle file addSubtitleFile takes, tagged with the language; any other fails as a
    // missing file.
    void addSubtitles(const QString& path, const QString& language = {});

    // Time passes: a playing file moves on and, at its length, ends (stopped at the end).
    void advance(int ms);
    // A playing file plays to its end.
    void finish();

    // The operations called, in order ("open", "close", "play", "stop", "togglePause",
    // "pause", "resume", "setPosition", "selectAudioTrack", "selectSubtitleTrack",
    // "addSubtitleFile"), failed ones too. Reads, setVideoTarget, the volume, the mute and the
    // preference are not recorded.
    const QStringList& calls() const { return calls_; }
    // The FileName of each Open and the value of each position write, in order.
    const QStringList& openedNames() const { return openedNames_; }
    const QList<int>& positionWrites() const { return positionWrites_; }
    void clearCalls();
    // Runs at the start of every Open, for tests that look at the moment of opening.
    void setOpenObserver(std::function<void()> observer) { openObserver_ = std::move(observer); }

    VideoTarget* videoTarget() const override { return videoTarget_; }
    void setVideoTarget(VideoTarget* target) override { videoTarget_ = target; }
    void open() override;
    void close() override;
    void play() override;
    void stop() override;
    void togglePause() override;
    void pause() override;
    void resume() override;
    int position() const override { return open_ ? position_ : 0; }
    void setPosition(int ms) override;
    int length() const override;
    PlayerState state() const override { return open_ ? mode_ : PlayerState::NotReady; }
    bool hasVideo() const override { return open_ && hasVideo_; }
    double volume() const override { return volume_; }
    void setVolume(double volume) override;
    bool isMuted() const override { return muted_; }
    void setMuted(bool muted) override { muted_ = muted; }
    MediaTracks tracks() const override { return open_ ? tracks_ : MediaTracks(); }
    void selectAudioTrack(int id) override;
    void selectSubtitleTrack(int id) override;
    void addSubtitleFile(const QString& path) override;
    void setLanguagePreference(const LanguagePreference& preference) override {
        preference_ = preference;
    }
    // The preference the last Open chose by.
    const LanguagePreference& openedPreference() const { return openedPreference_; }

private:
    struct File {
        int lengthMs = 0;
        QString failure;
        bool hasVideo = true;
        MediaTracks tracks;
    };
    void requireOpen() const;
    void chooseTracks(MediaTracks tracks);
    void select(MediaTrack::Kind kind, int id);
    void closeFile();
    void startPlaying();
    void continuePlaying();

    QHash<QString, File> files_;
    VideoTarget* videoTarget_ = nullptr;
    bool open_ = false;
    int length_ = 0;
    int position_ = 0;
    bool hasVideo_ = false;
    double volume_ = 1.0;
    bool muted_ = false;
    MediaTracks tracks_;
    QHash<QString, QString> subtitleFiles_;
    LanguagePreference preference_;
    LanguagePreference openedPreference_;
    PlayerState mode_ = PlayerState::NotReady;
    QStringList calls_;
    QStringList openedNames_;
    QList<int> positionWrites_;
    std::function<void()> openObserver_;
};
