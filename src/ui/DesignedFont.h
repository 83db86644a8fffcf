#pragma once

#include <future>
#include <QFont>

// The window's face: the designed one, else one with the same metrics, so every caption fits
// its control.
QFont designedFont();

// Reads the system's fonts and finds the designed face on a thread of its own, so that the
// window's first paint does not do it (the font database is thread-safe). Call once the
// application object exists; the result must be waited for, or destroyed, before it goes.
std::future<void> loadDesignedFontAhead();
