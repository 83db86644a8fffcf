#pragma once

#include "control/SliderRange.h"
#include <algorithm>
#include <QBasicTimer>
#include <QString>
#include <QWidget>

// The horizontal position slider over a SliderRange: a track with a thumb that the user drags,
// pages by pressing beside it, or steps with the arrow, Home and End keys. Values are
// milliseconds; the tooltip shows the time under the pointer.
class PositionSlider : public QWidget {
    Q_OBJECT
public:
    // The thumb's width; the track is the rest of the widget.
    static constexpr int ThumbWidth = 11;
    static constexpr int DefaultRepeatInterval = 400;

    explicit PositionSlider(QWidget* parent = nullptr);

    SliderRange& range() { return range_; }
    const SliderRange& range() const { return range_; }

    // How often a held press beside the thumb steps again, in milliseconds.
    int repeatInterval() const { return repeatInterval_; }
    void setRepeatInterval(int ms) { repeatInterval_ = std::max(1, ms); }

    // Sets the value as a user's move of the thumb does: the change seeks, and then the move is
    // over (changeFinished).
    void moveTo(int value);

    // The value whose thumb place is nearest to x in widget coordinates.
    int valueAt(int x) const;
    // Where the thumb is drawn for the current value.
    QRect thumbRect() const;

    // Milliseconds as h:mm:ss, rounded towards zero.
    static QString timeText(qint64 ms);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The end of a drag, press or key step.
    void changeFinished();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Action { None, Drag, Page };

    int trackSpan() const { return width() - ThumbWidth; }
    // -1 left of the thumb, +1 right of it, 0 on it.
    int sideOf(int x) const;
    void stepTowardsPointer();
    void finishAction();

    SliderRange range_;
    Action action_ = Action::None;
    int grabOffset_ = 0; // pointer x minus the thumb's left edge when a drag began
    int pageDirection_ = 0;
    int pointerX_ = 0;
    int repeatInterval_ = DefaultRepeatInterval;
    QBasicTimer repeatTimer_;
};
