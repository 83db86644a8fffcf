/*
 * Makes the small media files the tests play, by running ffmpeg on its built-in test sources.
 * Helpers build argument lists, ffmpegAll runs them side by side, and the TestClips constructor
 * writes the subtitle texts, encodes the clips and adds two files that are no media. shared()
 * makes one set on first use and hands it to every later caller.
 */
#include "support/TestClips.h"

#include "media/MediaTrack.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QFile>
#include <QProcess>
#include <vector>

namespace {

// A lavfi source with its own options, e.g. "testsrc" or "color=c=red".
QStringList videoSource(const QString& source = QStringLiteral("testsrc"),
                        int seconds = TestClips::kLengthMs / 1000) {
    // The first option of a source follows an equals sign and later ones a colon: "testsrc"
    // becomes "testsrc=size=...", and "color=c=red" becomes "color=c=red:size=...".
    const QChar separator = source.contains(QLatin1Char('=')) ? QLatin1Char(':') : QLatin1Char('=');
    return {
        "-f", "lavfi", "-i",
        QStringLiteral("%1%2size=160x120:rate=25:duration=%3").arg(source, separator).arg(seconds)};
}

const QStringList kMpeg1 = {"-c:v", "mpeg1video", "-q:v", "4"};

QStringList audioSource() {
    return {"-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:duration=%1").arg(TestClips::kLengthMs / 1000)};
}

void startFfmpeg(QProcess& process, const QStringList& args) {
    // Error text goes straight to this process's stderr, so ffmpeg's own reason appears beside the
    // message of ffmpegAll.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // No reading from the terminal and no question before overwriting, either of which could leave
    // a run waiting for an answer.
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + args);
}

bool succeeded(QProcess& process) {
    // A program that cannot be started or takes over a minute fails the wait. The exit status is
    // checked as well, because the exit code means nothing after a crash.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

bool TestClips::ffmpeg(const QStringList& args) {
    return ffmpegAll({args});
}

// All jobs start before the first is waited for, so they encode in parallel. The wait goes on past
// a failure, so that each failed job is named. The name is the last argument, so every list must
// end with its output file.
bool TestClips::ffmpegAll(const QList<QStringList>& jobs) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QStringList& args : jobs) {
        processes.push_back(std::make_unique<QProcess>());
        startFfmpeg(*processes.back(), args);
    }
    bool ok = true;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (!succeeded(*processes[std::size_t(i)])) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", qPrintable(jobs[i].last()));
            ok = false;
        }
    }
    return ok;
}

QStringList TestClips::colourClip(const QString& colour, int seconds, const QString& out) {
    return videoSource(QStringLiteral("color=c=") + colour, seconds) + kMpeg1 + QStringList{out};
}

QStringList TestClips::redThenBlueClip(int seconds, const QString& out) {
    // Whole seconds are halved, so an odd length loses one: 5 gives 2 of red and 2 of blue. The
    // filter joins the two inputs, picture only, in that order.
    return videoSource(QStringLiteral("color=c=red"), seconds / 2) +
           videoSource(QStringLiteral("color=c=blue"), seconds / 2) +
           QStringList{"-filter_complex", "[0][1]concat=n=2:v=1"} + kMpeg1 + QStringList{out};
}

// Has to agree with the languages, titles and default marks given to the kTracks clip in the
// constructor. Ids count from 1 within each kind, so sound and subtitles both have a 1.
MediaTracks TestClips::tracksOfTracksClip() {
    using Kind = MediaTrack::Kind;
    return {{Kind::Audio, 1, "eng", "Original", {}, true},
            {Kind::Audio, 2, "rus", "Дубляж", {}, false},
            {Kind::Subtitles, 1, "eng", {}, {}, true},
            {Kind::Subtitles, 2, "rus", {}, {}, false}};
}

namespace {

bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    // A short write counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

TestClips::TestClips() {
    // Written before ffmpeg runs, because the clip with several tracks reads en.srt and ru.srt as
    // inputs. Each holds a single cue shown for the first two seconds.
    for (const auto& [name, line] : {std::pair{"en.srt", "ENGLISH"}, std::pair{"ru.srt", "РУССКИЙ"},
                                     std::pair{kSubtitles, "EXTRA"}}) {
        if (!writeText(path(name), QByteArray("1\n00:00:00,000 --> 00:00:02,000\n") + line + "\n"))
            std::abort();
    }
    const QStringList& mpeg1 = kMpeg1;
    // In the kTracks clip the inputs are numbered 0 picture, 1 and 2 sound, 3 and 4 subtitles.
    // Each is mapped explicitly, since ffmpeg would otherwise take one stream of a kind. The
    // mapping order also decides which track a:0 or s:1 means in the metadata and default marks,
    // so moving an input means changing those too.
    const QList<QStringList> clips = {
        videoSource() + mpeg1 + QStringList{path("video.mpg")},
        videoSource() + QStringList{"-c:v", "mpeg2video", "-q:v", "4", "-f", "vob"} +
            QStringList{path("video.mpeg")},
        videoSource() + QStringList{"-c:v", "mpeg4", "-q:v", "4"} + QStringList{path("video.avi")},
        videoSource() + QStringList{"-c:v", "mpeg4", "-q:v", "4"} + QStringList{path("video.mov")},
        videoSource() + mpeg1 + QStringList{"-f", "mpeg"} + QStringList{path("video.dat")},
        videoSource() + audioSource() + mpeg1 + QStringList{"-c:a", "mp2"} +
            QStringList{path(kVideoWithAudio)},
        audioSource() + QStringList{path(kAudioOnly)},
        colourClip(QStringLiteral("red"), kLengthMs / 1000, path(kRed)),
        videoSource() + audioSource() +
            QStringList{"-f",
                        "lavfi",
                        "-i",
                        QStringLiteral("sine=frequency=880:duration=%1").arg(kLengthMs / 1000),
                        "-i",
                        path("en.srt"),
                        "-i",
                        path("ru.srt"),
                        "-map",
                        "0",
                        "-map",
                        "1",
                        "-map",
                        "2",
                        "-map",
                        "3",
                        "-map",
                        "4",
                        "-c:v",
                        "mpeg4",
                        "-c:a",
                        "mp2",
                        "-c:s",
                        "srt",
                        "-metadata:s:a:0",
                        "language=eng",
                        "-metadata:s:a:0",
                        "title=Original",
                        "-metadata:s:a:1",
                        "language=rus",
                        "-metadata:s:a:1",
                        "title=Дубляж",
                        "-metadata:s:s:0",
                        "language=eng",
                        "-metadata:s:s:1",
                        "language=rus",
                        "-disposition:a:0",
                        "default",
                        "-disposition:a:1",
                        "0",
                        "-disposition:s:0",
                        "default",
                        "-disposition:s:1",
                        "0",
                        path(kTracks)},
    };
    // Ends the test program at once, so no test runs on an incomplete set.
    if (!ffmpegAll(clips))
        std::abort();
    QFile text(path(kNotMedia));
    if (text.open(QIODevice::WriteOnly))
        text.write("These are notes, not a movie.\n");
    // Opening for writing creates the file, and closing it unwritten leaves it at zero bytes.
    QFile empty(path(kEmpty));
    if (empty.open(QIODevice::WriteOnly))
        empty.close();
}

const TestClips& TestClips::shared() {
    // A local static is built on the first call, so a run that never asks for clips does not start
    // ffmpeg here.
    static const TestClips clips;
    return clips;
}
