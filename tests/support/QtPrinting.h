#pragma once

#include <ostream>
#include <QString>

// Lets GoogleTest print Qt strings as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
