/*
 * Filters the key presses that arrive at the window itself, left unused by the focused child.
 * Returning true ends the event there; false lets the window handle it as usual. What Esc, Enter
 * and Delete do depends on whether full screen is active at that moment.
 */
#include "ui/WindowKeys.h"

#include "control/Controller.h"
#include "ui/FullScreenMode.h"

#include <memory>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

WindowKeys::WindowKeys(QWidget& window, Controller& controller, FullScreenMode& fullScreen,
                       QWidget& list)
    : window_(window), controller_(controller), fullScreen_(fullScreen), list_(list) {
    window.installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The keypad flag says where a key sits, so it must not count as a held modifier.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Space:
        if (modifiers != Qt::NoModifier)
            return false;
        // A held key would flicker between the two.
        if (!key->isAutoRepeat())
            controller_.run([this] { controller_.togglePlayback(); });
        return true;
    case Qt::Key_F11:
        if (!key->isAutoRepeat())
            fullScreen_.toggle();
        return true;
    case Qt::Key_Escape:
        if (!fullScreen_.isActive())
            return false;
        fullScreen_.leave();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete: {
        // The list's own keys, with its rules for held keys; in the window it has them itself.
        if (!fullScreen_.isActive())
            return false;
        // sendEvent() delivers at once and does not take ownership, so the copy is freed here; the
        // original keeps its own accepted state.
        const std::unique_ptr<QEvent> copy(key->clone());
        QCoreApplication::sendEvent(&list_, copy.get());
        return true;
    }
    default:
        return false;
    }
}
