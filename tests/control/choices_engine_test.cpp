// The picture's choices with the real player (no video or sound output): the menu lists the
// tracks the engine finds in a film of two sound tracks and two subtitle tracks in two
// languages, a choice switches the track that plays, and the choice and its language hold when
// the film opens again and for the next film; subtitle files beside a film and loaded for it.
#include "ChoiceChecks.h"
#include "control/Controller.h"
#include "control/ControlView.h"
#include "control/SliderRange.h"
#include "media/MpvPlayer.h"
#include "playlist/Playlist.h"
#include "support/TestClips.h"
#include "support/TestPrinting.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Kind = MediaTrack::Kind;

class NoView : public ControlView {
public:
    void showPauseButton(bool) override {}
    void repaintVideo() override {}
    void repaintSlider() override {}
    void showError(const QString& message) override { errors << message; }
    QStringList errors;
};

// Two films of two sound tracks (English, the default, and Russian) and two subtitle tracks
// (English, the default, and Russian); a film with a subtitle file named as it beside it; and a
// subtitle file on its own.
class TrackClips : public ClipFolder {
public:
    TrackClips() {
        const TestClips& shared = TestClips::shared();
        if (!QFile::copy(shared.path(TestClips::kTracks), path("film.mkv")) ||
            !QFile::copy(shared.path(TestClips::kTracks), path("second.mkv")) ||
            !QFile::copy(shared.path(TestClips::kSubtitles), path("extra.srt")) ||
            !QFile::copy(shared.path(TestClips::kSubtitles), path("beside.srt")))
            return;
        make({TestClips::colourClip("black", 2, path("beside.mpg"))});
    }
};

const TrackClips& clips() {
    static const TrackClips made;
    return made;
}

// The controller over the real player; the list holds the test's clips.
class EngineChoices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(clips().ok());
        controller.positionTimer().stop();
        playlist.append(
            {clips().path("film.mkv"), clips().path("second.mkv"), clips().path("beside.mpg")});
    }
    void playRow(int row) {
        playlist.setFocusRow(row);
        controller.run([&] { controller.activateItem(); });
        ASSERT_TRUE(view.errors.isEmpty()) << view.errors.join("|").toStdString();
    }

    Playlist playlist;
    MpvPlayer player{MpvPlayerOptions{"null", "null"}};
    SliderRange slider;
    NoView view;
    Controller controller{playlist, player, slider, view};
};

TEST_F(EngineChoices, TheMenuListsTheFilmsTracksWithThePlayingOnesChecked) {
    playRow(0);
    const QList<MenuItem> menu = controller.pictureMenu(false);
    ASSERT_EQ(menuTexts(menu), QStringList({"Звуковая дорожка", "Субтитры", "---", "Начать сначала",
                                            "Продолжать с места остановки *", "Во весь экран"}));
    EXPECT_EQ(menuTexts(menu[0].submenu),
              QStringList({"1. Английский (Original) *", "2. Русский (Дубляж)"}));
    EXPECT_EQ(menuTexts(menu[1].submenu),
              QStringList({"Без субтитров", "1. Английский *", "2. Русский", "---",
                           "Загрузить субтитры..."}));
}

TEST_F(EngineChoices, AChoiceSwitchesThePlayingTrackAndHoldsForTheFilmAndItsLanguageForTheNext) {
    playRow(0);
    controller.run([&] { controller.selectAudioTrack(2); });
    controller.run([&] { controller.selectSubtitleTrack(0); });
    ASSERT_TRUE(view.errors.isEmpty()) << view.errors.join("|").toStdString();
    EXPECT_EQ(selectedTrack(player, Kind::Audio), 2);
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 0);
    EXPECT_EQ(player.state(), PlayerState::Playing);

    // The next film opens with Russian sound and no subtitles, though it marks others default.
    playRow(1);
    EXPECT_EQ(selectedTrack(player, Kind::Audio), 2);
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 0);
    // Russian subtitles there; English sound.
    controller.run([&] { controller.selectSubtitleTrack(2); });
    controller.run([&] { controller.selectAudioTrack(1); });
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 2);

    // The first film keeps its own choice against the preference.
    playRow(0);
    EXPECT_EQ(selectedTrack(player, Kind::Audio), 2);
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 0);
    playRow(1);
    EXPECT_EQ(selectedTrack(player, Kind::Audio), 1);
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 2);

    // The next run: another player, the memory read back.
    const PlaybackMemory kept = controller.memory();
    Playlist nextList;
    MpvPlayer nextPlayer{MpvPlayerOptions{"null", "null"}};
    SliderRange nextSlider;
    NoView nextView;
    Controller next(nextList, nextPlayer, nextSlider, nextView);
    next.positionTimer().stop();
    next.setMemory(kept);
    nextList.setItems({clips().path("film.mkv")});
    next.restoreCurrentItem();
    next.openPendingItem();
    ASSERT_TRUE(nextView.errors.isEmpty()) << nextView.errors.join("|").toStdString();
    EXPECT_EQ(selectedTrack(nextPlayer, Kind::Audio), 2);
    EXPECT_EQ(selectedTrack(nextPlayer, Kind::Subtitles), 0);
}

TEST_F(EngineChoices, ASubtitleFileBesideTheFilmShowsAndOneLoadedIsAddedOnce) {
    playRow(2);
    MediaTracks tracks = player.tracks();
    ASSERT_EQ(tracks.size(), 1);
    EXPECT_EQ(tracks[0].externalFile, clips().path("beside.srt"));
    EXPECT_TRUE(tracks[0].selected);

    for (int time = 0; time < 2; ++time) {
        controller.run([&] { controller.addSubtitleFiles({clips().path("extra.srt")}); });
        ASSERT_TRUE(view.errors.isEmpty()) << view.errors.join("|").toStdString();
        tracks = player.tracks();
        ASSERT_EQ(tracks.size(), 2) << time;
        EXPECT_EQ(tracks[1].externalFile, clips().path("extra.srt"));
        EXPECT_TRUE(tracks[1].selected);
        controller.run([&] { controller.selectSubtitleTrack(1); });
    }
    // No sound in this film: no sound tracks to choose.
    const QList<MenuItem> menu = controller.pictureMenu(false);
    ASSERT_EQ(menuTexts(menu), QStringList({"Субтитры", "---", "Начать сначала",
                                            "Продолжать с места остановки *", "Во весь экран"}));
    EXPECT_EQ(menuTexts(menu[0].submenu),
              QStringList({"Без субтитров", "1. beside.srt *", "2. extra.srt", "---",
                           "Загрузить субтитры..."}));
    // Not subtitles at all: the engine says so, and the film plays on with what it had.
    controller.run([&] { controller.addSubtitleFiles({clips().path("beside.mpg")}); });
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].contains("cannot be shown as subtitles"))
        << view.errors[0].toStdString();
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 1);
}

} // namespace
