// The same cases for the engine and the fake, so that command tests on the fake hold for the
// program.
#include "common/Exception.h"
#include "PlayerRig.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using RigFactory = std::function<std::unique_ptr<PlayerRig>()>;

// Pairs a name with a factory instead of holding a finished rig, so that SetUp builds a new player
// for each test and none is handed on from one case to the next. The instantiation at the end
// lists two kinds, and each TEST_P here runs once with each.
struct RigKind {
    // Also becomes the suffix of the test name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    RigFactory make;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// output would show the bytes of the struct.
void PrintTo(const RigKind& kind, std::ostream* os) {
    *os << kind.name;
}

class PlayerBehaviour : public ::testing::TestWithParam<RigKind> {
protected:
    void SetUp() override { rig_ = GetParam().make(); }

    MediaPlayer& player() { return rig_->player(); }

    // Does not close first. Tests call it in loops and over a playing file, relying on open() to
    // replace what was open and to start stopped at 0, which OpenStopsAtTheStart checks.
    void openGoodFile() {
        player().setFileName(rig_->goodFile());
        player().open();
    }

    std::unique_ptr<PlayerRig> rig_;
};

// nameOf uses the value as an array index, so the order here must match its names. A new operation
// also needs a case in run, and a place in the list in expectNothingOpen if it should fail there.
enum class Op { Play, Stop, Pause, Resume, WritePosition, ReadLength };

// Turns an operation into a call, so that scripts and loops can hold operations as data. What the
// player throws passes through to the caller.
void run(MediaPlayer& player, Op op) {
    switch (op) {
    case Op::Play:
        return player.play();
    case Op::Stop:
        return player.stop();
    case Op::Pause:
        return player.togglePause();
    case Op::Resume:
        return player.resume();
    case Op::WritePosition:
        // A fixed target well inside the good file, where a write of 1000 is also expected to
        // land. At the end of the file the next play would rewind instead of going on.
        return player.setPosition(500);
    case Op::ReadLength:
        (void)player.length();
        return;
    }
}

const char* nameOf(Op op) {
    static const char* const names[] = {"Play", "Stop", "Pause", "Resume", "Position :=", "Length"};
    return names[int(op)];
}

// State and position can be read with nothing open, and a second close is harmless, but length
// counts with the operations that fail. Shared by the tests for a new player, a closed one and one
// whose open failed, so that all three end up alike.
void expectNothingOpen(MediaPlayer& player) {
    EXPECT_EQ(player.state(), PlayerState::NotReady);
    EXPECT_EQ(player.position(), 0);
    EXPECT_NO_THROW(player.close());
    for (Op op : {Op::Play, Op::Stop, Op::Pause, Op::Resume, Op::WritePosition, Op::ReadLength}) {
        try {
            run(player, op);
            // Not FAIL, which would return at once: the remaining operations are still tried.
            ADD_FAILURE() << nameOf(op) << " did not fail with nothing open";
        } catch (const MediaError& e) {
            EXPECT_EQ(e.message(), "No MCI device open") << nameOf(op);
        }
    }
}

TEST_P(PlayerBehaviour, WithNothingOpenReadsAreQuietAndOperationsFail) {
    expectNothingOpen(player());
}

TEST_P(PlayerBehaviour, AfterCloseNothingIsOpen) {
    openGoodFile();
    // Closes from playing rather than from stopped, so close itself has to end the playback.
    player().play();
    player().close();
    expectNothingOpen(player());
}

// As the list moves on: the file that ended is closed, and the next one opens at its start and
// plays; also while one plays on.
TEST_P(PlayerBehaviour, AfterCloseTheNextOpenStartsAfresh) {
    for (bool ended : {true, false}) {
        SCOPED_TRACE(ended ? "ended" : "playing");
        openGoodFile();
        // Starts near the end for two reasons: runToEnd has only 300 ms to cover, and a position
        // kept by mistake would be far from the 0 expected after the next open.
        player().setPosition(player().length() - 300);
        player().play();
        if (ended)
            rig_->runToEnd();
        player().close();
        EXPECT_EQ(player().state(), PlayerState::NotReady);
        // Lets time go by with nothing open; a player still counting would show a position above
        // 0.
        rig_->pass(300);
        EXPECT_EQ(player().position(), 0);
        openGoodFile();
        EXPECT_EQ(player().state(), PlayerState::Stopped);
        EXPECT_EQ(player().position(), 0);
        player().play();
        rig_->pass(300);
        EXPECT_EQ(player().state(), PlayerState::Playing);
        EXPECT_GT(player().position(), 0);
        // Separates a fresh start from a continued one: about 300 ms in is below half the length,
        // while anything carried over from length - 300 is above it.
        EXPECT_LT(player().position(), player().length() / 2);
    }
}

TEST_P(PlayerBehaviour, FailedOpenClosesTheFileThatWasOpen) {
    openGoodFile();
    player().setFileName(rig_->missingFile());
    try {
        player().open();
        // Ends the test here, since the checks after the catch make sense only when the open has
        // failed.
        FAIL() << "a missing file opened";
    } catch (const MediaError& e) {
        // Only the file name and the ending are fixed; the words between may differ between the
        // two players.
        EXPECT_TRUE(e.message().contains(rig_->missingFile())) << e.what();
        EXPECT_TRUE(e.message().endsWith("does not exist")) << e.what();
    }
    expectNothingOpen(player());
}

TEST_P(PlayerBehaviour, OpenStopsAtTheStart) {
    openGoodFile();
    EXPECT_EQ(player().state(), PlayerState::Stopped);
    EXPECT_EQ(player().position(), 0);
    // The length is measured by the player and may differ a little from the nominal one, so it
    // gets the rig's tolerance, while the start is exactly 0.
    EXPECT_NEAR(player().length(), TestClips::kLengthMs, rig_->tolerance());
    // Opening again, also while playing, starts over.
    player().play();
    // Gives the second open a position other than 0 to reset.
    rig_->pass(200);
    player().open();
    EXPECT_EQ(player().state(), PlayerState::Stopped);
    EXPECT_EQ(player().position(), 0);
}

struct Step {
    Op op;
    // The state read straight after the operation, with no time passed in between: a change must
    // be visible once the call returns.
    PlayerState expected;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
};

TEST_P(PlayerBehaviour, ModesFollowTheOperations) {
    using M = PlayerState;
    const Script scripts[] = {
        {"pause toggles",
         {{Op::Play, M::Playing},
          {Op::Pause, M::Paused},
          {Op::Pause, M::Playing},
          {Op::Pause, M::Paused}}},
        {"pause does nothing when stopped",
         {{Op::Pause, M::Stopped},
          {Op::Play, M::Playing},
          {Op::Stop, M::Stopped},
          {Op::Pause, M::Stopped}}},
        {"resume continues a paused file or plays a stopped one",
         {{Op::Resume, M::Playing},
          {Op::Pause, M::Paused},
          {Op::Resume, M::Playing},
          {Op::Stop, M::Stopped},
          {Op::Resume, M::Playing}}},
        {"play goes on from paused",
         {{Op::Play, M::Playing}, {Op::Pause, M::Paused}, {Op::Play, M::Playing}}},
        {"stop from paused",
         {{Op::Play, M::Playing}, {Op::Pause, M::Paused}, {Op::Stop, M::Stopped}}},
        {"position writes stop a playing file and keep a paused one paused",
         {{Op::Play, M::Playing},
          {Op::WritePosition, M::Stopped},
          {Op::WritePosition, M::Stopped},
          {Op::Play, M::Playing},
          {Op::Pause, M::Paused},
          {Op::WritePosition, M::Paused},
          {Op::Pause, M::Playing}}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        // Each script starts from stopped at 0. Without this, the second would begin in the Paused
        // state that the first one ends in, and its first step would fail.
        openGoodFile();
        for (std::size_t i = 0; i < script.steps.size(); ++i) {
            run(player(), script.steps[i].op);
            EXPECT_EQ(player().state(), script.steps[i].expected)
                << "after step " << i + 1 << ", " << nameOf(script.steps[i].op);
        }
    }
}

TEST_P(PlayerBehaviour, PositionMovesOnlyWhilePlaying) {
    openGoodFile();
    player().play();
    rig_->pass(300);
    player().togglePause();
    const int paused = player().position();
    EXPECT_GT(paused, 0);
    rig_->pass(200);
    // Compared exactly, without tolerance: a paused position may not drift at all.
    EXPECT_EQ(player().position(), paused);
    player().resume();
    rig_->pass(200);
    EXPECT_GT(player().position(), paused);
}

TEST_P(PlayerBehaviour, PositionWritesLandAndAreLimitedToTheFile) {
    openGoodFile();
    const int length = player().length();
    // Goes forward to 1000, back to 120, then beyond both ends: -500 becomes 0, and length + 5000
    // becomes length.
    const struct {
        int target;
        int expected;
    } cases[] = {{1000, 1000}, {120, 120}, {-500, 0}, {length + 5000, length}, {0, 0}};
    for (const auto& c : cases) {
        player().setPosition(c.target);
        EXPECT_NEAR(player().position(), c.expected, rig_->tolerance()) << "target " << c.target;
    }
    // A paused file resumes from the written position.
    player().play();
    player().togglePause();
    player().setPosition(1000);
    player().resume();
    EXPECT_EQ(player().state(), PlayerState::Playing);
    // Only a lower bound, because the file is playing again and may already have moved past 1000.
    EXPECT_GE(player().position(), 1000 - rig_->tolerance());
}

TEST_P(PlayerBehaviour, AFileThatEndsIsStoppedAtItsLengthAndPlayStartsItAgain) {
    openGoodFile();
    const int length = player().length();
    player().setPosition(length - 300);
    player().play();
    rig_->runToEnd();
    EXPECT_EQ(player().state(), PlayerState::Stopped);
    EXPECT_EQ(player().position(), length);
    player().play();
    EXPECT_EQ(player().state(), PlayerState::Playing);
    // Play at the end has to rewind. The bound is half the length, not 0, since playback may have
    // advanced before the position is read.
    EXPECT_LT(player().position(), length / 2);
}

TEST_P(PlayerBehaviour, WritingTheLengthMovesToTheEndAndPlayRewinds) {
    // Writing the length from playing and from stopped must give the same result: stopped, at the
    // end.
    for (Op before : {Op::Play, Op::Stop}) {
        SCOPED_TRACE(nameOf(before));
        openGoodFile();
        run(player(), before);
        const int length = player().length();
        player().setPosition(length);
        EXPECT_EQ(player().position(), length);
        EXPECT_EQ(player().state(), PlayerState::Stopped);
        player().play();
        EXPECT_LT(player().position(), length / 2);
        EXPECT_EQ(player().state(), PlayerState::Playing);
    }
}

TEST_P(PlayerBehaviour, ResumeAtTheEndPlaysFromTheStart) {
    openGoodFile();
    player().play();
    player().togglePause();
    const int length = player().length();
    player().setPosition(length);
    // Unlike a playing file, a paused one keeps its state when moved to the end, so it is the
    // toggle that has to rewind.
    EXPECT_EQ(player().state(), PlayerState::Paused);
    player().togglePause();
    EXPECT_EQ(player().state(), PlayerState::Playing);
    EXPECT_LT(player().position(), length / 2);
}

// --- tracks, subtitles, mute ----------------------------------------------------------------

int selectedTrack(const MediaPlayer& player, MediaTrack::Kind kind) {
    // Gives the id of the first selected track of the kind, or 0 for none, the same 0 that
    // selectSubtitleTrack takes to switch subtitles off.
    for (const MediaTrack& t : player.tracks())
        if (t.kind == kind && t.selected)
            return t.id;
    return 0;
}

TEST_P(PlayerBehaviour, TracksAreTheOpenFilesWithItsDefaultsChosen) {
    EXPECT_TRUE(player().tracks().isEmpty());
    player().setFileName(rig_->tracksFile());
    player().open();
    EXPECT_EQ(player().tracks(), TestClips::tracksOfTracksClip());
    // Opened over the other file without a close, so the open itself must drop the old tracks; the
    // good file lists none.
    openGoodFile();
    EXPECT_TRUE(player().tracks().isEmpty());
    player().close();
    EXPECT_TRUE(player().tracks().isEmpty());
}

TEST_P(PlayerBehaviour, ChoosingATrackSwitchesToItAndATrackTheFileLacksIsRefused) {
    using Kind = MediaTrack::Kind;
    // Wrapped in std::function because each lambda has its own type and an initializer list needs
    // a single one.
    for (const auto& choose :
         {std::function<void()>([&] { player().selectAudioTrack(1); }),
          std::function<void()>([&] { player().selectSubtitleTrack(0); }),
          std::function<void()>([&] { player().addSubtitleFile(rig_->subtitleFile()); })}) {
        try {
            choose();
            ADD_FAILURE() << "a choice with nothing open did not fail";
        } catch (const MediaError& e) {
            EXPECT_EQ(e.message(), "No MCI device open");
        }
    }
    player().setFileName(rig_->tracksFile());
    player().open();
    player().play();
    player().selectAudioTrack(2);
    player().selectSubtitleTrack(2);
    EXPECT_EQ(selectedTrack(player(), Kind::Audio), 2);
    EXPECT_EQ(selectedTrack(player(), Kind::Subtitles), 2);
    player().selectSubtitleTrack(0);
    EXPECT_EQ(selectedTrack(player(), Kind::Subtitles), 0);
    // Audio 0 is refused although subtitle 0 is a valid choice. A refusal must leave the chosen
    // track and the playback as they were.
    for (const auto& refused : {std::function<void()>([&] { player().selectAudioTrack(3); }),
                                std::function<void()>([&] { player().selectAudioTrack(0); }),
                                std::function<void()>([&] { player().selectSubtitleTrack(5); })})
        EXPECT_THROW(refused(), MediaError);
    EXPECT_EQ(selectedTrack(player(), Kind::Audio), 2);
    EXPECT_EQ(player().state(), PlayerState::Playing);
}

TEST_P(PlayerBehaviour, ThePreferredLanguagesChooseTheTracksOfEachOpen) {
    using Kind = MediaTrack::Kind;
    const struct {
        LanguagePreference preference;
        int audio;
        int subtitles;
    } cases[] = {
        {{"rus", "rus", false}, 2, 2},
        {{"rus", {}, true}, 2, 0},
        // A language the file lacks: its defaults.
        {{"fre", "fre", false}, 1, 1},
        {{}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preference.audio.toStdString() + "/" + c.preference.subtitles.toStdString());
        // Set before the open, which is when the tracks are chosen.
        player().setLanguagePreference(c.preference);
        player().setFileName(rig_->tracksFile());
        player().open();
        EXPECT_EQ(selectedTrack(player(), Kind::Audio), c.audio);
        EXPECT_EQ(selectedTrack(player(), Kind::Subtitles), c.subtitles);
        // A choice made in the file does not carry over to the next open.
        player().selectAudioTrack(c.audio == 1 ? 2 : 1);
        // Picks a track other than the expected one. The first case leaves subtitles on 1 where
        // the second expects 0, so a choice carried over would show.
        player().selectSubtitleTrack(c.subtitles == 2 ? 1 : 2);
    }
}

TEST_P(PlayerBehaviour, ASubtitleFileIsShownAsATrackAndAMissingOneIsNamed) {
    player().setFileName(rig_->tracksFile());
    player().open();
    player().addSubtitleFile(rig_->subtitleFile());
    const MediaTrack added = player().tracks().last();
    EXPECT_EQ(added.kind, MediaTrack::Kind::Subtitles);
    // Ids count within a kind: the clip has subtitles 1 and 2, so the added file becomes 3.
    EXPECT_EQ(added.id, 3);
    EXPECT_EQ(added.externalFile, rig_->subtitleFile());
    EXPECT_TRUE(added.selected);
    try {
        player().addSubtitleFile(rig_->missingFile() + ".srt");
        FAIL() << "a missing subtitle file loaded";
    } catch (const MediaError& e) {
        EXPECT_TRUE(e.message().contains(rig_->missingFile() + ".srt")) << e.what();
        EXPECT_TRUE(e.message().endsWith("does not exist")) << e.what();
    }
    // The clip's four tracks and the one added; the failed load left nothing behind.
    EXPECT_EQ(player().tracks().size(), 5);
    // Gone with the file.
    player().setFileName(rig_->tracksFile());
    player().open();
    EXPECT_EQ(player().tracks(), TestClips::tracksOfTracksClip());
}

TEST_P(PlayerBehaviour, MuteKeepsTheVolumeAndHoldsAcrossFiles) {
    player().setVolume(0.6);
    player().setMuted(true);
    openGoodFile();
    EXPECT_TRUE(player().isMuted());
    // The volume reads as set, not as 0, while muted, so unmuting needs no second setVolume.
    EXPECT_DOUBLE_EQ(player().volume(), 0.6);
    player().setFileName(rig_->tracksFile());
    player().open();
    EXPECT_TRUE(player().isMuted());
    player().setMuted(false);
    EXPECT_FALSE(player().isMuted());
    EXPECT_DOUBLE_EQ(player().volume(), 0.6);
}

// The prefix is left empty, so a test is named like PlayerBehaviour.OpenStopsAtTheStart/Fake.
INSTANTIATE_TEST_SUITE_P(
    , PlayerBehaviour,
    ::testing::Values(
        RigKind{"Fake", []() -> std::unique_ptr<PlayerRig> { return std::make_unique<FakeRig>(); }},
        RigKind{"Engine",
                []() -> std::unique_ptr<PlayerRig> { return std::make_unique<EngineRig>(); }}),
    [](const ::testing::TestParamInfo<RigKind>& info) { return std::string(info.param.name); });

} // namespace
