/*
 * Paints panel frames and faces from the widget's palette, with Qt's own shading helpers.
 */
#include "ui/Panels.h"

#include <qdrawutil.h>
#include <QPainter>

BevelPanel::BevelPanel(bool innerLowered, QWidget* parent)
    : QWidget(parent), innerLowered_(innerLowered) {
    // The paint fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.button());
    qDrawShadeRect(&painter, rect(), pal, false, 1);
    // Lies one pixel in, just inside the outer bevel.
    if (innerLowered_)
        qDrawShadeRect(&painter, rect().adjusted(1, 1, -1, -1), pal, true, 1);
}

VideoPanel::VideoPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    qDrawWinPanel(&painter, rect(), pal, true, &pal.button());
}
