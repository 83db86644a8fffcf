/*
 * Keeps a value inside a range and converts between values and places on a track. Each change of
 * the range passes the old value through setValue() again, so it is pulled in when the range
 * shrinks past it.
 */
#include "control/SliderRange.h"

#include <algorithm>
#include <cstdint>

SliderRange::SliderRange(QObject* parent) : QObject(parent) {}

// To move 0..100 to 200..300 the maximum has to go first: a minimum of 200 is ignored while the
// maximum is 100.
void SliderRange::setMinimum(int v) {
    if (v == min_ || v >= max_)
        return;
    min_ = v;
    emit rangeChanged();
    setValue(value_);
}

void SliderRange::setMaximum(int v) {
    if (v == max_ || v <= min_)
        return;
    max_ = v;
    emit rangeChanged();
    setValue(value_);
}

void SliderRange::setValue(int v) {
    v = std::min(v, max_);
    v = std::max(v, min_);
    if (v == value_)
        return;
    value_ = v;
    emit valueChanged(v);
}

void SliderRange::step(int steps) {
    // Up to 2^31 * 2^31 in magnitude: fits in 64 bits.
    const std::int64_t target = std::int64_t(value_) + std::int64_t(steps) * singleStep_;
    setValue(int(std::clamp<std::int64_t>(target, min_, max_)));
}

int SliderRange::valueAt(int offset, int span) const {
    if (span < 1)
        return min_;
    // offset * width < 2^31 * 2^32 = 2^63, so unsigned 64-bit arithmetic cannot overflow.
    const std::uint64_t width = std::uint64_t(std::int64_t(max_) - min_);
    const std::uint64_t place = std::uint64_t(std::clamp(offset, 0, span));
    // Adding half the divisor rounds to the nearest: over 0..100 with span 3, offset 2 gives (200
    // + 1) / 3 = 67.
    const std::uint64_t delta = (place * width + std::uint64_t(span) / 2) / std::uint64_t(span);
    return int(std::int64_t(min_) + std::int64_t(delta));
}

int SliderRange::offsetOf(int value, int span) const {
    if (span < 1)
        return 0;
    const std::uint64_t width = std::uint64_t(std::int64_t(max_) - min_);
    const std::uint64_t delta = std::uint64_t(std::int64_t(std::clamp(value, min_, max_)) - min_);
    // The width is at least 1, as the minimum stays below the maximum, so this never divides by
    // zero.
    return int((delta * std::uint64_t(span) + width / 2) / width);
}
