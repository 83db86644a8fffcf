#pragma once

#include "control/PictureMenu.h"
#include "media/MediaPlayer.h"

#include <QStringList>

// The number of the track of the kind the player plays or shows, 0 for none.
inline int selectedTrack(const MediaPlayer& player, MediaTrack::Kind kind) {
    for (const MediaTrack& t : player.tracks())
        if (t.kind == kind && t.selected)
            return t.id;
    return 0;
}

// A menu's items as "text", "text *" when checked, "---" for a separator.
inline QStringList menuTexts(const QList<MenuItem>& items) {
    QStringList out;
    for (const MenuItem& item : items)
        out << (item.isSeparator() ? QStringLiteral("---")
                                   : item.text + (item.checked ? QStringLiteral(" *") : QString()));
    return out;
}
