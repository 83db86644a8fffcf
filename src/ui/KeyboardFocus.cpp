#include "ui/KeyboardFocus.h"

#include "ui/WindowAccessible.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

KeyboardFocus::KeyboardFocus(QWidget& window, const QList<QAbstractButton*>& controls)
    : window_(window), controls_(controls) {
    for (QAbstractButton* control : controls_) {
        control->setFocusPolicy(Qt::TabFocus);
        control->installEventFilter(this);
    }
    // Presses on what takes no focus (the panels, the picture) come up to the window.
    window_.installEventFilter(this);
}

void KeyboardFocus::setPicture(QWidget* picture) {
    picture_ = picture;
    picture->setFocusPolicy(Qt::ClickFocus);
    PictureAccessible::attach(picture);
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !picture_)
        return false;
    // A button or check box the keyboard gave the focus would take the next Space.
    auto* focused = qobject_cast<QAbstractButton*>(window_.focusWidget());
    auto* pressed = qobject_cast<QAbstractButton*>(watched);
    if (focused && controls_.contains(focused) &&
        (watched == &window_ || (pressed && controls_.contains(pressed))))
        picture_->setFocus(Qt::MouseFocusReason);
    return false;
}
