#pragma once

#include "playback/SliderRange.h"
#include <QWidget>

// The position slider widget over a SliderRange. (Placeholder.)
class PositionSlider : public QWidget {
    Q_OBJECT
public:
    explicit PositionSlider(QWidget* parent = nullptr);
    SliderRange& range() { return range_; }

signals:
    // The end of a drag, press or key step.
    void changeFinished();

private:
    SliderRange range_;
};
