/*
 * Presents the position slider to assistive technology and reports its changes. The accessible
 * object answers queries straight from the slider's range, turning milliseconds into seconds, and
 * passes a value set from outside to moveTo(). The announcer keeps the value and description it
 * last reported and compares them with the present ones. Signals from the range lead to an
 * announcement at once, while changes noticed at a paint are held to the playing interval; both
 * ways end in announce().
 */
#include "ui/PositionSliderAccessible.h"

#include "ui/AccessibleFactory.h"
#include "ui/PositionSlider.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <QAccessible>
#include <QEvent>
#include <QTimerEvent>

namespace {

// The slider counts milliseconds and shows time: assistive technology is given seconds.
double seconds(int ms) {
    return ms / 1000.0;
}

} // namespace

void PositionSliderAccessible::installFactory() {
    installAccessibleFactory<PositionSlider, PositionSliderAccessible>();
}

PositionSliderAccessible::PositionSliderAccessible(PositionSlider* slider)
    : QAccessibleWidget(slider, QAccessible::Slider) {}

PositionSlider* PositionSliderAccessible::slider() const {
    // The constructor takes nothing but a PositionSlider, which is what makes this cast hold.
    return static_cast<PositionSlider*>(widget());
}

QString PositionSliderAccessible::describe(const PositionSlider& slider) {
    const SliderRange& range = slider.range();
    return QStringLiteral("%1 из %2")
        .arg(PositionSlider::timeText(range.value()), PositionSlider::timeText(range.maximum()));
}

void* PositionSliderAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The value interface is a second base class with its own address inside the object, so the
    // cast must be made before the pointer becomes void*.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString PositionSliderAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        // A name set on the widget itself goes first: the base class returns it. The description
        // below works the same way.
        if (slider()->accessibleName().isEmpty())
            return QStringLiteral("Позиция в файле");
        break;
    case QAccessible::Description:
        if (slider()->accessibleDescription().isEmpty())
            return describe(*slider());
        break;
    default:
        break;
    }
    return QAccessibleWidget::text(t);
}

QVariant PositionSliderAccessible::currentValue() const {
    return seconds(slider()->range().value());
}

void PositionSliderAccessible::setCurrentValue(const QVariant& value) {
    bool ok = false;
    const double target = value.toDouble(&ok);
    // NaN has to be turned away here, since std::clamp would let it through and it has no int
    // value.
    if (!ok || std::isnan(target))
        return;
    // The range limits the value; here it only has to fit an int.
    const double ms = std::clamp(std::round(target * 1000.0), double(INT_MIN), double(INT_MAX));
    // Seconds come in and whole milliseconds go on: 12.3456 becomes 12346, and 1e9 seconds stops
    // at INT_MAX. moveTo() also sends changeFinished(), so this counts as a finished move.
    slider()->moveTo(int(ms));
}

QVariant PositionSliderAccessible::maximumValue() const {
    return seconds(slider()->range().maximum());
}

QVariant PositionSliderAccessible::minimumValue() const {
    return seconds(slider()->range().minimum());
}

QVariant PositionSliderAccessible::minimumStepSize() const {
    return seconds(slider()->range().singleStep());
}

PositionSliderAnnouncer::PositionSliderAnnouncer(PositionSlider& slider)
    : QObject(&slider), slider_(slider), value_(slider.range().value()),
      description_(PositionSliderAccessible::describe(slider)) {
    // Only the timer's writes come without a signal; what they change shows when the slider is
    // painted.
    const auto now = [this] {
        // When one change brings both signals, the first announces it and the second finds nothing
        // left to tell.
        if (changed())
            announce();
    };
    connect(&slider.range(), &SliderRange::valueChanged, this, now);
    connect(&slider.range(), &SliderRange::rangeChanged, this, now);
    slider.installEventFilter(this);
}

bool PositionSliderAnnouncer::changed() const {
    // The description is compared as well because a new length can leave the value alone: at
    // position 0, a maximum going from 0:03:20 to 0:04:00 changes the text only.
    return slider_.range().value() != value_ ||
           PositionSliderAccessible::describe(slider_) != description_;
}

bool PositionSliderAnnouncer::eventFilter(QObject* watched, QEvent* event) {
    // A wait already under way is left alone; starting it again at each paint would keep putting
    // the announcement off.
    if (watched == &slider_ && event->type() == QEvent::Paint && !pending_.isActive() &&
        changed()) {
        // Before the first announcement the clock is not valid, and the interval counts as over.
        // Later, a paint 200 ms after the last announcement waits the remaining 300.
        const qint64 waited = since_.isValid() ? since_.elapsed() : kPlayingIntervalMs;
        if (waited >= kPlayingIntervalMs)
            announce();
        else
            pending_.start(int(kPlayingIntervalMs - waited), Qt::PreciseTimer, this);
    }
    return QObject::eventFilter(watched, event);
}

void PositionSliderAnnouncer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != pending_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // A QBasicTimer repeats until stopped, and one tick is wanted. The value may have returned to
    // the announced one meanwhile, hence the new check.
    pending_.stop();
    if (changed())
        announce();
}

void PositionSliderAnnouncer::announce() {
    // An announcement from any path cancels the waiting one and starts the interval anew.
    pending_.stop();
    since_.start();
    const int value = slider_.range().value();
    const QString description = PositionSliderAccessible::describe(slider_);
    if (value != value_) {
        value_ = value;
        QAccessibleValueChangeEvent change(&slider_, seconds(value));
        QAccessible::updateAccessibility(&change);
    }
    // Within one second the text stays the same: going from 1000 to 1400 ms sends a value event
    // and no description event.
    if (description != description_) {
        description_ = description;
        QAccessibleEvent change(&slider_, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&change);
    }
    emit announced(value);
}
