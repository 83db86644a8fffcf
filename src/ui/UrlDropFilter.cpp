/*
 * Sees the widget's drag events before the widget does: enter and move tell the source whether a
 * drop is possible, and the drop itself passes its URLs on through a queued signal.
 */
#include "ui/UrlDropFilter.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

bool acceptWithoutMoving(QDropEvent* event) {
    // Copy is tried first: a source offering copy and link gets copy, one offering only move is
    // refused.
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    event->ignore();
    return false;
}

UrlDropFilter::UrlDropFilter(QWidget* widget) : QObject(widget) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool UrlDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData()->hasUrls() || !acceptWithoutMoving(drag))
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasUrls() && acceptWithoutMoving(drop)) {
            // The URLs are captured by value, as the event and its mime data may be gone when the
            // queued call runs.
            QMetaObject::invokeMethod(
                this, [this, urls = drop->mimeData()->urls()] { emit urlsDropped(urls); },
                Qt::QueuedConnection);
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
