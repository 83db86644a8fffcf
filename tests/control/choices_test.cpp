// The picture's choices over the fake player: going on where a file was left, whichever way it
// opens again; the sound and subtitle choices kept for each file and their languages preferred
// for the next; subtitle files; the volume; and the menu that offers them.
#include "ChoiceChecks.h"
#include "CommandFixture.h"
#include "control/TrackNames.h"

#include <functional>
#include <ostream>
#include <QSignalSpy>

namespace {

using Kind = MediaTrack::Kind;

const QString kFilm = "/m/film.mkv";
const QString kOther = "/m/other.mkv";
const QString kShort = "/m/a.mpg";
const QString kSubtitles = "/m/film.ru.srt";
constexpr int kFilmMs = 120000;

// Two sound tracks (the first the file's default) and two subtitle tracks (the first shown by
// default), in two languages.
MediaTracks twoLanguages() {
    return {{Kind::Audio, 1, "eng", "Original", {}, true},
            {Kind::Audio, 2, "rus", "Дубляж", {}, false},
            {Kind::Subtitles, 1, "eng", {}, {}, true},
            {Kind::Subtitles, 2, "rus", {}, {}, false}};
}

class Choices : public CommandTest {
public:
    // For the ways a file opens again, below.
    using CommandTest::controller;
    using CommandTest::list;
    using CommandTest::play;
    using CommandTest::player;
    using CommandTest::runTicks;

    Choices() {
        for (const QString& file : {kFilm, kOther}) {
            player.addFile(file, kFilmMs);
            player.setTracks(file, twoLanguages());
        }
        player.addSubtitles(kSubtitles, "rus");
    }

    void open(const QStringList& files, bool play) {
        controller.run([&] { controller.openFiles(IncomingFiles(files, {}), play); });
    }
    void insert(int row, const QStringList& files) {
        controller.run([&] { controller.insertFiles(row, IncomingFiles(files, {})); });
    }
    // Plays the row as a double click does.
    void playRow(int row) {
        list().setFocusRow(row);
        activate();
    }

protected:
    // The film played to 0:40, then another file played in its place.
    void leaveFilmAt40() {
        add({kFilm, kOther});
        playRow(0);
        player.advance(40000);
        playRow(1);
        ASSERT_EQ(controller.memory().file(kFilm)->positionMs, 40000);
    }
    void expectAt(int ms) {
        EXPECT_EQ(player.position(), ms);
        EXPECT_EQ(slider.value(), ms);
    }
};

// A way a file opens again, after leaveFilmAt40().
struct Reopening {
    const char* name;
    std::function<void(Choices&)> reopen;
};

void PrintTo(const Reopening& way, std::ostream* os) {
    *os << way.name;
}

class ReopenedFilm : public Choices, public ::testing::WithParamInterface<Reopening> {};

TEST_P(ReopenedFilm, GoesOnWhereItWasLeft) {
    ASSERT_NO_FATAL_FAILURE(leaveFilmAt40());
    player.clearCalls();
    GetParam().reopen(*this);
    EXPECT_EQ(player.fileName(), kFilm);
    expectAt(40000);
    EXPECT_EQ(player.positionWrites().last(), 40000);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EveryWay, ReopenedFilm,
    ::testing::Values(
        Reopening{"the play button once stopped",
                  [](Choices& t) {
                      t.controller.run([&] { t.controller.stop(); });
                      t.list().setFocusRow(0);
                      t.play();
                  }},
        Reopening{"a double click", [](Choices& t) { t.playRow(0); }},
        Reopening{"previous",
                  [](Choices& t) { t.controller.run([&] { t.controller.previous(); }); }},
        Reopening{"auto-advance with the loop",
                  [](Choices& t) {
                      t.controller.options().setAutoAdvance(true);
                      t.controller.options().setLoop(true);
                      t.player.finish();
                      t.runTicks(10);
                  }},
        Reopening{"a launch or the desktop", [](Choices& t) { t.open({kFilm}, true); }},
        Reopening{"a drop on the list, then a double click", [](Choices& t) {
                      t.insert(0, {kFilm});
                      t.playRow(0);
                  }}));

TEST_F(Choices, TheRestoreAtStartOpensTheCurrentItemWhereItWasLeftAfterTheLoadSteps) {
    leaveFilmAt40();
    const PlaybackMemory kept = controller.memory();
    // The next run: the same list, the film current, the memory read back.
    Playlist nextList;
    SliderRange nextSlider;
    FakeView nextView;
    player.close();
    player.clearCalls();
    Controller next(nextList, player, nextSlider, nextView);
    next.positionTimer().stop();
    next.setMemory(kept);
    nextList.setItems({kFilm, kOther});
    nextList.setFocusRow(0);
    next.setCurrentIndex(0);
    next.restoreCurrentItem();
    next.openPendingItem();
    // The load steps as ever (the file opens at its start), then the place it was left.
    EXPECT_EQ(player.calls(), QStringList({"open", "setPosition"}));
    EXPECT_EQ(player.positionWrites(), QList<int>({40000}));
    EXPECT_EQ(player.position(), 40000);
    EXPECT_EQ(nextSlider.value(), 40000);
    EXPECT_EQ(player.state(), PlayerState::Stopped);
    // Play goes on from there.
    next.run([&] { next.play(); });
    player.advance(1000);
    EXPECT_EQ(player.position(), 41000);
    EXPECT_TRUE(nextView.errors.isEmpty()) << nextView.errors.join("|").toStdString();
}

TEST_F(Choices, AFilmPlayedToItsEndOrStartedOverOpensAtItsStart) {
    leaveFilmAt40();
    playRow(0);
    expectAt(40000);
    player.finish();
    runTicks(10);
    EXPECT_FALSE(controller.memory().file(kFilm));
    playRow(1);
    playRow(0);
    expectAt(0);

    player.advance(30000);
    runTicks(10);
    ASSERT_EQ(controller.memory().file(kFilm)->positionMs, 30000);
    QSignalSpy seeked(&controller, &Controller::seeked);
    controller.run([&] { controller.startOver(); });
    EXPECT_EQ(player.position(), 0);
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_EQ(seeked.size(), 1);
    EXPECT_FALSE(controller.memory().file(kFilm));
    playRow(1);
    playRow(0);
    expectAt(0);
}

TEST_F(Choices, ClipsShorterThanAMinuteAndTheCheckOffAlwaysOpenAtTheirStart) {
    player.addFile(kShort, ChoiceCommands::kMinResumeLengthMs - 1);
    add({kShort, kOther});
    playRow(0);
    player.advance(30000);
    playRow(1);
    EXPECT_FALSE(controller.memory().file(kShort));
    playRow(0);
    expectAt(0);

    // The check off: nothing resumes, and what is kept stays as it was.
    playRow(1);
    player.advance(50000);
    playRow(0);
    ASSERT_EQ(controller.memory().file(kOther)->positionMs, 50000);
    controller.options().setResume(false);
    playRow(1);
    expectAt(0);
    player.advance(5000);
    playRow(0);
    EXPECT_EQ(controller.memory().file(kOther)->positionMs, 50000);
    controller.options().setResume(true);
    playRow(1);
    expectAt(50000);
}

TEST_F(Choices, WhereTheOpenFileIsIsNotedOnceASecondWhilePlaying) {
    add({kFilm});
    playRow(0);
    player.advance(5000);
    runTicks(9);
    EXPECT_FALSE(controller.memory().file(kFilm));
    runTicks(1);
    EXPECT_EQ(controller.memory().file(kFilm)->positionMs, 5000);
    // Paused, the memory stays as it is: nothing to write again.
    pause();
    const quint64 revision = controller.memory().revision();
    runTicks(20);
    EXPECT_EQ(controller.memory().revision(), revision);
}

TEST_F(Choices, TheSoundChosenIsKeptForTheFileAndItsLanguagePreferredForTheNext) {
    add({kFilm, kOther});
    playRow(0);
    EXPECT_EQ(selectedTrack(player, Kind::Audio), 1);
    controller.run([&] { controller.selectAudioTrack(2); });
    EXPECT_EQ(selectedTrack(player, Kind::Audio), 2);
    EXPECT_EQ(controller.memory().file(kFilm)->audio, TrackChoice::track(2));
    EXPECT_EQ(controller.memory().preference().audio, "rus");
    // The next file opens with the language chosen, as the engine picks it.
    playRow(1);
    EXPECT_EQ(player.openedPreference().audio, "rus");
    EXPECT_EQ(selectedTrack(player, Kind::Audio), 2);
    // Another choice there changes the preference, not the film's own choice.
    controller.run([&] { controller.selectAudioTrack(1); });
    EXPECT_EQ(controller.memory().preference().audio, "eng");
    playRow(0);
    EXPECT_EQ(selectedTrack(player, Kind::Audio), 2);
    // A track the file lacks is refused and changes nothing.
    controller.run([&] { controller.selectAudioTrack(3); });
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(controller.memory().file(kFilm)->audio, TrackChoice::track(2));
}

TEST_F(Choices, NoSubtitlesIsKeptForTheFileAndPreferredForTheNext) {
    add({kFilm, kOther});
    playRow(0);
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 1);
    controller.run([&] { controller.selectSubtitleTrack(0); });
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 0);
    EXPECT_EQ(controller.memory().file(kFilm)->subtitles, TrackChoice::off());
    EXPECT_TRUE(controller.memory().preference().subtitlesOff);
    playRow(1);
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 0);
    // Russian subtitles there: preferred from then on, the film keeps none.
    controller.run([&] { controller.selectSubtitleTrack(2); });
    EXPECT_EQ(controller.memory().preference(), (LanguagePreference{"", "rus", false}));
    playRow(0);
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 0);
}

TEST_F(Choices, SubtitleFilesGoToTheOpenFileAndNeverIntoTheList) {
    // With nothing open there is nothing to show them with.
    open({kSubtitles}, true);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(kSubtitles)) << errors.first().toStdString();
    EXPECT_EQ(list().count(), 0);
    errors.clear();

    // Dropped with their film on the picture: the film plays with them.
    open({kFilm, kSubtitles}, true);
    EXPECT_EQ(list().items(), QStringList({kFilm}));
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 3);
    EXPECT_EQ(player.tracks().last().externalFile, kSubtitles);
    EXPECT_EQ(controller.memory().file(kFilm)->subtitles, TrackChoice::subtitleFile(kSubtitles));
    EXPECT_EQ(controller.memory().preference().subtitles, "rus");

    // Dropped on the list: the same, and loaded once however often they come.
    controller.run([&] { controller.selectSubtitleTrack(1); });
    insert(0, {kSubtitles});
    EXPECT_EQ(list().count(), 1);
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 3);
    EXPECT_EQ(player.tracks().size(), 5);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();

    // Opened again, the film shows them again.
    add({kOther});
    playRow(1);
    player.clearCalls();
    playRow(0);
    EXPECT_TRUE(player.calls().contains("addSubtitleFile"));
    EXPECT_EQ(selectedTrack(player, Kind::Subtitles), 3);
}

TEST_F(Choices, AChoiceTheFileNoLongerAllowsIsPassedOver) {
    add({kFilm, kOther});
    playRow(0);
    controller.run([&] { controller.selectAudioTrack(2); });
    controller.run([&] { controller.addSubtitleFiles({kSubtitles}); });
    playRow(1);
    // The film lost its second sound track and its subtitle file since.
    player.setTracks(kFilm, twoLanguages().first(1));
    PlaybackMemory memory = controller.memory();
    memory.keep(kFilm, {40000, TrackChoice::track(2), TrackChoice::subtitleFile("/m/gone.srt")});
    controller.setMemory(memory);
    playRow(0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_EQ(selectedTrack(player, Kind::Audio), 1);
    expectAt(40000);
}

TEST_F(Choices, TheVolumeStepsMutesAndStaysWithinItsLimits) {
    VolumeControl& volume = controller.volume();
    QSignalSpy changed(&volume, &VolumeControl::changed);
    EXPECT_EQ(volume.level(), 1.0);
    volume.step(1);
    EXPECT_EQ(volume.level(), 1.0);
    EXPECT_EQ(changed.size(), 0);
    volume.step(-3);
    EXPECT_DOUBLE_EQ(volume.level(), 0.85);
    EXPECT_DOUBLE_EQ(player.volume(), 0.85);
    // A level the desktop set moves onto the steps.
    volume.setLevel(0.33);
    volume.step(1);
    EXPECT_DOUBLE_EQ(volume.level(), 0.4);
    volume.toggleMute();
    EXPECT_TRUE(player.isMuted());
    EXPECT_EQ(volume.heard(), 0.0);
    EXPECT_DOUBLE_EQ(volume.level(), 0.4);
    // A new level is meant to be heard.
    volume.step(1);
    EXPECT_FALSE(player.isMuted());
    EXPECT_DOUBLE_EQ(volume.heard(), 0.45);
    volume.step(-100);
    EXPECT_EQ(volume.level(), 0.0);
    EXPECT_EQ(changed.size(), 6);
    EXPECT_EQ(controller.memory().volume(), 0.0);
    // Read back from the memory of an earlier run, the player hears it at once.
    PlaybackMemory earlier;
    earlier.setVolume(0.7);
    earlier.setMuted(true);
    controller.setMemory(earlier);
    EXPECT_EQ(player.volume(), 0.7);
    EXPECT_TRUE(player.isMuted());
}

TEST_F(Choices, TheMenuOffersWhatTheOpenFileHas) {
    EXPECT_EQ(menuTexts(controller.pictureMenu(false)),
              QStringList({"Продолжать с места остановки *", "Во весь экран"}));
    EXPECT_EQ(menuTexts(controller.pictureMenu(true)),
              QStringList({"Продолжать с места остановки *", "Во весь экран *"}));

    player.addAudioFile("/m/song.wav", kFilmMs);
    player.setTracks("/m/song.wav", {{Kind::Audio, 1, {}, {}, {}, true}});
    add({"/m/song.wav", kFilm});
    playRow(0);
    const QList<MenuItem> song = controller.pictureMenu(false);
    EXPECT_EQ(menuTexts(song), QStringList({"Звуковая дорожка", "---", "Начать сначала",
                                            "Продолжать с места остановки *", "Во весь экран"}));
    EXPECT_EQ(menuTexts(song[0].submenu), QStringList({"1 *"}));

    playRow(1);
    controller.options().setResume(false);
    const QList<MenuItem> film = controller.pictureMenu(false);
    EXPECT_EQ(menuTexts(film), QStringList({"Звуковая дорожка", "Субтитры", "---", "Начать сначала",
                                            "Продолжать с места остановки", "Во весь экран"}));
    EXPECT_EQ(menuTexts(film[0].submenu),
              QStringList({"1. Английский (Original) *", "2. Русский (Дубляж)"}));
    EXPECT_EQ(menuTexts(film[1].submenu),
              QStringList({"Без субтитров", "1. Английский *", "2. Русский", "---",
                           "Загрузить субтитры..."}));
    EXPECT_EQ(film[0].submenu[1].command, MenuItem::Command::AudioTrack);
    EXPECT_EQ(film[0].submenu[1].track, 2);
    EXPECT_EQ(film[1].submenu[0].command, MenuItem::Command::SubtitleTrack);
    EXPECT_EQ(film[1].submenu[0].track, 0);
    EXPECT_EQ(film[1].submenu[4].command, MenuItem::Command::LoadSubtitles);
    EXPECT_EQ(film[3].shortcut, "Home");
    EXPECT_EQ(film[5].shortcut, "F11");

    controller.run([&] { controller.selectSubtitleTrack(0); });
    EXPECT_EQ(menuTexts(controller.pictureMenu(false)[1].submenu).first(), "Без субтитров *");
}

} // namespace

namespace {

TEST(TrackNames, NameLanguagesInTheWindowsLanguageAndTracksByWhatIsKnown) {
    const std::pair<const char*, const char*> languages[] = {
        {"eng", "Английский"},
        {"en", "Английский"},
        {"en-US", "Английский"},
        {"rus", "Русский"},
        {"ger", "Немецкий"},
        {"deu", "Немецкий"},
        {"fre", "Французский"},
        {"jpn", "Японский"},
        {"ell", "Греческий"},
        // Known to Qt, not to the table: Qt's name.
        {"swa", "Swahili"},
        // No language, or one nobody knows.
        {"und", ""},
        {"", ""},
        {"zxx", ""},
        {"qqq", "qqq"}};
    for (const auto& [code, name] : languages)
        EXPECT_EQ(TrackNames::language(code), QString::fromUtf8(name)) << code;

    const std::pair<MediaTrack, const char*> tracks[] = {
        {{Kind::Audio, 1, "eng", "Director's commentary", {}, false},
         "1. Английский (Director's commentary)"},
        {{Kind::Audio, 2, "rus", {}, {}, false}, "2. Русский"},
        // A title that only repeats the language is left out.
        {{Kind::Audio, 3, "eng", "English", {}, false}, "3. Английский"},
        {{Kind::Audio, 4, "rus", "Русский", {}, false}, "4. Русский"},
        {{Kind::Audio, 5, {}, "Stereo", {}, false}, "5. Stereo"},
        {{Kind::Audio, 6, {}, {}, {}, false}, "6"},
        {{Kind::Subtitles, 3, {}, {}, "/films/Шинель.ru.srt", false}, "3. Шинель.ru.srt"},
    };
    for (const auto& [track, text] : tracks)
        EXPECT_EQ(TrackNames::track(track), QString::fromUtf8(text)) << text;
}

} // namespace
