#pragma once

#include "common/Exception.h"
#include "playlist/PlaylistFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Files handed in from outside the program (a command line, a later launch, a drop, the open
// dialog), sorted into those the list takes and those it refuses. Only local files are taken: a
// URI of any other kind, a file that does not exist or one that is no regular file is refused,
// named in one message. A folder gives the movie files in it, in natural name order, without its
// subfolders. A playlist file (.m3u, .m3u8, .pls) gives the files it names, in its order: its
// relative entries are taken against its own folder, file:// URIs are decoded, and what would be
// refused as given is refused too, as are playlists it names (never read, so no list leads
// round to itself). The playlist file itself never comes in.
class IncomingFiles {
public:
    IncomingFiles() = default;
    IncomingFiles(QStringList files, QStringList refused)
        : files_(std::move(files)), refused_(std::move(refused)) {}

    // Command-line arguments: paths, relative ones against baseFolder (empty when unknown), or
    // URIs ("scheme://..."). "-", "--help.mpg", "http:x.mpg" are local paths like any other.
    static IncomingFiles fromArguments(const QStringList& arguments, const QString& baseFolder);
    // A drop's URLs.
    static IncomingFiles fromUrls(const QList<QUrl>& urls);
    // Files chosen in a file dialog: playlists as above, the rest taken as they are.
    static IncomingFiles fromChosenFiles(const QStringList& paths);

    // Absolute, clean local paths, in the order given.
    const QStringList& files() const { return files_; }
    // Each refused one as "name (why)".
    const QStringList& refused() const { return refused_; }
    // One message naming what was refused; empty when nothing was.
    QString refusalMessage() const;

    // The name patterns of the open dialog's movie filter; a folder gives the files they match.
    static const QStringList& moviePatterns();

    // The largest playlist file read, in bytes: some 500,000 entries.
    static constexpr qint64 kMaxPlaylistBytes = 64 << 20;

private:
    // Where a name came from: a playlist's entries are not followed into other playlists.
    enum class Source { Given, Playlist };

    void addLocal(const QString& path, Source source);
    void addFolder(const QString& path);
    void addUrl(const QUrl& url, const QString& shown, Source source);
    void addPlaylist(const QString& path, PlaylistFile::Format format);
    void refuse(const QString& name, const QString& why);

    QStringList files_;
    QStringList refused_;
};

// Some of the files handed in were refused; the message names them.
TARNWICK_DECLARE_EXCEPTION(FilesRefusedError);
