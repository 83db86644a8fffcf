#pragma once

#include <QAccessible>
#include <QLatin1String>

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
