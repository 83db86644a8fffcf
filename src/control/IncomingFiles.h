#pragma once

#include "common/Exception.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Files handed in from outside the program (a command line, a later launch, a drop), sorted
// into those the list takes and those it refuses. Only local files are taken: a URI of any
// other kind, a file that does not exist or one that is no regular file is refused, named in
// one message. A folder gives the movie files in it, in natural name order, without its
// subfolders.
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

    // Absolute, clean local paths, in the order given.
    const QStringList& files() const { return files_; }
    // Each refused one as "name (why)".
    const QStringList& refused() const { return refused_; }
    // One message naming what was refused; empty when nothing was.
    QString refusalMessage() const;

    // The name patterns of the open dialog's movie filter; a folder gives the files they match.
    static const QStringList& moviePatterns();

private:
    void addLocal(const QString& path);
    void addFolder(const QString& path);
    void addUrl(const QUrl& url, const QString& shown);
    void refuse(const QString& name, const QString& why);

    QStringList files_;
    QStringList refused_;
};

// Some of the files handed in were refused; the message names them.
TARNWICK_DECLARE_EXCEPTION(FilesRefusedError);
