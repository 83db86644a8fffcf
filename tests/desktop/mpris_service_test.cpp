// The media-player service's rules, without a bus: what it reads from the controller, what its
// commands do and refuse, and what it announces.
#include "desktop/MprisService.h"
#include "DesktopFixture.h"

#include <limits>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

namespace {

// Calls the service directly and checks both ends: what reaches the fake player and the list, and
// what the service signals back. A command goes through the controller to the player; the change
// returns as propertiesChanged or seeked, which two spies record. announced() empties its record
// on each call, so tests call it once beforehand when only the next step's announcements are to
// count. seeks and the player's call list are cleared by hand for the same reason. The service
// speaks microseconds, the player and the slider milliseconds.
class Mpris : public DesktopTest {
protected:
    // The properties announced since the last call, the later values over the earlier.
    QVariantMap announced() {
        QVariantMap merged;
        // Without as_const the loop would run over a non-const list, which may make Qt copy it
        // first.
        for (const QList<QVariant>& signal : std::as_const(changes)) {
            EXPECT_EQ(signal.at(0).toString(), "org.mpris.MediaPlayer2.Player");
            const QVariantMap values = signal.at(1).toMap();
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                merged.insert(it.key(), it.value());
        }
        changes.clear();
        return merged;
    }
    // The id is stored as an object path, not as a string, so it has to be taken out by that type.
    // Without a track the result is empty.
    QString trackIdOf(const QVariantMap& metadata) const {
        return metadata.value("mpris:trackid").value<QDBusObjectPath>().path();
    }
    // An empty path stands for no current track.
    QDBusObjectPath currentTrack() const {
        return service.currentTrack().value_or(QDBusObjectPath());
    }

    int raised = 0;
    int quits = 0;
    MprisService service{controller, {[this] { ++raised; }, [this] { ++quits; }}};
    // The spies come after the service in the class, so they are made after it and destroyed
    // before it.
    QSignalSpy changes{&service, &MprisService::propertiesChanged};
    QSignalSpy seeks{&service, &MprisService::seeked};
};

TEST_F(Mpris, TheRootInterfaceNamesTheProgramAndWhatItOpens) {
    EXPECT_EQ(MprisService::identity(), "Tarnwick");
    EXPECT_EQ(MprisService::desktopEntry(), "org.tarnwick.Tarnwick");
    EXPECT_EQ(MprisService::supportedUriSchemes(), QStringList({"file"}));
    // The desktop entry's own list, whole.
    QFile entry(qEnvironmentVariable("TARNWICK_SOURCE_DIR") +
                "/data/org.tarnwick.Tarnwick.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    QStringList declared;
    // The prefix is 9 characters long. A list ending in a semicolon would give an empty last part,
    // which is skipped.
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("MimeType="))
            declared = QString::fromUtf8(line.mid(9)).split(';', Qt::SkipEmptyParts);
    // Without this, a missing MimeType line would let two empty lists pass as equal.
    ASSERT_FALSE(declared.isEmpty());
    // Compares the order as well as the contents.
    EXPECT_EQ(MprisService::supportedMimeTypes(), declared);
    EXPECT_TRUE(declared.contains("video/mpeg"));

    EXPECT_TRUE(service.canRaise());
    EXPECT_TRUE(service.canQuit());
    service.raise();
    service.quit();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(quits, 1);
    // Without the window's part, both do nothing.
    MprisService bare(controller, {});
    EXPECT_FALSE(bare.canRaise());
    EXPECT_FALSE(bare.canQuit());
    bare.raise();
    bare.quit();
}

TEST_F(Mpris, TheStatusFollowsThePlayerAndIsAnnouncedWhenItChanges) {
    EXPECT_EQ(service.playbackStatus(), "Stopped");
    addABC();
    play();
    EXPECT_EQ(service.playbackStatus(), "Playing");
    // This also empties the record, so the check after pause() sees only what pausing announced.
    EXPECT_EQ(announced().value("PlaybackStatus"), "Playing");
    pause();
    EXPECT_EQ(service.playbackStatus(), "Paused");
    EXPECT_EQ(announced().value("PlaybackStatus"), "Paused");
    // Nothing changed: nothing announced, tick after tick.
    runTicks(5);
    EXPECT_TRUE(announced().isEmpty());
    play();
    player.finish();
    // The end of the file is noticed at the next tick, not at the moment it happens.
    runTicks(1);
    EXPECT_EQ(announced().value("PlaybackStatus"), "Stopped");
}

TEST_F(Mpris, MetadataNamesTheEntryWhoseFileIsOpen) {
    EXPECT_TRUE(service.metadata().isEmpty());
    EXPECT_FALSE(service.currentTrack());
    add({"a.mpg", "with space ä.mpg"});
    // Playing starts at the focused row, here the second one.
    playlist.setFocusRow(1);
    play();
    const QVariantMap metadata = service.metadata();
    EXPECT_EQ(metadata.size(), 4);
    EXPECT_TRUE(trackIdOf(metadata).startsWith("/org/tarnwick/Tarnwick/Track/"));
    // The types matter as much as the values: they decide what goes out on the bus, an object path
    // here and a 64-bit number for the length.
    EXPECT_EQ(metadata.value("mpris:trackid").userType(), qMetaTypeId<QDBusObjectPath>());
    EXPECT_EQ(metadata.value("mpris:length").userType(), QMetaType::LongLong);
    EXPECT_EQ(metadata.value("mpris:length").toLongLong(), 2000000);
    EXPECT_EQ(metadata.value("xesam:title"), "with space ä.mpg");
    const QString url = metadata.value("xesam:url").toString();
    EXPECT_TRUE(url.startsWith("file:///")) << url.toStdString();
    // Escaped as UTF-8 bytes, and the line below turns it back into the path it came from.
    EXPECT_TRUE(url.endsWith("/with%20space%20%C3%A4.mpg")) << url.toStdString();
    EXPECT_EQ(QUrl(url).toLocalFile(), file("with space ä.mpg"));
    EXPECT_EQ(announced().value("Metadata").toMap(), metadata);

    // The file still open after the list was cleared is no entry's.
    controller.run([&] { controller.clearList(); });
    EXPECT_TRUE(service.metadata().isEmpty());
    const QVariantMap after = announced();
    // A missing key would also read as an empty map, so the key itself is checked first: the loss
    // of the metadata has to be announced.
    ASSERT_TRUE(after.contains("Metadata"));
    EXPECT_TRUE(after.value("Metadata").toMap().isEmpty());
}

TEST_F(Mpris, AnEntryKeepsItsTrackIdAndTheSamePathTwiceHasTwo) {
    // Rows 0 and 2 have the same path, so an id made from the path could not tell them apart.
    add({"a.mpg", "b.mpg", "a.mpg"});
    play();
    const QDBusObjectPath first = currentTrack();
    playlist.setFocusRow(2);
    controller.run([&] { controller.activateItem(); });
    const QDBusObjectPath third = currentTrack();
    EXPECT_NE(first, third);
    // Deleting b: the third entry, now the second row, is loaded again and keeps its id.
    select({1});
    // The selection decides what is deleted, row 1; the focus stays on the entry that is playing.
    playlist.setFocusRow(2);
    controller.run([&] { controller.deleteSelected(); });
    ASSERT_EQ(controller.loadedRow(), 1);
    // The entry moved from row 2 to row 1 and was loaded anew, so the id depends neither on the
    // row nor on the loading.
    EXPECT_EQ(currentTrack(), third);
    playlist.setFocusRow(0);
    controller.run([&] { controller.activateItem(); });
    EXPECT_EQ(currentTrack(), first);
}

TEST_F(Mpris, LoopStatusIsTheLoopOptionAndOtherValuesAreRefused) {
    EXPECT_EQ(service.loopStatus(), "None");
    service.setLoopStatus("Playlist");
    EXPECT_TRUE(controller.options().loop());
    EXPECT_EQ(announced().value("LoopStatus"), "Playlist");
    // The check box's way.
    controller.options().setLoop(false);
    EXPECT_EQ(service.loopStatus(), "None");
    EXPECT_EQ(announced().value("LoopStatus"), "None");
    // No mode repeats one track; nothing else is a mode. The value stays and is said again.
    for (const char* refused : {"Track", "playlist", "", "Shuffle"}) {
        SCOPED_TRACE(refused);
        service.setLoopStatus(QString::fromLatin1(refused));
        EXPECT_FALSE(controller.options().loop());
        // The value goes out although it did not change, so a client that already shows its own
        // choice learns the real one.
        EXPECT_EQ(announced(), QVariantMap({{"LoopStatus", "None"}}));
    }
}

TEST_F(Mpris, RateIsOneAndZeroPauses) {
    addABC();
    play();
    // The result is dropped on purpose: it clears what play() announced, so that the next
    // comparison can be exact.
    announced();
    service.setRate(2.0);
    // 2.0 is not taken over; the answer is the rate that still holds, and playing goes on.
    EXPECT_EQ(announced(), QVariantMap({{"Rate", 1.0}}));
    EXPECT_EQ(player.state(), PlayerState::Playing);
    service.setRate(0.0);
    EXPECT_EQ(player.state(), PlayerState::Paused);
    // The same end state as pausing: the list no longer counts as playing.
    EXPECT_FALSE(controller.isListPlaying());
}

TEST_F(Mpris, VolumeIsThePlayersWithinItsRange) {
    // Values outside 0 to 1 go to the nearer end. The cases run in order on one player, so before
    // the NaN the volume is already 1.0.
    const struct {
        double set;
        double expected;
    } cases[] = {{0.3, 0.3}, {-1.0, 0.0}, {1.0, 1.0}, {2.5, 1.0}, {std::nan(""), 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        service.setVolume(c.set);
        EXPECT_DOUBLE_EQ(player.volume(), c.expected);
        EXPECT_DOUBLE_EQ(service.volume(), c.expected);
        // Announced even where nothing moved: 2.5 comes after 1.0 and leaves the volume at 1.0.
        EXPECT_EQ(announced(), QVariantMap({{"Volume", c.expected}}));
    }
}

TEST_F(Mpris, VolumeIsWhatTheWindowLetsBeHeardAndFollowsItsChanges) {
    VolumeControl& volume = controller.volume();
    // Two steps down from 1.0 give 0.9, so one step is 0.05.
    volume.step(-2);
    EXPECT_DOUBLE_EQ(service.volume(), 0.9);
    EXPECT_EQ(announced(), QVariantMap({{"Volume", 0.9}}));
    // Muted in the window: nothing is heard, and the desktop's controls say so.
    volume.toggleMute();
    EXPECT_EQ(service.volume(), 0.0);
    EXPECT_EQ(announced(), QVariantMap({{"Volume", 0.0}}));
    // A level from the desktop is meant to be heard.
    service.setVolume(0.5);
    // Setting a level also ends the muting; otherwise the new 0.5 would be stored but not heard.
    EXPECT_FALSE(player.isMuted());
    EXPECT_DOUBLE_EQ(volume.level(), 0.5);
    EXPECT_DOUBLE_EQ(player.volume(), 0.5);
    EXPECT_EQ(announced(), QVariantMap({{"Volume", 0.5}}));
}

TEST_F(Mpris, TheCommandsDoWhatTheWindowsButtonsDoAndNothingWhereTheyHaveNoEffect) {
    // Nothing to play.
    service.play();
    service.playPause();
    service.pause();
    service.stop();
    // With an empty list the commands do not even reach the player.
    EXPECT_TRUE(player.calls().isEmpty());

    addABC();
    service.play();
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_TRUE(controller.isListPlaying());
    player.advance(500);
    // Cleared before each command that should do nothing, so that any call found afterwards is its
    // own.
    player.clearCalls();
    service.play();
    EXPECT_TRUE(player.calls().isEmpty()) << "playing already";
    service.pause();
    EXPECT_EQ(player.state(), PlayerState::Paused);
    EXPECT_FALSE(controller.isListPlaying());
    player.clearCalls();
    service.pause();
    EXPECT_TRUE(player.calls().isEmpty()) << "paused already: the window's pause would resume";
    service.play();
    // Resumed, not opened again, which is why the position is still 500.
    EXPECT_EQ(player.calls(), QStringList({"resume"}));
    EXPECT_EQ(player.position(), 500);
    // PlayPause is the button in front.
    service.playPause();
    EXPECT_EQ(player.state(), PlayerState::Paused);
    service.playPause();
    EXPECT_EQ(player.state(), PlayerState::Playing);
    EXPECT_TRUE(controller.isListPlaying());
    // Stop: at the start, stopped; a second stop has nothing to do.
    service.stop();
    EXPECT_EQ(service.playbackStatus(), "Stopped");
    EXPECT_EQ(player.position(), 0);
    // Stop ends the playing of the list too, not only that of the current file.
    EXPECT_FALSE(controller.isListPlaying());
    player.clearCalls();
    service.stop();
    EXPECT_TRUE(player.calls().isEmpty());
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("|").toStdString();
}

TEST_F(Mpris, TheAbilitiesFollowTheListAndThePlayer) {
    // In the order play, pause, seek, next, previous.
    const auto can = [this] {
        return QList<bool>{service.canPlay(), service.canPause(), service.canSeek(),
                           service.canGoNext(), service.canGoPrevious()};
    };
    EXPECT_EQ(can(), QList<bool>({false, false, false, false, false}));
    addABC();
    // Entries alone allow play and pause; seeking also needs an open file. On the first of three
    // entries there is a next one but none before it.
    EXPECT_EQ(can(), QList<bool>({true, true, false, true, false}));
    EXPECT_EQ(announced().value("CanPlay"), true);
    play();
    EXPECT_EQ(can(), QList<bool>({true, true, true, true, false}));
    // Twice, to reach the last entry, where next and previous change places.
    controller.run([&] { controller.next(); });
    controller.run([&] { controller.next(); });
    EXPECT_EQ(can(), QList<bool>({true, true, true, false, true}));
    announced();
    controller.options().setLoop(true);
    // On the last entry loop makes the first one reachable again, so the option alone changes an
    // ability.
    EXPECT_EQ(announced().value("CanGoNext"), true);
}

TEST_F(Mpris, NextAndPreviousMoveThroughTheList) {
    addABC();
    service.previous();
    EXPECT_TRUE(player.calls().isEmpty()) << "nothing before the first without loop";
    // Next from a stopped player opens the second entry and plays it at once.
    service.next();
    EXPECT_EQ(player.openedNames(), files({"b.mpg"}));
    EXPECT_EQ(service.playbackStatus(), "Playing");
    EXPECT_EQ(service.metadata().value("xesam:title"), "b.mpg");
    // A new track starts at its beginning, which is no seek: its metadata tells of it.
    player.advance(1000);
    runTicks(1);
    service.previous();
    EXPECT_EQ(player.openedNames().last(), file("a.mpg"));
    // The position was written, once and to 0, and yet no seek is signalled.
    EXPECT_EQ(player.positionWrites(), QList<int>({0}));
    EXPECT_EQ(seeks.count(), 0);
}

TEST_F(Mpris, SeekMovesByTheOffsetWithinTheTrackAndPastItsEndActsLikeNext) {
    constexpr qlonglong kMax = std::numeric_limits<qlonglong>::max();
    constexpr qlonglong kMin = std::numeric_limits<qlonglong>::min();
    // Offsets count from 1000 ms in a track of 2000 ms. 500000 gives 1500; -1000001 would be
    // before the start and stops at 0; 1000000 lands exactly on the end and still belongs to the
    // track. 1000001 is one microsecond past it and means next, so the end is judged before
    // rounding to milliseconds. An offset of 1 is lost in that rounding and leaves 1000.
    const struct {
        qlonglong offsetUs;
        int expectedMs; // -1: next
    } cases[] = {{500000, 1500},  {-400000, 600}, {-1000000, 0}, {-1000001, 0}, {kMin, 0},
                 {1000000, 2000}, {1000001, -1},  {kMax, -1},    {1, 1000},     {0, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetUs);
        // Each case starts afresh, because those that act like next leave another entry open.
        controller.run([&] { controller.clearList(); });
        addABC();
        controller.setCurrentIndex(0);
        play();
        pause();
        controller.run([&] { controller.seekTo(1000); });
        // The move to 1000 belongs to the setup and must not be counted.
        seeks.clear();
        service.seek(c.offsetUs);
        if (c.expectedMs < 0) {
            EXPECT_EQ(player.openedNames().last(), file("b.mpg"));
            EXPECT_EQ(player.position(), 0);
            EXPECT_EQ(seeks.count(), 0);
        } else {
            EXPECT_EQ(player.openedNames().last(), file("a.mpg"));
            EXPECT_EQ(player.position(), c.expectedMs);
            // Exactly one signal, even for offsets 0 and 1, which leave the position where it was.
            ASSERT_EQ(seeks.count(), 1);
            EXPECT_EQ(seeks.at(0).at(0).toLongLong(), qlonglong(c.expectedMs) * 1000);
        }
    }
    // Nothing open: nothing to seek in.
    controller.run([&] { controller.clearList(); });
    // Clearing the list leaves the file open in the player, so it is closed separately.
    player.close();
    player.clearCalls();
    service.seek(1000000);
    EXPECT_TRUE(player.calls().isEmpty());
}

TEST_F(Mpris, SetPositionOnlyForTheCurrentTrackAndWithinIt) {
    addABC();
    play();
    pause();
    const QDBusObjectPath track = currentTrack();
    player.clearCalls();
    // The first two name another track with a position that would fit; the others name the right
    // track with a position outside it, 2000001 by a single microsecond.
    const struct {
        QDBusObjectPath track;
        qlonglong positionUs;
    } ignored[] = {{QDBusObjectPath("/org/tarnwick/Tarnwick/Track/999"), 1000000},
                   {QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack"), 1000000},
                   {track, -1},
                   {track, 2000001},
                   {track, std::numeric_limits<qlonglong>::max()}};
    for (const auto& c : ignored) {
        service.setPosition(c.track, c.positionUs);
        EXPECT_TRUE(player.calls().isEmpty())
            << c.track.path().toStdString() << " " << c.positionUs;
    }
    EXPECT_EQ(seeks.count(), 0);
    // The part below a millisecond is cut off: 1234567 becomes 1234 ms, and the signal gives the
    // position reached, 1234000, not the one asked for.
    service.setPosition(track, 1234567);
    EXPECT_EQ(player.position(), 1234);
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_EQ(seeks.at(0).at(0).toLongLong(), 1234000);
    // The end itself is still within the track.
    service.setPosition(track, 2000000);
    EXPECT_EQ(player.position(), 2000);
    // The id of an entry no longer open is stale.
    controller.run([&] { controller.next(); });
    player.clearCalls();
    // The position would fit the new track too, so only the old id can stop the call.
    service.setPosition(track, 1000000);
    EXPECT_TRUE(player.calls().isEmpty());
}

TEST_F(Mpris, AMoveOfTheSliderIsASeek) {
    addABC();
    play();
    // Whatever starting the track may have signalled does not count.
    seeks.clear();
    slider.setValue(1500);
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_EQ(seeks.at(0).at(0).toLongLong(), 1500000);
    // The timer's own writes are playing, not seeking.
    player.advance(200);
    // The ticks carry the new position to the slider; if the service took those writes for the
    // user's, each would be a seek.
    runTicks(3);
    EXPECT_EQ(seeks.count(), 1);
}

TEST_F(Mpris, OnlyLocalFilesThatExistAreOpened) {
    // A folder exists but is not a file, so checking for existence alone would let it through.
    QDir(dir.path()).mkdir("folder");
    const QString a = file("a.mpg");
    // An empty result means refused. The host may be empty or localhost, a bare path without a
    // scheme is not a URI, and file:a.mpg has no absolute path.
    const struct {
        QString uri;
        QString expected;
    } cases[] = {
        {QUrl::fromLocalFile(a).toString(), a},
        {"file://localhost" + a, a},
        {QString::fromLatin1(QUrl::fromLocalFile(file("with space ä.mpg")).toEncoded()),
         file("with space ä.mpg")},
        {"file://elsewhere" + a, {}},
        {"http://example.com/a.mpg", {}},
        {"smb://host/share/a.mpg", {}},
        {a, {}},
        {"file:a.mpg", {}},
        {QUrl::fromLocalFile(file("missing.mpg")).toString(), {}},
        {QUrl::fromLocalFile(file("folder")).toString(), {}},
        {"", {}},
        {"file://", {}},
        {"not a uri at all %%%", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MprisService::localFileOf(c.uri), c.expected) << c.uri.toStdString();
}

TEST_F(Mpris, OpenAppendsTheFileAndPlaysIt) {
    addABC();
    // Takes a path, not a URI; localFileOf() does the conversion.
    service.open(file("song.wav"));
    EXPECT_EQ(playlist.count(), 4);
    // The new entry becomes the current one at the end of the list, and the three before it stay.
    EXPECT_EQ(controller.currentIndex(), 3);
    EXPECT_EQ(service.playbackStatus(), "Playing");
    EXPECT_EQ(service.metadata().value("xesam:title"), "song.wav");
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("|").toStdString();
}

} // namespace
