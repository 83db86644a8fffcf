#pragma once

#include "media/MediaTrack.h"

#include <QString>

// How the picture's menu names tracks and their languages.
namespace TrackNames {

// A language's name in the window's language ("Английский") from the code a file tags its
// track with, by ISO 639 (two or three letters, a region after it ignored: "en", "eng",
// "en-US"); the code itself when it names no language known; empty for none ("", "und").
QString language(const QString& code);

// "<number>. <language> (<title>)", each part only where known; a subtitle file without a
// title by its file name.
QString track(const MediaTrack& track);

} // namespace TrackNames
