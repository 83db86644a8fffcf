#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QWidget>

// Lets Qt's accessibility make an Interface (constructed from the widget) for every widget of the
// class Widget: Qt asks the factory with each class name of an object it has no interface for
// yet, and owns what it makes. Once per process and pair; idempotent.
template <class Widget, class Interface> void installAccessibleFactory() {
    static const bool installed =
        (QAccessible::installFactory(
             [](const QString& className, QObject* object) -> QAccessibleInterface* {
                 if (className == QLatin1String(Widget::staticMetaObject.className()))
                     if (auto* widget = qobject_cast<Widget*>(object))
                         return new Interface(widget);
                 return nullptr;
             }),
         true);
    Q_UNUSED(installed);
}

// Makes an Interface (constructed from the widget) the widget's from now on, in place of any Qt
// made for it before: Qt makes one on first demand, and with assistive technology already on,
// an event told while the widget is still being built is such a demand.
template <class Interface> void attachAccessible(QWidget* widget) {
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (dynamic_cast<Interface*>(made))
        return;
    if (made)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    // Qt owns it, and drops it with the widget.
    QAccessible::registerAccessibleInterface(new Interface(widget));
}
