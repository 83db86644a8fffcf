#pragma once

#include <QObject>

// The position slider's value and range, without the widget. The value always lies within
// minimum() .. maximum(), and minimum() < maximum() always holds. valueChanged is emitted
// synchronously, once, whenever an assignment really changes the value; a QSignalBlocker on
// the range keeps a write of the program's own from reaching the seek.
class SliderRange : public QObject {
    Q_OBJECT
public:
    explicit SliderRange(QObject* parent = nullptr);

    int minimum() const { return min_; }
    // Ignored when it equals the current minimum or would leave minimum() >= maximum().
    void setMinimum(int v);
    int maximum() const { return max_; }
    // Ignored when it equals the current maximum or would leave minimum() >= maximum().
    void setMaximum(int v);
    int value() const { return value_; }
    // Limited to maximum(), then to minimum().
    void setValue(int v);
    int singleStep() const { return singleStep_; }
    void setSingleStep(int v) { singleStep_ = v; }

    // Moves the value by `steps` single steps (negative: down), limited to the range.
    void step(int steps);

    // Pure mapping between values and places on a track `span` units long (0 = the minimum's
    // place, span = the maximum's). Both round to the nearest; a span below 1 maps everything to
    // the minimum and place 0. Exact over the whole int range.
    int valueAt(int offset, int span) const;
    int offsetOf(int value, int span) const;

signals:
    // The value changed, by anyone: the seek listens.
    void valueChanged(int value);
    // The range changed: the widget moves its thumb.
    void rangeChanged();

private:
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    int singleStep_ = 1;
};
