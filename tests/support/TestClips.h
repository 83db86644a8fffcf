#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct MediaTrack;

// Small media clips made with ffmpeg into a temporary folder, once per test program.
class TestClips {
public:
    // Every clip lasts this long.
    static constexpr int kLengthMs = 2000;
    // One frame of the video clips (25 fps).
    static constexpr int kFrameMs = 40;

    // Video only, one per container the open dialog offers (the .dat is an MPEG program stream).
    static QStringList videoClips() {
        return {"video.mpg", "video.mpeg", "video.avi", "video.mov", "video.dat"};
    }
    static constexpr const char* kVideoWithAudio = "both.mpg";
    static constexpr const char* kAudioOnly = "audio.wav";
    // A solid red picture, for checking where video is drawn.
    static constexpr const char* kRed = "red.mpg";
    // Two sound tracks, English ("Original", the default) and Russian ("Дубляж"), and two
    // subtitle tracks, English (the default) and Russian; and a subtitle file of its own.
    static constexpr const char* kTracks = "tracks.mkv";
    static constexpr const char* kSubtitles = "extra.srt";
    // The tracks of kTracks as the player lists them once it opens the file.
    static QList<struct MediaTrack> tracksOfTracksClip();
    // Plain text under a movie name; and a file of 0 bytes.
    static constexpr const char* kNotMedia = "notes.avi";
    static constexpr const char* kEmpty = "empty.mpg";

    // The clips of this program, made on first use. Aborts the program when ffmpeg fails.
    static const TestClips& shared();

    QString dir() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Runs ffmpeg with the arguments (output last); false when it fails.
    static bool ffmpeg(const QStringList& args);
    // Runs ffmpeg for every job (its arguments, output last) at once: most of each is ffmpeg
    // starting up. False when any failed; each failure is named on standard error.
    static bool ffmpegAll(const QList<QStringList>& jobs);
    // ffmpeg's arguments for a clip of one colour (an ffmpeg colour name), 160x120 at 25 fps in
    // MPEG-1, written to `out`.
    static QStringList colourClip(const QString& colour, int seconds, const QString& out);
    // The same, red for the first half of the time and blue for the second.
    static QStringList redThenBlueClip(int seconds, const QString& out);

private:
    TestClips();
    QTemporaryDir dir_;
};

// Clips of a test's own, made with ffmpeg into a temporary folder.
class ClipFolder {
public:
    bool ok() const { return ok_; }
    QString dir() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.filePath(name); }

protected:
    // Makes every clip at once (ffmpeg's arguments, output last).
    void make(const QList<QStringList>& jobs) {
        ok_ = dir_.isValid() && TestClips::ffmpegAll(jobs);
    }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};
