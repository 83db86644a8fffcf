/*
 * Writes a QString in quotes and a PlayerState by name in GoogleTest's failure messages.
 */
#pragma once

#include "media/MediaPlayer.h"
#include <ostream>
#include <QString>

// Lets GoogleTest print Qt strings and media modes readably.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(PlayerState mode, std::ostream* os) {
    // Indexed by the enum's number, so the order must follow PlayerState; 7 prints as
    // MediaMode(7).
    static const char* const names[] = {"NotReady", "Stopped", "Playing", "Recording",
                                        "Seeking",  "Paused",  "Open"};
    const int index = int(mode);
    if (index >= 0 && index < 7)
        *os << names[index];
    else
        *os << "MediaMode(" << index << ")";
}
