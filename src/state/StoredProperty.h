#pragma once

#include "common/TextSource.h"

#include <functional>
#include <QString>
#include <variant>

// A property of a component on the form that the saved state may store, by its published name.
// Its value is a list of texts (stored in a section of its own), an integer, a string or a
// Boolean. A list got from a component is read before the component changes.
struct StoredProperty {
    using Value = std::variant<TextSource, int, QString, bool>;

    QString component;
    QString property;
    std::function<Value()> get;
    std::function<void(const Value&)> set;

    // The value name: component, "_", property.
    QString valueName() const { return component + QLatin1Char('_') + property; }
};
