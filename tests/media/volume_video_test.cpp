// Whether the open file has a picture, and the volume: the same cases for the engine and the
// fake.
#include "media/MpvPlayer.h"
#include "support/FakePlayer.h"
#include "support/TestClips.h"
#include "support/TestPrinting.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// A player with a video file and a file with sound only.
struct Rig {
    // Held through the interface, so the cases cannot tell which player they drive.
    std::unique_ptr<MediaPlayer> player;
    QString video;
    QString audio;
};

struct RigKind {
    const char* name;
    // Called in SetUp for each test; the volume test relies on a new player to find the initial
    // 1.0.
    std::function<Rig()> make;
};

void PrintTo(const RigKind& kind, std::ostream* os) {
    *os << kind.name;
}

class PictureAndVolume : public ::testing::TestWithParam<RigKind> {
protected:
    void SetUp() override { rig_ = GetParam().make(); }
    MediaPlayer& player() { return *rig_.player; }
    void open(const QString& file) {
        player().setFileName(file);
        player().open();
    }
    Rig rig_;
};

TEST_P(PictureAndVolume, OnlyAnOpenFileWithVideoHasAPicture) {
    EXPECT_FALSE(player().hasVideo());
    open(rig_.video);
    EXPECT_TRUE(player().hasVideo());
    player().play();
    EXPECT_TRUE(player().hasVideo());
    // Opened over the video without a close, so the open itself must clear the picture.
    open(rig_.audio);
    EXPECT_FALSE(player().hasVideo());
    // Brings the picture back, so that close has one to take away.
    open(rig_.video);
    player().close();
    EXPECT_FALSE(player().hasVideo());
}

TEST_P(PictureAndVolume, TheVolumeIsKeptAcrossFilesAndLimited) {
    EXPECT_DOUBLE_EQ(player().volume(), 1.0);
    // Before any file, then across opens.
    player().setVolume(0.25);
    open(rig_.video);
    // Compared with a small margin, as a volume may come back slightly rounded.
    EXPECT_NEAR(player().volume(), 0.25, 1e-6);
    open(rig_.audio);
    EXPECT_NEAR(player().volume(), 0.25, 1e-6);
    // Values outside 0 to 1 go to the nearer end: -3.0 gives 0.0 and 7.5 gives 1.0, and the
    // infinities behave the same way.
    const struct {
        double set;
        double expected;
    } cases[] = {{0.0, 0.0},
                 {0.5, 0.5},
                 {1.0, 1.0},
                 {-3.0, 0.0},
                 {7.5, 1.0},
                 {std::numeric_limits<double>::infinity(), 1.0},
                 {-std::numeric_limits<double>::infinity(), 0.0}};
    for (const auto& c : cases) {
        player().setVolume(c.set);
        EXPECT_NEAR(player().volume(), c.expected, 1e-6) << c.set;
    }
    // Not a number leaves it as it was.
    player().setVolume(0.5);
    // Follows a write of 0.5, so that treating it as either limit, 0.0 or 1.0, would be noticed.
    player().setVolume(std::nan(""));
    EXPECT_NEAR(player().volume(), 0.5, 1e-6);
}

// The last argument names each test after its kind, so a failure shows which player it came from.
INSTANTIATE_TEST_SUITE_P(
    , PictureAndVolume,
    ::testing::Values(RigKind{"Fake",
                              [] {
                                  // Kept as a FakePlayer until its files are added, because Rig
                                  // exposes only the MediaPlayer interface.
                                  auto fake = std::make_unique<FakePlayer>();
                                  fake->addFile("/m/video.mpg", 2000);
                                  fake->addAudioFile("/m/audio.wav", 2000);
                                  return Rig{std::move(fake), "/m/video.mpg", "/m/audio.wav"};
                              }},
                      RigKind{"Engine",
                              [] {
                                  const TestClips& clips = TestClips::shared();
                                  // With mpv's null outputs the files play without a window or a
                                  // sound device.
                                  return Rig{
                                      std::make_unique<MpvPlayer>(MpvPlayerOptions{"null", "null"}),
                                      clips.path("video.mpg"), clips.path(TestClips::kAudioOnly)};
                              }}),
    [](const ::testing::TestParamInfo<RigKind>& info) { return std::string(info.param.name); });

} // namespace
