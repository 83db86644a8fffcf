#pragma once

#include <functional>
#include <QObject>

// The position slider's value and range, without the widget. The value always lies within
// MinValue..MaxValue and MinValue < MaxValue always holds. The change handler runs
// synchronously, once, whenever an assignment really changes the stored value.
class SliderRange : public QObject {
    Q_OBJECT
public:
    explicit SliderRange(QObject* parent = nullptr);

    int MinValue() const { return min_; }
    // Ignored when it equals the current value or would leave MinValue >= MaxValue.
    void setMinValue(int v);
    int MaxValue() const { return max_; }
    // Ignored when it equals the current value or would leave MinValue >= MaxValue.
    void setMaxValue(int v);
    int Value() const { return value_; }
    // Limited to MaxValue, then to MinValue; the handler runs only when the value changes.
    void setValue(int v);
    int Increment() const { return increment_; }
    void setIncrement(int v) { increment_ = v; }

    // The change handler; an empty function detaches it.
    void setOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }
    bool hasOnChange() const { return bool(onChange_); }

    // Moves Value by `steps` Increments (negative: down), limited to the range.
    void step(int steps);

    // Pure mapping between values and places on a track `span` units long (0 = MinValue's
    // place, span = MaxValue's). Both round to the nearest; a span below 1 maps everything to
    // MinValue and place 0. Exact over the whole int range.
    int valueAt(int offset, int span) const;
    int offsetOf(int value, int span) const;

signals:
    // The value or the range changed: the widget moves its thumb.
    void changed();

private:
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    int increment_ = 1;
    std::function<void()> onChange_;
};
