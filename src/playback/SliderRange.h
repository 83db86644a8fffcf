#pragma once

#include <QObject>
#include <functional>

// The position slider's value and range, without the widget. (Placeholder.)
class SliderRange : public QObject {
    Q_OBJECT
public:
    explicit SliderRange(QObject* parent = nullptr) : QObject(parent) {}

    int MinValue() const { return min_; }
    void setMinValue(int v) { min_ = v; }
    int MaxValue() const { return max_; }
    void setMaxValue(int v) { max_ = v; }
    int Value() const { return value_; }
    void setValue(int v) { value_ = v; }
    int Increment() const { return increment_; }
    void setIncrement(int v) { increment_ = v; }

    // The change handler; an empty function detaches it.
    void setOnChange(std::function<void()> handler) { onChange_ = std::move(handler); }
    bool hasOnChange() const { return bool(onChange_); }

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
