/*
 * Attaches accessible interfaces to the window and the picture, which differ from plain widgets in
 * their role and, for the picture, in its name.
 */
#include "ui/WindowAccessible.h"

#include "ui/AccessibleFactory.h"

#include <QAccessible>
#include <QWidget>

void WindowAccessible::attach(QWidget* window) {
    attachAccessible<WindowAccessible>(window);
}

WindowAccessible::WindowAccessible(QWidget* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

void PictureAccessible::attach(QWidget* picture) {
    attachAccessible<PictureAccessible>(picture);
}

PictureAccessible::PictureAccessible(QWidget* picture)
    : QAccessibleWidget(picture, QAccessible::Animation) {}

QString PictureAccessible::text(QAccessible::Text t) const {
    // A name set on the widget wins; this one stands in while there is none.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return QStringLiteral("Видео");
    return QAccessibleWidget::text(t);
}
