// Playlist files handed in from outside: the table of files (absolute and relative entries,
// file:// URIs, Cyrillic and quoted names, line ends, marks, 8-bit text, comments only, empty,
// URLs, missing files, playlists naming playlists) with what each adds and what the message
// says; then the ways in, and files that are no playlist to read.
#include "control/IncomingFiles.h"
#include "support/TestPrinting.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PlaylistFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.mpg", "b c.mpg", "кино «1».avi", "it's \"q\".mpg", "sub/d.mov",
                                 "100%.mpg", "other.pls"})
            write(QString::fromUtf8(name), "x");
        // The 8-bit text is read in the code page of the locale the environment names.
        locale_ = qgetenv("LC_ALL");
        qputenv("LC_ALL", "ru_RU.UTF-8");
    }
    void TearDown() override {
        if (locale_.isEmpty())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", locale_);
    }

    // Writes the bytes to a file below the folder; returns its path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
        file.write(bytes);
        return path;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // "{d}" stands for the folder.
    QString withFolder(const char* text) const {
        return QString::fromUtf8(text).replace("{d}", dir.path());
    }

    QTemporaryDir dir;
    QByteArray locale_;
};

struct PlaylistCase {
    const char* name;    // the playlist file, below the folder
    QByteArray bytes;    // its contents; "{d}" stands for the folder
    QStringList files;   // what it adds, below the folder
    const char* message; // the refusal message; "{d}" stands for the folder
};

void PrintTo(const PlaylistCase& c, std::ostream* os) {
    *os << c.name;
}

class Table : public PlaylistFiles, public ::testing::WithParamInterface<PlaylistCase> {};

TEST_P(Table, AddsTheFilesItNamesAndNamesWhatItSkips) {
    const PlaylistCase& c = GetParam();
    write(QString::fromUtf8(c.name), QByteArray(c.bytes).replace("{d}", dir.path().toUtf8()));
    // Given as a path relative to the folder, as from a command line.
    const IncomingFiles incoming =
        IncomingFiles::fromArguments({QString::fromUtf8(c.name)}, dir.path());
    QStringList expected;
    for (const QString& file : c.files)
        expected << path(file);
    EXPECT_EQ(incoming.files(), expected);
    EXPECT_EQ(incoming.refusalMessage(), withFolder(c.message));
}

const char* const kNone = "";

INSTANTIATE_TEST_SUITE_P(
    Files, Table,
    ::testing::Values(
        PlaylistCase{"absolute.m3u",
                     "#EXTM3U\n#EXTINF:5,A\n{d}/a.mpg\n{d}//sub/./d.mov\n",
                     {"a.mpg", "sub/d.mov"},
                     kNone},
        PlaylistCase{"sub/relative.m3u8",
                     "../a.mpg\nd.mov\n./d.mov\n",
                     {"a.mpg", "sub/d.mov", "sub/d.mov"},
                     kNone},
        PlaylistCase{"uris.m3u8",
                     "file://{d}/b%20c.mpg\nfile://localhost{d}/100%25.mpg\n"
                     "FILE://{d}/%D0%BA%D0%B8%D0%BD%D0%BE%20%C2%AB1%C2%BB.avi\n",
                     {"b c.mpg", "100%.mpg", QStringLiteral("кино «1».avi")},
                     kNone},
        PlaylistCase{"names.m3u",
                     "кино «1».avi\n\"b c.mpg\"\nit's \"q\".mpg\n",
                     {QStringLiteral("кино «1».avi"), "b c.mpg", "it's \"q\".mpg"},
                     kNone},
        PlaylistCase{"crlf.m3u",
                     "#EXTM3U\r\na.mpg\r\n#EXTINF:1,x\r\nb c.mpg\r\n",
                     {"a.mpg", "b c.mpg"},
                     kNone},
        PlaylistCase{"mark.m3u",
                     "\xEF\xBB\xBF"
                     "a.mpg\n",
                     {"a.mpg"},
                     kNone},
        // Windows-1251, as a list made on a Russian Windows is.
        PlaylistCase{"8bit.m3u",
                     "\xEA\xE8\xED\xEE \xAB"
                     "1\xBB.avi\r\n",
                     {QStringLiteral("кино «1».avi")},
                     kNone},
        PlaylistCase{"list.pls",
                     "[playlist]\nFile2=b c.mpg\nFile1=file://{d}/a.mpg\nFile3=http://radio/x\n"
                     "NumberOfEntries=3\nVersion=2\n",
                     {"a.mpg", "b c.mpg"},
                     "Not added to the list:\nhttp://radio/x (not a local file)"},
        PlaylistCase{"folder.m3u", "sub\n", {"sub/d.mov"}, kNone},
        PlaylistCase{"comments.m3u",
                     "#EXTM3U\n#EXTINF:1,x\n",
                     {},
                     "Not added to the list:\n{d}/comments.m3u (a playlist naming no files)"},
        PlaylistCase{"empty.m3u8",
                     "",
                     {},
                     "Not added to the list:\n{d}/empty.m3u8 (a playlist naming no files)"},
        PlaylistCase{"urls.m3u",
                     "http://example.org/a.mpg\na.mpg\nrtsp://cam/x\nsmb://u:pw@nas/f.avi\n"
                     "file://elsewhere.example/a.mpg\n",
                     {"a.mpg"},
                     "Not added to the list (4):\nhttp://example.org/a.mpg (not a local file)\n"
                     "rtsp://cam/x (not a local file)\nsmb://u@nas/f.avi (not a local file)\n"
                     "file://elsewhere.example/a.mpg (on another computer)"},
        PlaylistCase{"missing.m3u",
                     "a.mpg\nnone.mpg\n/nowhere/x.avi\n",
                     {"a.mpg"},
                     "Not added to the list (2):\n{d}/none.mpg (no such file or folder)\n"
                     "/nowhere/x.avi (no such file or folder)"},
        PlaylistCase{"self.m3u",
                     "a.mpg\nself.m3u\n{d}/other.pls\nb c.mpg\n",
                     {"a.mpg", "b c.mpg"},
                     "Not added to the list (2):\n{d}/self.m3u (a playlist inside a playlist)\n"
                     "{d}/other.pls (a playlist inside a playlist)"}));

TEST_F(PlaylistFiles, EveryWayInReadsThemAndThePlaylistItselfNeverComesIn) {
    const QString list = write("list.m3u8", "a.mpg\nb c.mpg\n");
    const QStringList named{path("a.mpg"), path("b c.mpg")};
    EXPECT_EQ(IncomingFiles::fromArguments({list}, {}).files(), named);
    EXPECT_EQ(IncomingFiles::fromArguments({QUrl::fromLocalFile(list).toString()}, {}).files(),
              named);
    EXPECT_EQ(IncomingFiles::fromUrls({QUrl::fromLocalFile(list)}).files(), named);
    // Chosen in a dialog beside a movie file, which is taken as it is.
    EXPECT_EQ(IncomingFiles::fromChosenFiles({"/chosen/film.mpg", list}).files(),
              QStringList({"/chosen/film.mpg", path("a.mpg"), path("b c.mpg")}));
    // Beside other files, in the order given; the same list twice gives its files twice.
    EXPECT_EQ(
        IncomingFiles::fromArguments({"100%.mpg", "list.m3u8", "list.m3u8"}, dir.path()).files(),
        QStringList({path("100%.mpg")}) + named + named);
}

TEST_F(PlaylistFiles, WhatCannotBeReadAsAPlaylistIsNamed) {
    const QString pipe = path("pipe.m3u");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Larger than any list: a sparse file, so nothing is written.
    const QString huge = write("huge.pls", "");
    ASSERT_TRUE(QFile::resize(huge, IncomingFiles::kMaxPlaylistBytes + 1));
    const QString locked = write("locked.m3u", "a.mpg\n");
    ::chmod(QFile::encodeName(locked).constData(), 0);
    const IncomingFiles incoming = IncomingFiles::fromArguments({pipe, huge, locked}, {});
    EXPECT_EQ(incoming.refused().mid(0, 2),
              QStringList({pipe + " (not a regular file)", huge + " (too large for a playlist)"}));
    // Root reads any file.
    if (::geteuid() != 0) {
        EXPECT_EQ(incoming.refused().value(2), locked + " (Permission denied)");
        EXPECT_TRUE(incoming.files().isEmpty());
    }
}

TEST_F(PlaylistFiles, ALongListIsTakenWhole) {
    QByteArray bytes = "#EXTM3U\n";
    for (int i = 0; i < 20000; ++i)
        bytes += i % 2 ? "a.mpg\n" : "#EXTINF:1,b\nb c.mpg\n";
    write("long.m3u", bytes);
    const IncomingFiles incoming = IncomingFiles::fromArguments({"long.m3u"}, dir.path());
    ASSERT_EQ(incoming.files().size(), 20000);
    EXPECT_EQ(incoming.files()[0], path("b c.mpg"));
    EXPECT_EQ(incoming.files()[19999], path("a.mpg"));
    EXPECT_TRUE(incoming.refused().isEmpty());
}

} // namespace
