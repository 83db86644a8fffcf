#include "ui/PositionSlider.h"

PositionSlider::PositionSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}
