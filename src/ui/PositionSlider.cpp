/*
 * Turns mouse, wheel-less key and focus input into changes of the SliderRange, and paints the
 * thumb where that range puts its value. The range's signals bring the repaint, so input code sets
 * the value and leaves the drawing to update(). A left press starts a drag on the thumb or paging
 * beside it; moves or timer ticks then change the value until finishAction() ends the action.
 * Drags, pages, key steps and moveTo() each close with changeFinished(), after the value has been
 * set.
 */
#include "ui/PositionSlider.h"

#include "ui/PositionSliderAccessible.h"

#include <algorithm>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {
constexpr int TrackHeight = 4;
constexpr int ThumbRadius = 3;
} // namespace

PositionSlider::PositionSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&range_, &SliderRange::rangeChanged, this, qOverload<>(&QWidget::update));
    connect(&range_, &SliderRange::valueChanged, this, qOverload<>(&QWidget::update));
    PositionSliderAccessible::installFactory();
    // The announcer makes itself the slider's child, so Qt deletes it with the slider and no
    // pointer is kept here.
    new PositionSliderAnnouncer(*this);
}

// The value is set first, so whoever handles changeFinished() reads the new one. The signal goes
// out even when the value was already there.
void PositionSlider::moveTo(int value) {
    range_.setValue(value);
    emit changeFinished();
}

QSize PositionSlider::sizeHint() const {
    return {200, 34};
}

QSize PositionSlider::minimumSizeHint() const {
    // At this width trackSpan() is 0, so a press starts nothing; at this height the thumb's
    // outline is still 7 pixels high.
    return {ThumbWidth, 16};
}

int PositionSlider::valueAt(int x) const {
    // Taking off half the thumb's width turns a pointer place into the left edge of a thumb
    // centred on it: in a widget 211 pixels wide the span is 200, and x = 105 becomes offset 100,
    // the middle.
    return range_.valueAt(x - ThumbWidth / 2, trackSpan());
}

QRect PositionSlider::thumbRect() const {
    const int left = range_.offsetOf(range_.value(), trackSpan());
    return {left, 0, std::min(ThumbWidth, width()), height()};
}

int PositionSlider::sideOf(int x) const {
    // QRect::right() is the last pixel inside: a thumb at 0 covers 0 to 10, so x = 10 is on it and
    // x = 11 is right of it.
    const QRect thumb = thumbRect();
    if (x < thumb.left())
        return -1;
    if (x > thumb.right())
        return 1;
    return 0;
}

QString PositionSlider::timeText(qint64 ms) {
    const bool negative = ms < 0;
    // Divide first: the quotient can always be negated.
    const qint64 seconds = negative ? -(ms / 1000) : ms / 1000;
    // For example, 3,725,000 ms is 3725 s and gives "1:02:05". Hours are neither padded nor
    // wrapped.
    const QString text = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600)
                             .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // The sign needs at least one whole second: -65,000 gives "-0:01:05", but -500 gives "0:00:00"
    // rather than a negative zero.
    return negative && seconds > 0 ? QLatin1Char('-') + text : text;
}

bool PositionSlider::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), timeText(valueAt(help->pos().x())), this);
        return true;
    }
    return QWidget::event(event);
}

void PositionSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QRect thumb = thumbRect();
    const int middle = height() / 2;

    // The track runs between the thumb's extreme centres; the played part is highlighted.
    const int trackLeft = ThumbWidth / 2;
    // In a widget 8 pixels wide the right end would be 3, left of the start at 5; the maximum
    // makes the track empty instead of negative.
    const int trackRight = std::max(trackLeft, width() - ThumbWidth / 2);
    const QRectF track(trackLeft, middle - TrackHeight / 2.0, trackRight - trackLeft, TrackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pal.color(QPalette::Mid));
    painter.drawRoundedRect(track, TrackHeight / 2.0, TrackHeight / 2.0);
    QRectF played = track;
    played.setRight(thumb.center().x());
    // With the thumb at the far left its centre is 5, the track's own start, so there is no played
    // part to draw.
    if (played.width() > 0) {
        painter.setBrush(isEnabled() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Dark));
        painter.drawRoundedRect(played, TrackHeight / 2.0, TrackHeight / 2.0);
    }

    // The thumb; with the focus it is ringed in the highlight colour.
    const QRectF thumbShape = QRectF(thumb).adjusted(1.5, 4.5, -1.5, -4.5);
    // The margins take 9 pixels of height and 3 of width; a smaller widget has no room for the
    // thumb and shows the track alone.
    if (thumbShape.isValid()) {
        const bool focused = hasFocus();
        painter.setPen(QPen(focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Dark),
                            focused ? 2.0 : 1.0));
        painter.setBrush(
            pal.color(action_ == Action::Drag ? QPalette::Midlight : QPalette::Button));
        painter.drawRoundedRect(thumbShape, ThumbRadius, ThumbRadius);
    }
}

void PositionSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A release lost to a modal box must not leave the slider stuck.
    if (action_ != Action::None)
        finishAction();
    const int x = event->position().toPoint().x();
    pointerX_ = x;
    // Without room for a track there is nothing to drag or page along.
    if (trackSpan() < 1)
        return;
    const int side = sideOf(x);
    if (side == 0) {
        action_ = Action::Drag;
        // Keeps the grabbed spot under the pointer: a press at 53 on a thumb whose left edge is 50
        // stores 3, and a move to 63 then puts the edge at 60. Without it the thumb would jump at
        // the first move.
        grabOffset_ = x - thumbRect().left();
        update();
        return;
    }
    // The action and direction must be set before stepTowardsPointer(), which checks both. The
    // first step comes at once, the next after one repeat interval.
    action_ = Action::Page;
    pageDirection_ = side;
    repeatTimer_.start(repeatInterval_, this);
    stepTowardsPointer();
}

void PositionSlider::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    // Kept while paging too: the timer goes on running when the thumb has reached the pointer, and
    // steps again if the pointer moves further on the same side.
    pointerX_ = x;
    if (action_ != Action::Drag)
        return;
    // 64-bit: the pointer may be far outside the widget.
    const qint64 left = qint64(x) - grabOffset_;
    // This is the thumb's left edge already, so it goes to the range directly; the slider's own
    // valueAt() would take off half a thumb again.
    range_.setValue(range_.valueAt(int(std::clamp<qint64>(left, 0, trackSpan())), trackSpan()));
    QToolTip::showText(event->globalPosition().toPoint(), timeText(range_.value()), this);
}

void PositionSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || action_ == Action::None) {
        event->ignore();
        return;
    }
    finishAction();
}

void PositionSlider::timerEvent(QTimerEvent* event) {
    if (event->timerId() != repeatTimer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    stepTowardsPointer();
}

// Sends no changeFinished() itself: a held press makes many steps but ends once, in
// finishAction().
void PositionSlider::stepTowardsPointer() {
    // Only while the pointer is still beside the thumb on the side first pressed.
    if (action_ == Action::Page && sideOf(pointerX_) == pageDirection_)
        range_.step(pageDirection_);
}

void PositionSlider::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        range_.step(-1);
        break;
    case Qt::Key_Right:
        range_.step(1);
        break;
    case Qt::Key_Home:
        // moveTo() has sent changeFinished() already, so Home and End return here; the arrow keys
        // leave the switch to reach the one below.
        moveTo(range_.minimum());
        return;
    case Qt::Key_End:
        moveTo(range_.maximum());
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    emit changeFinished();
}

void PositionSlider::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void PositionSlider::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

// The state is cleared before the signal, so its receivers find the slider idle and no further
// tick can step the value.
void PositionSlider::finishAction() {
    repeatTimer_.stop();
    action_ = Action::None;
    pageDirection_ = 0;
    update();
    emit changeFinished();
}
