#pragma once

// The text of the playback state file. Internal to src/state (and its tests and fuzz target);
// reentrant.

#include "common/PlaybackMemory.h"

#include <QByteArray>
#include <QString>

// The file is UTF-8 text of lines ending in LF (a CR before it is ignored): a first line naming
// the format, then a line per value, its name and its fields separated by tabs. In the fields a
// backslash is written "\\" and every control character "\xHH", so tabs and line ends inside a
// path stay inside it:
//
//     Tarnwick playback state 1
//     volume<TAB>0.7
//     muted<TAB>no
//     audio-language<TAB>eng
//     subtitle-language<TAB>rus
//     subtitles<TAB>off
//     file<TAB><position ms><TAB><sound><TAB><subtitles><TAB><path>
//
// one "file" line per remembered file, the oldest first; a choice is "-" (none), "off", a track
// number, or "file:" and a subtitle file's path. Lines the reader does not know (a later
// version's) or cannot read are skipped; of files named more than once the last line holds.
namespace PlaybackMemoryFormat {

struct Parse {
    // The text begins with the format's first line; else it is not this file at all.
    bool recognized = false;
    PlaybackMemory memory;
    // Lines skipped.
    int skippedLines = 0;
    // Why the text was not recognized, for the user.
    QString error;
};

Parse read(QByteArrayView bytes);
QByteArray write(const PlaybackMemory& memory);

} // namespace PlaybackMemoryFormat
