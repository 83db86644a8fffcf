// The media-player service on a session bus of the test's own, driven by playerctl, a real
// client, and by raw calls for what playerctl does not send.
#include "desktop/MprisService.h"
#include "DesktopFixture.h"
#include "support/DbusSession.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QUrl>

namespace {

// The service's signals as a client on the bus receives them.
class BusListener : public QObject {
    Q_OBJECT
public:
    // In order of arrival and not cleared during a test, so a search sees everything since
    // SetUp().
    QList<QVariantMap> changes;
    // Positions in microseconds, as the bus carries them.
    QList<qlonglong> seeks;

public slots:
    // SetUp() connects this by its signature as text, so the parameter types here and in the
    // SLOT() there must stay the same.
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList&) {
        // PropertiesChanged is one signal for all interfaces at the path; its first argument tells
        // whose properties changed.
        if (interface == QLatin1String("org.mpris.MediaPlayer2.Player"))
            changes << changed;
    }
    void seeked(qlonglong position) { seeks << position; }
};

// One private bus serves the whole suite, while each test gets its own service, listener and pair
// of connections. The service publishes on one connection and the listener subscribes on the
// other, so what the listener records has travelled over the bus. Commands come from child
// processes started on the same bus, and their effect is read from the controller, the player and
// the playlist in this process.
class MprisBus : public DesktopTest {
protected:
    // Runs before the first fixture is constructed, which the connection members need: their
    // initialisers already use bus_.
    static void SetUpTestSuite() { bus_ = std::make_unique<DbusSession>(); }
    static void TearDownTestSuite() { bus_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(bus_->isRunning());
        ASSERT_TRUE(service.publish(serviceConnection));
        // The plain name shows that no service of an earlier test still holds it; otherwise this
        // one would get the name with an instance suffix, and the calls below would go to the
        // wrong player.
        ASSERT_EQ(service.serviceName(), "org.mpris.MediaPlayer2.tarnwick");
        const QString name = service.serviceName();
        const QString path = "/org/mpris/MediaPlayer2";
        // Signatures are matched at run time, so a mismatch shows only in the result of connect().
        ASSERT_TRUE(clientConnection.connect(
            name, path, "org.freedesktop.DBus.Properties", "PropertiesChanged", &listener,
            SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        ASSERT_TRUE(clientConnection.connect(name, path, "org.mpris.MediaPlayer2.Player", "Seeked",
                                             &listener, SLOT(seeked(qlonglong))));
    }
    void TearDown() override {
        // Qt keeps connections in a list by name, and the next test asks for the same names again.
        // Removed here, the old ones cannot be handed out a second time.
        QDBusConnection::disconnectFromBus(serviceConnection.name());
        QDBusConnection::disconnectFromBus(clientConnection.name());
    }

    // playerctl on the player; its output without the line's end.
    QString playerctl(const QStringList& args) {
        // The service answers from this process, so events have to be handled while the child
        // waits for its reply.
        const DbusSession::Result r =
            bus_->run("playerctl", QStringList{"--player=tarnwick"} + args);
        // A failed command is reported with its arguments and the test goes on with whatever was
        // printed. ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.errors.toStdString();
        return r.output.trimmed();
    }
    // A raw call with dbus-send; its exit code.
    int dbusSend(const QStringList& args) {
        // With --print-reply dbus-send waits for the answer and exits non-zero on an error reply;
        // without it a refused call would look like a good one.
        return bus_
            ->run("dbus-send",
                  QStringList{"--session", "--print-reply",
                              "--dest=org.mpris.MediaPlayer2.tarnwick", "/org/mpris/MediaPlayer2"} +
                      args)
            .exitCode;
    }
    // Percent-encoded and therefore plain ASCII, so Latin-1 loses nothing: a space becomes %20 and
    // ä becomes %C3%A4.
    QString uriOf(const QString& name) const {
        return QString::fromLatin1(QUrl::fromLocalFile(file(name)).toEncoded());
    }

    static std::unique_ptr<DbusSession> bus_;
    QDBusConnection serviceConnection = bus_->connect("service");
    QDBusConnection clientConnection = bus_->connect("client");
    int quits = 0;
    // Raise gets no callback and Quit only counts, so a Quit from the bus does not end the test
    // program.
    MprisService service{controller, {{}, [this] { ++quits; }}};
    BusListener listener;
};

std::unique_ptr<DbusSession> MprisBus::bus_;

TEST_F(MprisBus, PlayerctlFindsThePlayerAndReadsItsState) {
    EXPECT_EQ(bus_->run("playerctl", {"--list-all"}).output.trimmed(), "tarnwick");
    EXPECT_EQ(playerctl({"status"}), "Stopped");
    addABC();
    play();
    EXPECT_EQ(playerctl({"status"}), "Playing");
    EXPECT_EQ(playerctl({"metadata", "xesam:title"}), "a.mpg");
    EXPECT_EQ(playerctl({"metadata", "xesam:url"}), uriOf("a.mpg"));
    // Microseconds: the player's 2000 ms.
    EXPECT_EQ(playerctl({"metadata", "mpris:length"}), "2000000");
    EXPECT_TRUE(playerctl({"metadata", "mpris:trackid"}).contains("/org/tarnwick/Tarnwick/Track/"));
    EXPECT_EQ(playerctl({"loop"}), "None");
    EXPECT_EQ(playerctl({"volume"}).toDouble(), 1.0);
}

TEST_F(MprisBus, PlayerctlCommandsReachTheControllerOnceAnswered) {
    addABC();
    playerctl({"play"});
    // The call is answered before the controller acts on it, so playerctl may be back while the
    // command is still queued. Each command below is followed by such a wait.
    ASSERT_TRUE(waitWithEvents([&] { return player.state() == PlayerState::Playing; }));
    EXPECT_TRUE(controller.isListPlaying());
    playerctl({"play-pause"});
    ASSERT_TRUE(waitWithEvents([&] { return player.state() == PlayerState::Paused; }));
    EXPECT_EQ(playerctl({"status"}), "Paused");
    playerctl({"play-pause"});
    ASSERT_TRUE(waitWithEvents([&] { return player.state() == PlayerState::Playing; }));
    playerctl({"next"});
    ASSERT_TRUE(waitWithEvents([&] { return controller.currentIndex() == 1; }));
    EXPECT_EQ(playerctl({"metadata", "xesam:title"}), "b.mpg");
    playerctl({"previous"});
    ASSERT_TRUE(waitWithEvents([&] { return controller.currentIndex() == 0; }));
    playerctl({"pause"});
    ASSERT_TRUE(waitWithEvents([&] { return player.state() == PlayerState::Paused; }));
    // Absolute (SetPosition with the current track id) and relative (Seek).
    playerctl({"position", "1.5"});
    ASSERT_TRUE(waitWithEvents([&] { return player.position() == 1500; }));
    EXPECT_EQ(playerctl({"position"}).toDouble(), 1.5);
    // One second back from 1.5 s, so 500 ms.
    playerctl({"position", "1-"});
    ASSERT_TRUE(waitWithEvents([&] { return player.position() == 500; }));
    playerctl({"stop"});
    ASSERT_TRUE(waitWithEvents([&] { return player.state() == PlayerState::Stopped; }));
    EXPECT_EQ(player.position(), 0);
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("|").toStdString();
}

TEST_F(MprisBus, LoopVolumeAndOpenFromPlayerctl) {
    playerctl({"loop", "Playlist"});
    // Read without a wait: a property write, unlike a command, has taken effect by the time
    // playerctl is back.
    EXPECT_TRUE(controller.options().loop());
    EXPECT_EQ(playerctl({"loop"}), "Playlist");
    playerctl({"loop", "None"});
    EXPECT_FALSE(controller.options().loop());
    playerctl({"volume", "0.25"});
    EXPECT_DOUBLE_EQ(player.volume(), 0.25);

    playerctl({"open", uriOf("with space ä.mpg")});
    ASSERT_TRUE(waitWithEvents([&] { return player.state() == PlayerState::Playing; }));
    // The escaped URI arrives in the list as the plain path.
    EXPECT_EQ(playlist.items(), files({"with space ä.mpg"}));
    EXPECT_EQ(playerctl({"metadata", "xesam:title"}), "with space ä.mpg");
}

TEST_F(MprisBus, ChangesAndSeeksAreSignalledOnTheBus) {
    addABC();
    play();
    // The status may come in any of several signals, so all those received so far are searched at
    // each try.
    ASSERT_TRUE(waitWithEvents([&] {
        for (const QVariantMap& changed : listener.changes)
            if (changed.value("PlaybackStatus") == "Playing")
                return true;
        return false;
    }));
    // Metadata arrives as a map inside the map, the track id as an object path.
    QVariantMap metadata;
    // The last announcement that carries metadata wins.
    for (const QVariantMap& changed : listener.changes)
        if (changed.contains("Metadata"))
            metadata = qdbus_cast<QVariantMap>(changed.value("Metadata"));
    EXPECT_EQ(metadata.value("xesam:title"), "a.mpg");
    EXPECT_TRUE(metadata.value("mpris:trackid").canConvert<QDBusObjectPath>());
    // A move of the slider.
    slider.setValue(700);
    ASSERT_TRUE(waitWithEvents([&] { return !listener.seeks.isEmpty(); }));
    // The slider counts milliseconds, so 700 becomes 700000. There is exactly one entry: starting
    // the track was not signalled as a seek.
    EXPECT_EQ(listener.seeks, QList<qlonglong>({700000}));
}

TEST_F(MprisBus, BadCallsAreRefusedOrIgnoredAndChangeNothing) {
    addABC();
    play();
    // Paused, there is a current track for SetPosition to name and a position of 0 that any
    // wrongly accepted call would change.
    pause();
    const QString iface = "org.mpris.MediaPlayer2.Player";
    // Not a local file, or none there: refused with an error.
    EXPECT_NE(dbusSend({iface + ".OpenUri", "string:http://example.com/a.mpg"}), 0);
    EXPECT_NE(dbusSend({iface + ".OpenUri", "string:" + uriOf("missing.mpg")}), 0);
    // A stale track id, a position outside the file: ignored.
    EXPECT_EQ(dbusSend({iface + ".SetPosition", "objpath:/org/tarnwick/Tarnwick/Track/999",
                        "int64:1000000"}),
              0);
    // The track is the right one here, so only the negative position can be the reason to ignore
    // the call.
    EXPECT_EQ(dbusSend({iface + ".SetPosition", "objpath:" + service.currentTrack().value().path(),
                        "int64:-5"}),
              0);
    // Values the properties cannot take.
    EXPECT_EQ(dbusSend({"org.freedesktop.DBus.Properties.Set", "string:" + iface,
                        "string:LoopStatus", "variant:string:Track"}),
              0);
    // A string where a number belongs is an error, whereas "Track" above had the right type and
    // was merely not taken over.
    EXPECT_NE(dbusSend({"org.freedesktop.DBus.Properties.Set", "string:" + iface, "string:Volume",
                        "variant:string:loud"}),
              0);
    EXPECT_NE(dbusSend({iface + ".NoSuchMethod"}), 0);
    // The queued calls have run by the time another call is answered.
    EXPECT_EQ(playerctl({"status"}), "Paused");
    EXPECT_EQ(playlist.count(), 3);
    EXPECT_EQ(player.position(), 0);
    EXPECT_FALSE(controller.options().loop());
    EXPECT_DOUBLE_EQ(player.volume(), 1.0);
    EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("|").toStdString();
    // The greatest offset acts like Next; the least goes to the start.
    EXPECT_EQ(dbusSend({iface + ".Seek", "int64:9223372036854775807"}), 0);
    ASSERT_TRUE(waitWithEvents([&] { return controller.currentIndex() == 1; }));
    // Moves off the start, so that the return to 0 can be seen.
    player.advance(700);
    EXPECT_EQ(dbusSend({iface + ".Seek", "int64:-9223372036854775808"}), 0);
    ASSERT_TRUE(waitWithEvents([&] { return player.position() == 0; }));
    // Going back beyond the start stays in the same track and does not act like Previous.
    EXPECT_EQ(controller.currentIndex(), 1);
}

TEST_F(MprisBus, QuitAndASecondCopy) {
    EXPECT_EQ(dbusSend({"org.mpris.MediaPlayer2.Quit"}), 0);
    ASSERT_TRUE(waitWithEvents([&] { return quits == 1; }));
    // Raise has nothing to raise here: it answers and does nothing.
    EXPECT_EQ(dbusSend({"org.mpris.MediaPlayer2.Raise"}), 0);
    // Another copy on the bus takes the name with its process id.
    QDBusConnection other = bus_->connect("other");
    {
        // The first service still holds the plain name on its own connection. The block ends this
        // second one before its connection is dropped.
        MprisService second(controller, {});
        ASSERT_TRUE(second.publish(other));
        EXPECT_EQ(second.serviceName(), QStringLiteral("org.mpris.MediaPlayer2.tarnwick.instance%1")
                                            .arg(QCoreApplication::applicationPid()));
    }
    QDBusConnection::disconnectFromBus("other");
}

TEST(MprisWithoutBus, PublishingOnNoBusFailsQuietly) {
    Playlist playlist;
    FakePlayer player;
    SliderRange slider;
    QuietView view;
    Controller controller(playlist, player, slider, view);
    MprisService service(controller, {});
    // Connecting to an address that does not exist gives an unconnected object, not an exception;
    // publish() has to notice and return false.
    EXPECT_FALSE(service.publish(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"))));
    // The connection was made under a name, so it is taken out of Qt's list by that name.
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    EXPECT_TRUE(service.serviceName().isEmpty());
}

} // namespace

#include "mpris_bus_test.moc"
