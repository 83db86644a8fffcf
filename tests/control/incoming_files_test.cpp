// Sorting files handed in from outside into what the list takes and what it refuses: paths
// relative to the caller's folder, file URIs, other URIs, missing files, folders.
#include "control/IncomingFiles.h"
#include "support/TestPrinting.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Incoming : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Makes a file of some bytes below the folder; returns its path.
    QString touch(const QString& name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write("x");
        return path;
    }
    QString folder(const QString& name) {
        QDir().mkpath(dir.filePath(name));
        return dir.filePath(name);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

struct ArgumentCase {
    const char* argument;
    const char* file;    // the path it gives below the folder, "" for none
    const char* refused; // what the refusal names and says, "" for none
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << '"' << c.argument << '"';
}

class Arguments : public Incoming, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(Arguments, AreTakenAsLocalPathsUnlessTheyAreURIs) {
    for (const char* name : {"a.mpg", "a b.mpg", "--help.mpg", "-", "http:x.mpg", "file:y.mpg",
                             "кино.avi", "sub/c.mov", "100%.mpg"})
        touch(QString::fromUtf8(name));
    const ArgumentCase& c = GetParam();
    const QString argument = QString::fromUtf8(c.argument).replace("{d}", dir.path());
    const IncomingFiles incoming = IncomingFiles::fromArguments({argument}, dir.path());
    const QString file = QString::fromUtf8(c.file);
    EXPECT_EQ(incoming.files(), file.isEmpty() ? QStringList() : QStringList{path(file)});
    const QString refused = QString::fromUtf8(c.refused).replace("{d}", dir.path());
    EXPECT_EQ(incoming.refused(), refused.isEmpty() ? QStringList() : QStringList{refused});
}

INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    ::testing::Values(
        ArgumentCase{"a.mpg", "a.mpg", ""}, ArgumentCase{"./a.mpg", "a.mpg", ""},
        ArgumentCase{"sub/../a.mpg", "a.mpg", ""}, ArgumentCase{"{d}/a.mpg", "a.mpg", ""},
        ArgumentCase{"{d}//sub///c.mov", "sub/c.mov", ""}, ArgumentCase{"a b.mpg", "a b.mpg", ""},
        // Names that look like options, standard input or URLs are files all the same.
        ArgumentCase{"--help.mpg", "--help.mpg", ""}, ArgumentCase{"-", "-", ""},
        ArgumentCase{"http:x.mpg", "http:x.mpg", ""}, ArgumentCase{"file:y.mpg", "file:y.mpg", ""},
        ArgumentCase{"кино.avi", "кино.avi", ""},
        // File URIs, encoded or not, on this computer.
        ArgumentCase{"file://{d}/a%20b.mpg", "a b.mpg", ""},
        ArgumentCase{"file://{d}/a b.mpg", "a b.mpg", ""},
        ArgumentCase{"FILE://{d}/a.mpg", "a.mpg", ""},
        ArgumentCase{"file://localhost{d}/%D0%BA%D0%B8%D0%BD%D0%BE.avi", "кино.avi", ""},
        ArgumentCase{"file://{d}/100%25.mpg", "100%.mpg", ""},
        // Every other URI is refused, named without a password.
        ArgumentCase{"http://example.org/a.mpg", "", "http://example.org/a.mpg (not a local file)"},
        ArgumentCase{"smb://user:secret@nas/film.avi", "",
                     "smb://user@nas/film.avi (not a local file)"},
        ArgumentCase{"file://elsewhere.example/a.mpg", "",
                     "file://elsewhere.example/a.mpg (on another computer)"},
        // What does not exist, or is no regular file.
        ArgumentCase{"missing.mpg", "", "{d}/missing.mpg (no such file or folder)"},
        ArgumentCase{"a.mpg/x", "", "{d}/a.mpg/x (no such file or folder)"},
        ArgumentCase{"", "", "\"\" (no such file or folder)"},
        ArgumentCase{"/dev/null", "", "/dev/null (not a regular file)"}));

TEST_F(Incoming, RelativePathsNeedTheCallersFolder) {
    touch("a.mpg");
    const IncomingFiles incoming = IncomingFiles::fromArguments({"a.mpg", path("a.mpg")}, {});
    EXPECT_EQ(incoming.files(), QStringList{path("a.mpg")});
    EXPECT_EQ(incoming.refused(), QStringList{"a.mpg (the current folder is unknown)"});
}

TEST_F(Incoming, AFolderGivesItsMovieFilesInNaturalOrderWithoutSubfolders) {
    for (const char* name :
         {"clip10.mpg", "clip9.avi", "Clip2.MOV", "AVSEQ01.DAT", "b.mpeg", "clip1.mpg", "notes.txt",
          "cover.jpg", ".hidden.mpg", "sub/deep.mpg", "film.mp4"})
        touch(QString::fromLatin1(name));
    folder("folder.avi");
    const IncomingFiles incoming = IncomingFiles::fromArguments({dir.path()}, "/");
    QStringList expected;
    for (const char* name :
         {"AVSEQ01.DAT", "b.mpeg", "clip1.mpg", "Clip2.MOV", "clip9.avi", "clip10.mpg"})
        expected << path(QString::fromLatin1(name));
    EXPECT_EQ(incoming.files(), expected);
    EXPECT_TRUE(incoming.refused().isEmpty()) << incoming.refusalMessage().toStdString();
}

TEST_F(Incoming, AFolderWithoutMovieFilesOrThatCannotBeReadIsNamed) {
    touch("empty/notes.txt");
    const QString locked = folder("locked");
    touch("locked/a.mpg");
    ::chmod(QFile::encodeName(locked).constData(), 0);
    const IncomingFiles incoming =
        IncomingFiles::fromArguments({path("empty"), path("locked")}, "/");
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    EXPECT_TRUE(incoming.files().isEmpty() || ::geteuid() == 0);
    EXPECT_EQ(incoming.refused().first(), path("empty") + " (a folder with no movie files)");
    // Root reads any folder.
    if (::geteuid() != 0) {
        EXPECT_EQ(incoming.refused().last(), locked + " (the folder cannot be read)");
    }
}

TEST_F(Incoming, DroppedUrlsKeepTheirOrderAndOnlyLocalFilesAreTaken) {
    touch("a.mpg");
    touch("d/b.mpg");
    touch("d/a.mpg");
    const IncomingFiles incoming =
        IncomingFiles::fromUrls({QUrl::fromLocalFile(path("d")), QUrl("https://example.org/v.mpg"),
                                 QUrl::fromLocalFile(path("a.mpg")), QUrl("ftp://host/x.avi"),
                                 QUrl::fromLocalFile(path("none.mpg"))});
    EXPECT_EQ(incoming.files(), QStringList({path("d/a.mpg"), path("d/b.mpg"), path("a.mpg")}));
    EXPECT_EQ(incoming.refused(), QStringList({"https://example.org/v.mpg (not a local file)",
                                               "ftp://host/x.avi (not a local file)",
                                               path("none.mpg") + " (no such file or folder)"}));
}

TEST_F(Incoming, ANameWithANulIsNeverCutShort) {
    touch("a");
    const IncomingFiles incoming =
        IncomingFiles::fromUrls({QUrl::fromLocalFile(path("a") + QChar(0) + "b.mpg")});
    EXPECT_TRUE(incoming.files().isEmpty());
    ASSERT_EQ(incoming.refused().size(), 1);
    EXPECT_TRUE(incoming.refused()[0].endsWith("(not a valid file name)"));
}

TEST(IncomingMessage, NamesEveryRefusalUpToALimitAndCountsTheRest) {
    EXPECT_EQ(IncomingFiles({"/a"}, {}).refusalMessage(), QString());
    EXPECT_EQ(IncomingFiles({}, {"/x (no such file or folder)"}).refusalMessage(),
              "Not added to the list:\n/x (no such file or folder)");
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << QStringLiteral("/f%1 (no such file or folder)").arg(i);
    const QStringList lines = IncomingFiles({}, many).refusalMessage().split('\n');
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines.first(), "Not added to the list (25):");
    EXPECT_EQ(lines[1], many[0]);
    EXPECT_EQ(lines[20], many[19]);
    EXPECT_EQ(lines.last(), "and 5 more");
}

} // namespace
