#include "ui/VolumeIndicator.h"

#include <QtMath>

namespace {
constexpr int kMargin = 12;
} // namespace

VolumeIndicator::VolumeIndicator(QWidget* picture) : QLabel(picture) {
    setObjectName(QStringLiteral("volumeIndicator"));
    // Readable over any picture: light text on a dark plate, larger than the window's text.
    setStyleSheet(QStringLiteral("QLabel { background: rgba(0, 0, 0, 160); color: white; "
                                 "padding: 4px 10px; border-radius: 4px; }"));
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
