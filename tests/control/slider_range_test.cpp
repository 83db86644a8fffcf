/*
 * Checks SliderRange through its public calls: how it limits values, when its two signals fire,
 * how it steps, and how values map to places on a track. Tables drive the parameterised tests, and
 * makeRange brings a fresh range to a row's start state before a listener is attached, so signals
 * from the set-up are not counted. Many rows sit at INT_MIN and INT_MAX, where a sum, difference
 * or product no longer fits an int. Plain tests cover the defaults, blocked signals and a track
 * without length.
 */
#include "control/SliderRange.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <QSignalSpy>
#include <vector>

namespace {

enum class Op { Min, Max, Value };

// One row: the start state, a single assignment, and the state and signal expected after it.
struct Assignment {
    const char* name;
    int min, max, value; // the state before
    Op op;
    int argument;
    int wantMin, wantMax, wantValue;
    bool wantSignal; // valueChanged once, or not at all
};

class SliderRangeAssignment : public testing::TestWithParam<Assignment> {};

// The start state must itself be valid, with min below max and value between them, because the
// setters limit or ignore anything else.
std::unique_ptr<SliderRange> makeRange(int min, int max, int value) {
    auto range = std::make_unique<SliderRange>();
    // Widen first so any valid start state is reachable from 0..100.
    range->setMinimum(INT_MIN);
    // Without the widening, a start of INT_MAX - 1..INT_MAX would fail: that minimum lies above
    // the default maximum of 100 and would be ignored.
    range->setMaximum(INT_MAX);
    range->setMinimum(min);
    range->setMaximum(max);
    range->setValue(value);
    return range;
}

// The table holds three rules. A value outside the range is limited to the nearer end, so 500 in
// 0..100 stores 100. A limit equal to or past the opposite limit is ignored, so a minimum of 100
// leaves 0..100 as it was. A limit that passes the value takes it along, so raising the minimum to
// 99 moves 40 to 99.
TEST_P(SliderRangeAssignment, FollowsTheRangeAndChangeRules) {
    const Assignment& c = GetParam();
    const auto range = makeRange(c.min, c.max, c.value);
    // Stops here if the set-up missed the start state, since the row would then test a different
    // case.
    ASSERT_EQ(range->value(), c.value);
    std::vector<int> seen; // the value as a listener sees it
    // A signal that arrives before the new value is stored records -1. No row that wants a signal
    // wants -1 as its value, so that order fails the comparison below.
    QObject::connect(range.get(), &SliderRange::valueChanged,
                     [&](int value) { seen.push_back(range->value() == value ? value : -1); });
    QSignalSpy rangeChanged(range.get(), &SliderRange::rangeChanged);

    switch (c.op) {
    case Op::Min:
        range->setMinimum(c.argument);
        break;
    case Op::Max:
        range->setMaximum(c.argument);
        break;
    case Op::Value:
        range->setValue(c.argument);
        break;
    }

    EXPECT_EQ(range->minimum(), c.wantMin);
    EXPECT_EQ(range->maximum(), c.wantMax);
    EXPECT_EQ(range->value(), c.wantValue);
    // The signal comes before the assignment returns, carrying the stored value.
    EXPECT_EQ(seen, c.wantSignal ? std::vector<int>{c.wantValue} : std::vector<int>{});
    // Worked out from the row itself: MinRaisedPastValue goes from 0 to 99 and must emit
    // rangeChanged, while ValueInside moves only the value and must not. How often the signal
    // comes is not checked.
    const bool rangeMoved = c.wantMin != c.min || c.wantMax != c.max;
    EXPECT_EQ(!rangeChanged.isEmpty(), rangeMoved) << "the widget repaints exactly on a change";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SliderRangeAssignment, testing::Values(
    Assignment{"ValueInside",           0, 100, 0,   Op::Value, 40,      0, 100, 40,  true},
    Assignment{"ValueUnchanged",        0, 100, 40,  Op::Value, 40,      0, 100, 40,  false},
    Assignment{"ValueAboveMax",         0, 100, 40,  Op::Value, 500,     0, 100, 100, true},
    Assignment{"ValueAboveMaxAtMax",    0, 100, 100, Op::Value, INT_MAX, 0, 100, 100, false},
    Assignment{"ValueBelowMin",        10, 100, 40,  Op::Value, -5,     10, 100, 10,  true},
    Assignment{"ValueBelowMinAtMin",   10, 100, 10,  Op::Value, INT_MIN,10, 100, 10,  false},
    Assignment{"ValueExtremeLow", INT_MIN, INT_MAX, 0, Op::Value, INT_MIN, INT_MIN, INT_MAX, INT_MIN, true},
    Assignment{"MinSame",               0, 100, 40,  Op::Min,   0,       0, 100, 40,  false},
    Assignment{"MinEqualToMax",         0, 100, 40,  Op::Min,   100,     0, 100, 40,  false},
    Assignment{"MinAboveMax",           0, 100, 40,  Op::Min,   INT_MAX, 0, 100, 40,  false},
    Assignment{"MinLowered",            0, 100, 40,  Op::Min,   INT_MIN, INT_MIN, 100, 40, false},
    Assignment{"MinRaisedBelowValue",   0, 100, 40,  Op::Min,   30,     30, 100, 40,  false},
    Assignment{"MinRaisedPastValue",    0, 100, 40,  Op::Min,   99,     99, 100, 99,  true},
    Assignment{"MaxSame",               0, 100, 40,  Op::Max,   100,     0, 100, 40,  false},
    Assignment{"MaxEqualToMin",         0, 100, 40,  Op::Max,   0,       0, 100, 40,  false},
    Assignment{"MaxBelowMin",           0, 100, 40,  Op::Max,   -1,      0, 100, 40,  false},
    Assignment{"MaxRaised",             0, 100, 100, Op::Max,   INT_MAX, 0, INT_MAX, 100, false},
    Assignment{"MaxLoweredAboveValue",  0, 100, 40,  Op::Max,   41,      0, 41,  40,  false},
    Assignment{"MaxLoweredPastValue",   0, 100, 40,  Op::Max,   1,       0, 1,   1,   true},
    Assignment{"MaxLoweredToJustAboveMin", INT_MIN, INT_MAX, INT_MAX, Op::Max, INT_MIN + 1,
               INT_MIN, INT_MIN + 1, INT_MIN + 1, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SliderRange, StartsAtZeroOfZeroToHundredWithIncrementOne) {
    SliderRange range;
    EXPECT_EQ(range.minimum(), 0);
    EXPECT_EQ(range.maximum(), 100);
    EXPECT_EQ(range.value(), 0);
    EXPECT_EQ(range.singleStep(), 1);
}

TEST(SliderRange, ABlockerKeepsAWriteFromListeners) {
    SliderRange range;
    int calls = 0;
    QObject::connect(&range, &SliderRange::valueChanged, [&] { ++calls; });
    {
        // Emissions are dropped while the blocker lives, not queued, so the end of this scope
        // delivers nothing late.
        const QSignalBlocker quiet(&range);
        range.setValue(50);
        range.setMaximum(10); // limits the value too
    }
    // The blocker silences the signal but not the limiting: 50 was still pulled down to the new
    // maximum of 10.
    EXPECT_EQ(range.value(), 10);
    EXPECT_EQ(calls, 0);
    // Later changes are heard again.
    range.setValue(3);
    EXPECT_EQ(calls, 1);
}

struct StepCase {
    int min, max, value, increment, steps, want;
};

class SliderRangeStep : public testing::TestWithParam<StepCase> {};

// The wanted value is value + increment * steps, limited to the range: 98 + 7 gives 100, and 3 - 7
// gives 0. The sum must be formed wider than int, as INT_MIN * -1 is 2147483648 and has to end at
// INT_MAX. Increments of zero and below are taken as given: 0 stays put and INT_MIN steps
// backwards.
TEST_P(SliderRangeStep, MovesByIncrementsWithinTheRange) {
    const StepCase& c = GetParam();
    const auto range = makeRange(c.min, c.max, c.value);
    range->setSingleStep(c.increment);
    range->step(c.steps);
    EXPECT_EQ(range->value(), c.want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SliderRangeStep, testing::Values(
    StepCase{0, 100, 50, 1, 1, 51},
    StepCase{0, 100, 50, 7, -1, 43},
    StepCase{0, 100, 98, 7, 1, 100},
    StepCase{0, 100, 3, 7, -1, 0},
    StepCase{0, 100, 50, 0, 1, 50},
    StepCase{INT_MIN, INT_MAX, INT_MIN, INT_MAX, 1, -1},
    StepCase{INT_MIN, INT_MAX, INT_MAX - 5, INT_MAX, 1, INT_MAX},
    StepCase{INT_MIN, INT_MAX, INT_MIN + 5, INT_MAX, -1, INT_MIN},
    StepCase{INT_MIN, INT_MAX, 0, INT_MIN, -1, INT_MAX},
    StepCase{INT_MIN, INT_MAX, 0, INT_MIN, 1, INT_MIN}));
// clang-format on

struct MappingCase {
    int min, max, span;
};

class SliderRangeMapping : public testing::TestWithParam<MappingCase> {};

// Here span is the greatest offset, so a track has span + 1 places. In 0..100000 over 7, place 3
// is 42857.14 and gives 42857; on the way back that is 2.99999, which returns to 3 only by
// rounding, not by cutting off.
TEST_P(SliderRangeMapping, EndsMapToEndsAndEveryPlaceRoundTrips) {
    const MappingCase& c = GetParam();
    const auto range = makeRange(c.min, c.max, c.min);
    EXPECT_EQ(range->valueAt(0, c.span), c.min);
    EXPECT_EQ(range->valueAt(c.span, c.span), c.max);
    // Offsets beyond either end of the track are limited to it, as for a pointer dragged outside.
    EXPECT_EQ(range->valueAt(INT_MIN, c.span), c.min);
    EXPECT_EQ(range->valueAt(INT_MAX, c.span), c.max);
    EXPECT_EQ(range->offsetOf(c.min, c.span), 0);
    EXPECT_EQ(range->offsetOf(c.max, c.span), c.span);
    int previous = c.min;
    // Keeps long tracks quick: a span of 517 is walked place by place, while INT_MAX has a stride
    // of 2147483 and about a thousand samples. The places are 64-bit because the last addition
    // passes INT_MAX before the loop ends.
    const qint64 stride = std::max(1, c.span / 1000);
    for (qint64 place = 0; place <= c.span; place += stride) {
        const int value = range->valueAt(int(place), c.span);
        EXPECT_GE(value, previous);
        previous = value;
        // The ranges in the table are at least as wide as the track, so no place is lost.
        ASSERT_EQ(range->offsetOf(value, c.span), place) << "value " << value;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, SliderRangeMapping, testing::Values(
    MappingCase{0, 100, 100},
    MappingCase{0, 100000, 7},
    MappingCase{-5, 5, 10},
    MappingCase{INT_MIN, INT_MAX, 517},
    MappingCase{INT_MIN, INT_MAX, INT_MAX},
    MappingCase{0, INT_MAX, INT_MAX},
    MappingCase{INT_MAX - 1, INT_MAX, 1}));
// clang-format on

TEST(SliderRange, MappingWithoutTrackGivesMinimumAndZero) {
    const auto range = makeRange(INT_MIN, INT_MAX, 0);
    // A zero or negative span must be caught before it is used as a divisor.
    for (const int span : {0, -1, INT_MIN}) {
        EXPECT_EQ(range->valueAt(5, span), INT_MIN);
        EXPECT_EQ(range->offsetOf(INT_MAX, span), 0);
    }
    // Rounds to the nearest value: the middle of the full range is 0.
    EXPECT_EQ(range->valueAt(50, 100), 0);
    // The full range is 4294967295 wide. Half of it is 2147483647.5, which rounds up to land on 0
    // rather than -1, and the way back gives just over 50, hence 50.
    EXPECT_EQ(range->offsetOf(0, 100), 50);
}

} // namespace
