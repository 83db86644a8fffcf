#include "support/TestClips.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QFile>
#include <QProcess>
#include <vector>

namespace {

// A lavfi source with its own options, e.g. "testsrc" or "color=c=red".
QStringList videoSource(const QString& source = QStringLiteral("testsrc")) {
    const QChar separator = source.contains(QLatin1Char('=')) ? QLatin1Char(':') : QLatin1Char('=');
    return {"-f", "lavfi", "-i",
            QStringLiteral("%1%2size=160x120:rate=25:duration=%3")
                .arg(source, separator)
                .arg(TestClips::kLengthMs / 1000)};
}

QStringList audioSource() {
    return {"-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:duration=%1").arg(TestClips::kLengthMs / 1000)};
}

} // namespace

namespace {

void startFfmpeg(QProcess& process, const QStringList& args) {
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + args);
}

bool succeeded(QProcess& process) {
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

bool TestClips::ffmpeg(const QStringList& args) {
    QProcess process;
    startFfmpeg(process, args);
    return succeeded(process);
}

TestClips::TestClips() {
    struct Clip {
        const char* name;
        QStringList args;
    };
    const QStringList mpeg1 = {"-c:v", "mpeg1video", "-q:v", "4"};
    const QList<Clip> clips = {
        {"video.mpg", videoSource() + mpeg1},
        {"video.mpeg", videoSource() + QStringList{"-c:v", "mpeg2video", "-q:v", "4", "-f", "vob"}},
        {"video.avi", videoSource() + QStringList{"-c:v", "mpeg4", "-q:v", "4"}},
        {"video.mov", videoSource() + QStringList{"-c:v", "mpeg4", "-q:v", "4"}},
        {"video.dat", videoSource() + mpeg1 + QStringList{"-f", "mpeg"}},
        {kVideoWithAudio, videoSource() + audioSource() + mpeg1 + QStringList{"-c:a", "mp2"}},
        {kAudioOnly, audioSource()},
        {kRed, videoSource(QStringLiteral("color=c=red")) + mpeg1},
    };
    // All at once: most of each run is ffmpeg starting up.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const Clip& clip : clips) {
        processes.push_back(std::make_unique<QProcess>());
        startFfmpeg(*processes.back(),
                    clip.args + QStringList{path(QString::fromLatin1(clip.name))});
    }
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (!succeeded(*processes[i])) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", clips[i].name);
            std::abort();
        }
    }
    QFile text(path(kNotMedia));
    if (text.open(QIODevice::WriteOnly))
        text.write("These are notes, not a movie.\n");
    QFile empty(path(kEmpty));
    if (empty.open(QIODevice::WriteOnly))
        empty.close();
}

const TestClips& TestClips::shared() {
    static const TestClips clips;
    return clips;
}
