// The screen kept awake while a picture plays, against a stand-in screen saver service and a
// stand-in portal on a session bus of the test's own.
#include "desktop/ScreenSaverInhibitor.h"
#include "DesktopFixture.h"
#include "support/DbusSession.h"
#include "support/Wait.h"

#include <memory>

namespace {

using Kind = FakeScreenSaver::Kind;

class ScreenSaver : public DesktopTest, public ::testing::WithParamInterface<Kind> {
protected:
    static void SetUpTestSuite() { bus_ = std::make_unique<DbusSession>(); }
    static void TearDownTestSuite() { bus_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(bus_->isRunning());
        service_ = std::make_unique<FakeScreenSaver>(*bus_, GetParam());
        ASSERT_TRUE(service_->isReady());
        inhibitor_ = std::make_unique<ScreenSaverInhibitor>(controller, connection_);
    }
    void TearDown() override {
        inhibitor_.reset();
        service_.reset();
        QDBusConnection::disconnectFromBus(connection_.name());
    }

    // Waits until the inhibitor has had its answers and the service holds this many.
    bool settlesAt(int held) {
        return waitWithEvents([&] {
            return service_->held() == held && !inhibitor_->isAsking() &&
                   inhibitor_->isHeld() == (held > 0);
        });
    }
    int inhibitions() {
        int count = 0;
        for (const QString& call : service_->calls())
            count += call.startsWith("Inhibit ");
        return count;
    }
    void expectNoWrongCalls() {
        for (const QString& call : service_->calls())
            EXPECT_FALSE(call.startsWith("Wrong")) << call.toStdString();
    }

    static std::unique_ptr<DbusSession> bus_;
    QDBusConnection connection_ = bus_->connect("inhibitor");
    std::unique_ptr<FakeScreenSaver> service_;
    std::unique_ptr<ScreenSaverInhibitor> inhibitor_;
};

std::unique_ptr<DbusSession> ScreenSaver::bus_;

TEST_P(ScreenSaver, HeldWhileAVideoPlaysAndReleasedOnPause) {
    addABC();
    EXPECT_FALSE(ScreenSaverInhibitor::isWanted(controller));
    play();
    ASSERT_TRUE(settlesAt(1)) << service_->calls().join("|").toStdString();
    // Ticks while playing take nothing more.
    runTicks(20);
    pause();
    ASSERT_TRUE(settlesAt(0)) << service_->calls().join("|").toStdString();
    play();
    ASSERT_TRUE(settlesAt(1));
    EXPECT_EQ(inhibitions(), 2);
    // Released the way it was taken.
    const QStringList calls = service_->calls();
    ASSERT_EQ(calls.size(), 3);
    if (GetParam() == Kind::ScreenSaver)
        EXPECT_EQ(calls[1], "UnInhibit " + calls[0].section(' ', 1));
    else
        EXPECT_EQ(calls[1], "Close " + calls[0].section(' ', 1));
    expectNoWrongCalls();
}

TEST_P(ScreenSaver, KeptFromFileToFileAndReleasedAtTheEndOfListPlayback) {
    addABC();
    controller.options().setAutoAdvance(true);
    play();
    ASSERT_TRUE(settlesAt(1));
    for (int file = 0; file < 2; ++file) {
        player.finish();
        runTicks(10);
        ASSERT_EQ(controller.currentIndex(), file + 1);
        ASSERT_EQ(player.state(), PlayerState::Playing);
    }
    // The last file ends, and nothing follows it.
    player.finish();
    runTicks(10);
    ASSERT_TRUE(settlesAt(0));
    EXPECT_EQ(inhibitions(), 1) << service_->calls().join("|").toStdString();
}

TEST_P(ScreenSaver, NotTakenForSoundAlone) {
    add({"song.wav", "a.mpg"});
    play();
    runTicks(3);
    EXPECT_FALSE(inhibitor_->isAsking());
    // The video's request is the first the service gets: none went before it for the sound.
    controller.run([&] { controller.next(); });
    ASSERT_TRUE(settlesAt(1));
    EXPECT_EQ(service_->calls().size(), 1);
    controller.run([&] { controller.previous(); });
    ASSERT_TRUE(settlesAt(0));
}

TEST_P(ScreenSaver, ReleasedOnStopAndWhenTheProgramEnds) {
    addABC();
    play();
    ASSERT_TRUE(settlesAt(1));
    controller.run([&] { controller.stop(); });
    ASSERT_TRUE(settlesAt(0));
    play();
    ASSERT_TRUE(settlesAt(1));
    // Its end waits for the service's answer, so the release has been made when it is gone.
    inhibitor_.reset();
    ASSERT_TRUE(waitWithEvents([&] { return service_->held() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(, ScreenSaver, ::testing::Values(Kind::ScreenSaver, Kind::Portal),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return info.param == Kind::ScreenSaver ? "ScreenSaverService"
                                                                    : "Portal";
                         });

TEST(ScreenSaverMissing, WithNoServiceNothingIsHeldAndNothingBreaks) {
    DbusSession bus;
    ASSERT_TRUE(bus.isRunning());
    QDBusConnection connection = bus.connect("alone");
    {
        Playlist playlist;
        FakePlayer player;
        player.addFile("/m/a.mpg", 2000);
        SliderRange slider;
        QuietView view;
        Controller controller(playlist, player, slider, view);
        controller.positionTimer().stop();
        ScreenSaverInhibitor inhibitor(controller, connection);
        controller.run([&] { controller.addFiles({"/m/a.mpg"}); });
        controller.run([&] { controller.play(); });
        // Both services are asked and both are missing; later ticks ask no more.
        ASSERT_TRUE(inhibitor.isAsking());
        ASSERT_TRUE(waitWithEvents([&] { return !inhibitor.isAsking(); }));
        controller.tick();
        EXPECT_FALSE(inhibitor.isAsking());
        EXPECT_FALSE(inhibitor.isHeld());
        EXPECT_TRUE(view.errors.isEmpty());
    }
    QDBusConnection::disconnectFromBus("alone");
}

} // namespace
