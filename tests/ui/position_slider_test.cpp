/*
 * Drives a shown slider with synthetic mouse, key and tooltip events and checks its value, its
 * thumb's rectangle and its time text. The fixture lays out a track on which one pixel is one unit
 * of value, so expected values can be read off the pointer's x. Two recorders run alongside: one
 * lists the value at every valueChanged, the other counts changeFinished, which lets a test tell
 * changes during a gesture from its end. Tests that hold the button also count the widget's own
 * timer events, because a repeat that steps nowhere leaves no other trace.
 */
#include "ui/PositionSlider.h"

#include <climits>
#include <gtest/gtest.h>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <vector>

namespace {

constexpr int Span = 300;

// A track of 300 pixels over 0..300: the thumb's left edge sits at the value.
class PositionSliderTest : public testing::Test {
protected:
    static constexpr int Y = 17; // QTest takes (0, 0) to mean the centre

    // The handler is connected after the range is set, so seen starts empty. The window must be
    // exposed before a test sends it events, and a failed wait ends the test here.
    void SetUp() override {
        slider.resize(Span + PositionSlider::ThumbWidth, 34);
        slider.range().setMaximum(Span);
        QObject::connect(&slider.range(), &SliderRange::valueChanged,
                         [this](int value) { seen.push_back(value); });
        slider.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    }

    void press(int x) { QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(x, Y)); }
    void move(int x) { QTest::mouseMove(&slider, QPoint(x, Y)); }
    void release(int x) { QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(x, Y)); }
    // Sets the value without an entry in seen. Blocking the range's signals silences every
    // receiver, so the repaint has to be asked for explicitly.
    void setQuietly(int value) {
        const QSignalBlocker quiet(&slider.range());
        slider.range().setValue(value);
        slider.update();
    }

    PositionSlider slider;
    std::vector<int> seen; // Value at each handler call
    // Built on slider, which must therefore stay declared before it.
    QSignalSpy finished{&slider, &PositionSlider::changeFinished};
};

// Counts the timer events a widget receives: a held press repeats on them.
class TimerCounter : public QObject {
public:
    explicit TimerCounter(QObject* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false passes the event on, so the widget still acts on the timers counted here.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            ++count;
        return false;
    }
};

// Runs the event loop until the widget has had n more repeat chances.
bool waitForRepeats(TimerCounter& counter, int n) {
    // Counts from now on, so repeats that fired before the call do not shorten the wait. False
    // means that 5 seconds were not enough.
    const int target = counter.count + n;
    return QTest::qWaitFor([&] { return counter.count >= target; }, 5000);
}

// The grab point is kept: pressed 3 pixels into the thumb, x = 153 gives 150. The second move to
// 203 changes nothing and makes no call, and x = 2000 is held at the end of the range.
TEST_F(PositionSliderTest, DragCallsTheHandlerOnEveryMoveThatChangesTheValue) {
    setQuietly(100);
    press(103); // 3 pixels into the thumb
    EXPECT_TRUE(seen.empty()) << "grabbing the thumb changes nothing";
    move(153);
    move(203);
    move(203);
    move(2000); // far right of the widget
    EXPECT_EQ(seen, (std::vector<int>{150, 200, Span}));
    EXPECT_TRUE(finished.isEmpty());
    move(-2000);
    release(-2000);
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(finished.count(), 1);
    // Later moves without a button are no drag.
    move(150);
    EXPECT_EQ(slider.range().value(), 0);
}

// The offset of 3 from the press stays in force although the thumb jumps to 250 in mid-drag, so x
// = 54 gives 51. An offset taken again from the moved thumb would give another value.
TEST_F(PositionSliderTest, DragKeepsSeekingAfterTheValueWasSetFromOutside) {
    press(3);
    move(53);
    setQuietly(250); // the position timer moves the thumb under the pointer
    move(54);
    EXPECT_EQ(seen, (std::vector<int>{50, 51}));
    release(54);
}

// The first step comes with the press itself, 150 to 140. Repeats go on to 20, as the thumb at 30
// still lies right of x = 20, which makes 13 calls for 140, 130 and so on down to 20. The end of
// the change is signalled by the release, not by the last step.
TEST_F(PositionSliderTest, PressBesideTheThumbStepsAtOnceThenRepeatsUntilTheThumbIsReached) {
    EXPECT_EQ(slider.repeatInterval(), 400);
    slider.range().setSingleStep(10);
    slider.setRepeatInterval(1);
    setQuietly(150);
    press(20); // left of the thumb
    EXPECT_EQ(seen, std::vector<int>{140});
    // Steps stop once the thumb (value .. value + 10) covers x = 20.
    QTRY_COMPARE_WITH_TIMEOUT(slider.range().value(), 20, 5000);
    TimerCounter repeats(&slider);
    ASSERT_TRUE(waitForRepeats(repeats, 5));
    EXPECT_EQ(slider.range().value(), 20);
    EXPECT_EQ(seen.size(), 13u);
    EXPECT_TRUE(finished.isEmpty());
    release(20);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(PositionSliderTest, HeldPressStepsOnlyWhileThePointerStaysOnItsSide) {
    slider.range().setSingleStep(10);
    slider.setRepeatInterval(1);
    press(200); // right of the thumb at 0
    EXPECT_EQ(seen, std::vector<int>{10});
    // The thumb now starts at 10. The press began on its right, so a pointer further left does not
    // turn the steps round.
    move(5); // onto the thumb: no further steps, in neither direction
    TimerCounter repeats(&slider);
    ASSERT_TRUE(waitForRepeats(repeats, 5));
    EXPECT_EQ(seen, std::vector<int>{10});
    // At 270 the thumb ends short of x = 290, at 280 it covers it, so the steps stop there.
    move(290); // back beside it: stepping resumes
    QTRY_COMPARE_WITH_TIMEOUT(slider.range().value(), 280, 5000);
    release(290);
    // Released: the repeat is over. A timer of the same interval fires five times meanwhile,
    // so the slider's would have fired too.
    setQuietly(0);
    // The value is back at 0, far from the pointer, so one more repeat would show both in this
    // count and in the value.
    const int before = repeats.count;
    QTimer reference;
    int referenceTicks = 0;
    QObject::connect(&reference, &QTimer::timeout, [&] { ++referenceTicks; });
    reference.start(slider.repeatInterval());
    ASSERT_TRUE(QTest::qWaitFor([&] { return referenceTicks >= 5; }, 5000));
    EXPECT_EQ(repeats.count, before);
    EXPECT_EQ(slider.range().value(), 0);
    EXPECT_EQ(finished.count(), 1);
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    int start, want;
};

class PositionSliderKeys : public PositionSliderTest,
                           public testing::WithParamInterface<KeyCase> {};

// Finishing is signalled once per key click even when the value is already at its end and no
// change is reported. Steps are cut at the range: 297 + 7 gives 300.
TEST_P(PositionSliderKeys, StepAndFinish) {
    const KeyCase& c = GetParam();
    slider.range().setSingleStep(7);
    setQuietly(c.start);
    QTest::keyClick(&slider, c.key);
    EXPECT_EQ(slider.range().value(), c.want);
    EXPECT_EQ(seen, c.want == c.start ? std::vector<int>{} : std::vector<int>{c.want});
    EXPECT_EQ(finished.count(), 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PositionSliderKeys, testing::Values(
    KeyCase{"Right", Qt::Key_Right, 50, 57},
    KeyCase{"Left", Qt::Key_Left, 50, 43},
    KeyCase{"RightAtEnd", Qt::Key_Right, Span - 3, Span},
    KeyCase{"LeftAtStart", Qt::Key_Left, 0, 0},
    KeyCase{"Home", Qt::Key_Home, 50, 0},
    KeyCase{"End", Qt::Key_End, 50, Span},
    KeyCase{"EndAtEnd", Qt::Key_End, Span, Span}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(PositionSliderTest, OtherKeysAreLeftAlone) {
    QTest::keyClick(&slider, Qt::Key_Up);
    QTest::keyClick(&slider, Qt::Key_A);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(finished.isEmpty());
}

// The span from INT_MIN to INT_MAX does not fit an int, so positions and steps need wider
// arithmetic. Half the track is 2147483647.5 above INT_MIN, and rounding that up gives exactly 0.
TEST_F(PositionSliderTest, FullIntRangeReachesBothEndsExactly) {
    slider.range().setMinimum(INT_MIN);
    slider.range().setMaximum(INT_MAX);
    setQuietly(INT_MIN);
    EXPECT_EQ(slider.thumbRect().left(), 0);
    press(2);
    move(Span + 2);
    EXPECT_EQ(slider.range().value(), INT_MAX);
    EXPECT_EQ(slider.thumbRect().left(), Span);
    move(Span / 2 + 2);
    EXPECT_EQ(slider.range().value(), 0) << "the middle of the track is the middle of the range";
    move(INT_MIN / 2);
    EXPECT_EQ(slider.range().value(), INT_MIN);
    release(0);
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(slider.range().value(), INT_MAX);
    // A negative step turns the keys round. INT_MAX + INT_MIN is -1, and -1 - INT_MIN is INT_MAX
    // again, although INT_MIN has no positive counterpart in an int.
    slider.range().setSingleStep(INT_MIN);
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_EQ(slider.range().value(), -1);
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_EQ(slider.range().value(), INT_MAX);
    EXPECT_EQ(seen, (std::vector<int>{INT_MAX, 0, INT_MIN, INT_MAX, -1, INT_MAX}));
    EXPECT_FALSE(slider.grab().isNull());
}

TEST_F(PositionSliderTest, TooNarrowForATrackStillTakesEveryAssignment) {
    for (const int width : {21, 11, 10, 1, 0}) {
        SCOPED_TRACE(width);
        slider.resize(width, 34);
        slider.range().setMinimum(INT_MIN);
        slider.range().setMaximum(INT_MAX);
        for (const int value : {INT_MIN, -1, 0, INT_MAX}) {
            slider.range().setValue(value);
            slider.repaint();
            EXPECT_EQ(slider.range().value(), value);
            // QRect::right() is the last column inside the rectangle, hence width - 1. For width 0
            // the bound is 0.
            EXPECT_LE(slider.thumbRect().right(), std::max(width - 1, 0));
        }
        slider.range().setMaximum(INT_MIN + 1);
        // The minimum must stay below the maximum, so an equal one is refused just like a larger
        // one.
        slider.range().setMinimum(INT_MIN + 1); // ignored
        slider.range().setMinimum(0);           // ignored
        EXPECT_EQ(slider.range().value(), INT_MIN + 1);
        // The pointer must not fail either; without a track it does nothing.
        press(0);
        move(width + 50);
        release(width + 50);
        if (width <= PositionSlider::ThumbWidth) {
            EXPECT_EQ(slider.range().value(), INT_MIN + 1);
        }
        slider.grab();
        // The maximum has to go up first: a minimum of 0 would be ignored while the maximum is
        // still INT_MIN + 1.
        slider.range().setMaximum(100);
        slider.range().setMinimum(0);
        EXPECT_EQ(slider.range().minimum(), 0);
    }
}

struct TimeCase {
    qint64 ms;
    const char* text;
};

class PositionSliderTime : public testing::TestWithParam<TimeCase> {};

// Milliseconds are cut toward zero before the sign is chosen, so -999 shows no minus and -1000
// does. Hours are neither padded nor limited. LLONG_MIN cannot be negated in 64 bits, so the sign
// may only be dropped after the division.
TEST_P(PositionSliderTime, ShowsHoursMinutesSeconds) {
    EXPECT_EQ(PositionSlider::timeText(GetParam().ms), QString::fromLatin1(GetParam().text));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, PositionSliderTime, testing::Values(
    TimeCase{0, "0:00:00"},
    TimeCase{999, "0:00:00"},
    TimeCase{59999, "0:00:59"},
    TimeCase{60000, "0:01:00"},
    TimeCase{3599999, "0:59:59"},
    TimeCase{3600000, "1:00:00"},
    TimeCase{36000000, "10:00:00"},
    TimeCase{INT_MAX, "596:31:23"},
    TimeCase{-999, "0:00:00"},
    TimeCase{-1000, "-0:00:01"},
    TimeCase{INT_MIN, "-596:31:23"},
    TimeCase{LLONG_MIN, "-2562047788015:12:55"}));
// clang-format on

TEST_F(PositionSliderTest, TooltipShowsTheTimeUnderThePointer) {
    slider.range().setMaximum(3600000);
    // The pointer counts as the thumb's centre, so half a thumb is added: 150 of 300 pixels is
    // 1800000 of 3600000 ms, or 30 minutes. The slider's own value is still 0.
    const int x = PositionSlider::ThumbWidth / 2 + Span / 2; // the middle of the track
    QHelpEvent help(QEvent::ToolTip, QPoint(x, Y), slider.mapToGlobal(QPoint(x, Y)));
    QApplication::sendEvent(&slider, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("0:30:00"));
    // The tooltip belongs to the whole application and would otherwise outlast this test.
    QToolTip::hideText();
}

} // namespace
