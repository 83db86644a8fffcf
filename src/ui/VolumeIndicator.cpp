#include "ui/VolumeIndicator.h"

#include <QPainter>
#include <QtMath>

namespace {
constexpr int kMargin = 12;
} // namespace

VolumeIndicator::VolumeIndicator(QWidget* picture) : QLabel(picture) {
    setObjectName(QStringLiteral("volumeIndicator"));
    // Readable over any picture: light text on a dark plate (paintEvent), larger than the
    // window's text. Not a style sheet: that gave the window a style of its own to build at
    // start-up.
    setContentsMargins(10, 4, 10, 4);
    QPalette light = palette();
    light.setColor(QPalette::WindowText, Qt::white);
    setPalette(light);
    QFont bigger = font();
    bigger.setPixelSize(16);
    bigger.setBold(true);
    setFont(bigger);
    // The picture's events stay the picture's: the wheel goes on changing the volume under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kShowMs);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

QString VolumeIndicator::textFor(double level, bool muted) {
    if (muted)
        return QStringLiteral("Звук выключен");
    return QStringLiteral("Громкость: %1%").arg(qRound(level * 100.0));
}

void VolumeIndicator::showVolume(double level, bool muted) {
    setText(textFor(level, muted));
    adjustSize();
    move(kMargin, kMargin);
    show();
    raise();
    hideTimer_.start();
}

void VolumeIndicator::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 160));
        painter.drawRoundedRect(rect(), 4, 4);
    }
    QLabel::paintEvent(event);
}
