#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The file dialogs of the list's menu: the playlist file the list is saved as, and the playlist
// files added to it. Both open where the last file chosen in either of them lies, for the run.
class PlaylistDialogs {
public:
    // The save dialog, for an .m3u8 file; returns the path, empty when cancelled.
    QString chooseSaveFile(QWidget* parent);
    // The open dialog for playlist files; returns the chosen files, empty when cancelled.
    QStringList choosePlaylists(QWidget* parent);

    static const QStringList& saveFilters();
    static const QStringList& openFilters();

private:
    QString lastFile_;
};
