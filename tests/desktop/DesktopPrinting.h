/*
 * Overloads of PrintTo that GoogleTest finds by argument-dependent lookup when an expectation
 * fails.
 */
#pragma once

#include "desktop/LaunchRequest.h"
#include "desktop/SingleInstance.h"
#include "support/TestPrinting.h"

#include <ostream>

// Lets GoogleTest print requests and the outcomes of launches readably.
inline void PrintTo(const LaunchRequest& r, std::ostream* os) {
    *os << (r.enqueue ? "enqueue " : "play ") << r.workingFolder.toStdString() << " ["
        << r.files.join("] [").toStdString() << ']';
    if (!r.activationToken.isEmpty())
        *os << " token " << r.activationToken.toStdString();
}

inline void PrintTo(SingleInstance::Outcome o, std::ostream* os) {
    // Indexed by the enumerator's number, so the order must match Outcome, and a new outcome needs
    // a name here or the read passes the end.
    static const char* const names[] = {"HandedOver", "Listening", "Alone", "Failed"};
    *os << names[int(o)];
}
