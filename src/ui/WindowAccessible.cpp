#include "ui/WindowAccessible.h"

#include "ui/AccessibleFactory.h"
#include "ui/MainWindow.h"

#include <QAccessible>
#include <QWidget>

void WindowAccessible::installFactory() {
    installAccessibleFactory<MainWindow, WindowAccessible>();
}

WindowAccessible::WindowAccessible(QWidget* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

void PictureAccessible::attach(QWidget* picture) {
    // Qt keeps one interface per object, made on first demand: the one made so far goes, and
    // ours is the widget's from now on (Qt owns it and drops it with the widget).
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(picture);
    if (dynamic_cast<PictureAccessible*>(made))
        return;
    if (made)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    QAccessible::registerAccessibleInterface(new PictureAccessible(picture));
}

PictureAccessible::PictureAccessible(QWidget* picture)
    : QAccessibleWidget(picture, QAccessible::Animation) {}

QString PictureAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return QStringLiteral("Видео");
    return QAccessibleWidget::text(t);
}
