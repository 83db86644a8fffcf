// The engine on real files: every container, the failures of Open and names that must be taken
// as plain local paths.
#include "common/Exception.h"
#include "PlayerRig.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

MpvPlayerOptions headless() {
    return MpvPlayerOptions{"null", "null"};
}

// The message of the MediaError that opening the file raises; empty when it opens.
QString openFailure(MpvPlayer& player, const QString& fileName) {
    player.setFileName(fileName);
    try {
        player.open();
    } catch (const MediaError& e) {
        return e.message();
    }
    return {};
}

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

class Engine : public ::testing::Test {
protected:
    const TestClips& clips = TestClips::shared();
    MpvPlayer player{headless()};
};

TEST_F(Engine, EveryContainerOpensWithItsLengthAndSeeksWithinAFrame) {
    const int frame = TestClips::kFrameMs;
    QStringList names = TestClips::videoClips();
    names << TestClips::kVideoWithAudio << TestClips::kAudioOnly;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        player.setFileName(clips.path(name));
        ASSERT_NO_THROW(player.open());
        EXPECT_NEAR(player.length(), TestClips::kLengthMs, frame);
        // Targets between key frames, from stopped and from paused.
        for (bool paused : {false, true}) {
            if (paused) {
                player.play();
                player.togglePause();
            }
            for (int target : {1450, 530, 1130, 70}) {
                player.setPosition(target);
                EXPECT_NEAR(player.position(), target, frame)
                    << "target " << target << (paused ? " paused" : " stopped");
            }
            EXPECT_EQ(player.state(), paused ? PlayerState::Paused : PlayerState::Stopped);
        }
    }
}

TEST_F(Engine, AnAudioOnlyFileEndsStoppedAtItsLength) {
    EngineRig rig;
    rig.player().setFileName(clips.path(TestClips::kAudioOnly));
    rig.player().open();
    rig.player().setPosition(rig.player().length() - 500);
    rig.player().play();
    rig.runToEnd();
    EXPECT_EQ(rig.player().state(), PlayerState::Stopped);
    EXPECT_EQ(rig.player().position(), rig.player().length());
    // Moved back from the end it stays put until played.
    rig.player().setPosition(500);
    rig.pass(1800);
    rig.player().play();
    rig.pass(300);
    EXPECT_EQ(rig.player().state(), PlayerState::Playing);
    EXPECT_GT(rig.player().position(), 500);
    EXPECT_LT(rig.player().position(), 1500);
}

TEST_F(Engine, OpenFailuresSayWhatIsWrongWithTheFile) {
    QTemporaryDir scratch;
    const QString fifo = scratch.filePath("pipe.mpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString playlist = scratch.filePath("list.mpg");
    {
        QFile file(playlist);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#EXTM3U\n" + QFile::encodeName(clips.path("video.mpg")) + "\n");
    }
    const struct {
        const char* what;
        QString fileName;
        QString message;
    } cases[] = {
        {"missing", clips.path("gone.mpg"),
         QStringLiteral("The file %1 does not exist").arg(quoted(clips.path("gone.mpg")))},
        {"inside a file", clips.path("video.mpg/x.mpg"),
         QStringLiteral("The file %1 does not exist").arg(quoted(clips.path("video.mpg/x.mpg")))},
        {"no name", QString(), QStringLiteral("The file \"\" does not exist")},
        {"empty", clips.path(TestClips::kEmpty),
         QStringLiteral("The file %1 is empty").arg(quoted(clips.path(TestClips::kEmpty)))},
        {"not media", clips.path(TestClips::kNotMedia),
         QStringLiteral("The file %1 cannot be played: Unrecognized file format")
             .arg(quoted(clips.path(TestClips::kNotMedia)))},
        {"folder", clips.dir(),
         QStringLiteral("%1 is a folder, not a media file").arg(quoted(clips.dir()))},
        {"name too long", clips.path(QString(300, 'x')),
         QStringLiteral("The file %1 cannot be read: File name too long")
             .arg(quoted(clips.path(QString(300, 'x'))))},
        {"pipe", fifo, QStringLiteral("%1 is not a regular file").arg(quoted(fifo))},
        {"playlist", playlist,
         QStringLiteral("The file %1 is a playlist, not a media file").arg(quoted(playlist))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file open before a failed Open is closed all the same.
        player.setFileName(clips.path("video.mpg"));
        player.open();
        EXPECT_EQ(openFailure(player, c.fileName), c.message);
        EXPECT_EQ(player.state(), PlayerState::NotReady);
        EXPECT_EQ(player.position(), 0);
    }
    // Nothing of the failed opens lingers: a good file opens and plays.
    EXPECT_EQ(openFailure(player, clips.path("video.avi")), QString());
    player.play();
    EXPECT_EQ(player.state(), PlayerState::Playing);
}

TEST_F(Engine, OpenGivesUpWhenTheEngineTakesTooLong) {
    MpvPlayerOptions impatient = headless();
    impatient.openTimeoutMs = 0;
    MpvPlayer hasty(impatient);
    const QString message = openFailure(hasty, clips.path("video.mpg"));
    EXPECT_EQ(message, QStringLiteral("The file %1 did not open within 0 seconds; gave up")
                           .arg(quoted(clips.path("video.mpg"))));
    EXPECT_EQ(hasty.state(), PlayerState::NotReady);
}

// mpv's own output for the render API, asked for without a render context, cannot start.
// mpv 0.35 then ends even a file with sound; 0.40 plays its sound alone. Either way the open
// fails with the same clear error, and sound alone plays.
TEST_F(Engine, AVideoOutputThatCannotStartIsNotABrokenFile) {
    MpvPlayer blind(MpvPlayerOptions{"libmpv", "null"});
    for (const char* name : {"video.mpg", TestClips::kVideoWithAudio}) {
        const QString video = clips.path(name);
        EXPECT_EQ(openFailure(blind, video),
                  QStringLiteral("The video output could not start, so %1 cannot be shown")
                      .arg(quoted(video)));
        EXPECT_EQ(blind.state(), PlayerState::NotReady);
    }
    EXPECT_EQ(openFailure(blind, clips.path(TestClips::kAudioOnly)), QString());
    EXPECT_NEAR(blind.length(), TestClips::kLengthMs, TestClips::kFrameMs);
}

// Restores the working folder when the test is done with it.
class CurrentDirGuard {
public:
    CurrentDirGuard() : saved_(QDir::currentPath()) {}
    ~CurrentDirGuard() { QDir::setCurrent(saved_); }

private:
    QString saved_;
};

TEST_F(Engine, EveryNameIsAPlainLocalPath) {
    QTemporaryDir folder;
    CurrentDirGuard cwd;
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const QString names[] = {
        "http://127.0.0.1:9/x.mpg",
        "av://lavfi:testsrc",
        "edl://x.mpg",
        "file:///x.mpg",
        "--help.mpg",
        "-",
        "name with spaces.mpg",
        "quotes \"double\" 'single'.mpg",
        "back\\slash.mpg",
        "%41 percent.mpg",
        "~",
        QString::fromUtf8("Видео üñí.mpg"),
        "line\nbreak.mpg",
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString absolute = folder.filePath(name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(absolute).path()));
        for (const QString& fileName : {name, absolute}) {
            ASSERT_TRUE(QFile::copy(clips.path("video.mpg"), absolute));
            EXPECT_EQ(openFailure(player, fileName), QString()) << "as " << fileName.toStdString();
            // The clip itself, not whatever a protocol of that name would have given.
            EXPECT_NEAR(player.length(), TestClips::kLengthMs, TestClips::kFrameMs);
            player.close();
            ASSERT_TRUE(QFile::remove(absolute));
            EXPECT_TRUE(openFailure(player, fileName).endsWith("does not exist"))
                << "as " << fileName.toStdString();
        }
    }
}

} // namespace
