// What assistive technology reads of the window, through Qt's accessibility interfaces: the
// window as a frame, the named list, the picture, one play or pause button, and the slider as a
// slider with its value in seconds, which seeks when set.
#include "ui/Panels.h"
#include "ui/PlaylistView.h"
#include "ui/PositionSlider.h"
#include "ui/PositionSliderAccessible.h"
#include "ui/VideoView.h"
#include "WindowFixture.h"

#include <cmath>
#include <limits>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>

namespace {

class Accessibility : public ShownWindow {
protected:
    static QAccessibleInterface* of(QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget);
    }
    QAccessibleInterface* slider() const { return of(window->positionSlider); }
    QAccessibleValueInterface* value() const { return slider()->valueInterface(); }
    void play() {
        controller().run([&] { controller().play(); });
    }
    void pause() {
        controller().run([&] { controller().pause(); });
    }
    // One tick of the position timer after the media moved on.
    void tickAfter(int ms) {
        player->advance(ms);
        controller().tick();
    }
};

TEST_F(Accessibility, TheWindowIsAFrameNamedByItsTitleAndItsPartsAreNamed) {
    QAccessibleInterface* frame = of(window.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), window->windowTitle());
    EXPECT_EQ(of(window->playlistView)->text(QAccessible::Name), "Список файлов");
    QAccessibleInterface* picture = of(window->videoView);
    EXPECT_EQ(picture->role(), QAccessible::Animation);
    EXPECT_EQ(picture->text(QAccessible::Name), "Видео");
    EXPECT_TRUE(picture->state().focusable);
    QTest::mouseClick(window->videoView, Qt::LeftButton);
    EXPECT_TRUE(picture->state().focused);
    EXPECT_EQ(slider()->role(), QAccessible::Slider);
    EXPECT_EQ(slider()->text(QAccessible::Name), "Позиция в файле");
}

TEST_F(Accessibility, OnlyTheButtonInFrontIsThere) {
    const auto showing = [&](QPushButton* button) { return !of(button)->state().invisible; };
    EXPECT_TRUE(showing(window->playButton));
    EXPECT_FALSE(showing(window->pauseButton));
    play();
    EXPECT_FALSE(showing(window->playButton));
    EXPECT_TRUE(showing(window->pauseButton));
    EXPECT_EQ(of(window->pauseButton)->text(QAccessible::Name), "Остановить проигрывание файлов");
    // Pressed through its action, as a screen reader does: the other one comes back.
    QAccessibleActionInterface* action = of(window->pauseButton)->actionInterface();
    ASSERT_NE(action, nullptr);
    action->doAction(QAccessibleActionInterface::pressAction());
    // The press is shown, then clicks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->state() == PlayerState::Paused; }));
    EXPECT_TRUE(showing(window->playButton));
    EXPECT_FALSE(showing(window->pauseButton));
}

TEST_F(Accessibility, TheSlidersValueIsThePositionInSecondsAndItsDescriptionTheTime) {
    ASSERT_NE(value(), nullptr);
    // Before any file: the slider's own range, 0 to 100 ms.
    EXPECT_EQ(value()->maximumValue().toDouble(), 0.1);
    play();
    EXPECT_EQ(value()->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value()->maximumValue().toDouble(), 3.0);
    EXPECT_EQ(value()->minimumStepSize().toDouble(), 0.001);
    EXPECT_EQ(value()->currentValue().toDouble(), 0.0);
    EXPECT_EQ(slider()->text(QAccessible::Description), "0:00:00 из 0:00:03");
    tickAfter(1250);
    EXPECT_EQ(value()->currentValue().toDouble(), 1.25);
    EXPECT_EQ(slider()->text(QAccessible::Description), "0:00:01 из 0:00:03");
}

TEST_F(Accessibility, SettingTheSlidersValueSeeksAsADragDoes) {
    QSignalSpy finished(window->positionSlider, &PositionSlider::changeFinished);
    play();
    player->clearCalls();
    value()->setCurrentValue(1.5);
    EXPECT_EQ(player->positionWrites(), QList<int>({1500}));
    EXPECT_EQ(window->positionSlider->range().value(), 1500);
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_EQ(finished.count(), 1);
    // Limited to the file; paused, it stays paused.
    pause();
    value()->setCurrentValue(99.0);
    EXPECT_EQ(player->positionWrites().last(), 3000);
    EXPECT_EQ(value()->currentValue().toDouble(), 3.0);
    EXPECT_EQ(player->state(), PlayerState::Paused);
    value()->setCurrentValue(-1e300);
    EXPECT_EQ(player->positionWrites().last(), 0);
    // What is no number changes nothing.
    const int writes = int(player->positionWrites().size());
    value()->setCurrentValue(QStringLiteral("halfway"));
    value()->setCurrentValue(std::numeric_limits<double>::quiet_NaN());
    value()->setCurrentValue(QVariant());
    EXPECT_EQ(player->positionWrites().size(), writes);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

// The position timer moves the slider ten times a second: that is told at most once per
// interval, the latest value last; what a user or a new file does is told at once.
TEST_F(Accessibility, SliderChangesAreToldAtOnceButTheTimersAtMostTwiceASecond) {
    auto* announcer = window->positionSlider->findChild<PositionSliderAnnouncer*>();
    ASSERT_NE(announcer, nullptr);
    EXPECT_EQ(PositionSliderAnnouncer::kPlayingIntervalMs, 500);
    QSignalSpy told(announcer, &PositionSliderAnnouncer::announced);
    QElapsedTimer clock;
    clock.start();
    play();
    ASSERT_EQ(told.count(), 1) << "the new file's length, at once";
    // Ticks within the interval since: told once the interval is over, the latest value.
    for (int i = 0; i < 20; ++i)
        tickAfter(100);
    ASSERT_LT(clock.elapsed(), PositionSliderAnnouncer::kPlayingIntervalMs) << "too slow to tell";
    EXPECT_EQ(told.count(), 1);
    ASSERT_TRUE(told.wait(5000));
    EXPECT_EQ(told.count(), 2);
    EXPECT_EQ(told.last().at(0).toInt(), 2000);
    EXPECT_GE(clock.elapsed(), PositionSliderAnnouncer::kPlayingIntervalMs);
    // Nothing moves while paused: nothing more is told.
    pause();
    controller().tick();
    EXPECT_FALSE(told.wait(PositionSliderAnnouncer::kPlayingIntervalMs + 200));
    // A key step is told at once, however soon after the last.
    window->positionSlider->setFocus();
    QTest::keyClick(window->positionSlider, Qt::Key_Right);
    ASSERT_EQ(told.count(), 3);
    EXPECT_EQ(told.last().at(0).toInt(), 2001);
    QTest::keyClick(window->positionSlider, Qt::Key_Home);
    ASSERT_EQ(told.count(), 4);
    EXPECT_EQ(told.last().at(0).toInt(), 0);
}

} // namespace
