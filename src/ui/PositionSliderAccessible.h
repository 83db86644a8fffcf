#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class PositionSlider;

// What assistive technology, a screen reader for one, sees of the position slider: a slider
// named "Позиция в файле" whose value is the position in seconds, from 0 to the file's length,
// stepping as the arrow keys do, with the position as time in its description ("0:01:05 из
// 0:03:20"). Setting the value seeks as a drag of the thumb does. Made by Qt's accessibility,
// which owns it, through the factory installFactory() installs.
class PositionSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // Lets Qt's accessibility make one for every PositionSlider. Once per process; idempotent.
    static void installFactory();

    explicit PositionSliderAccessible(PositionSlider* slider);

    // The description for the slider as it is now.
    static QString describe(const PositionSlider& slider);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    PositionSlider* slider() const;
};

// Tells assistive technology of the slider's new value and description: at once when something
// moves the slider (the user, a seek, a new file), and while the media plays, when the timer's
// writes move it without a word, at most once per interval rather than on each tick.
//
// Threads: the GUI thread only.
class PositionSliderAnnouncer : public QObject {
    Q_OBJECT
public:
    static constexpr int kPlayingIntervalMs = 500;

    // The slider must outlive this; usually its parent.
    explicit PositionSliderAnnouncer(PositionSlider& slider);

signals:
    // An announcement was made, of the value (milliseconds).
    void announced(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // What the slider shows now differs from what was announced.
    bool changed() const;
    void announce();

    PositionSlider& slider_;
    int value_ = 0;
    QString description_;
    QElapsedTimer since_;
    QBasicTimer pending_;
};
