// Saving a file the user named (the list as a playlist file): whole or not at all, the old file
// as it was after any failure, its mode and a link to it kept, no temporary file left behind.
#include "state/AtomicFile.h"
#include "StateTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test has a temporary folder of its own, removed with the fixture, so names() lists just
// what the test and the save put there.
class SaveUserFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Every name in the folder, hidden ones too.
    QStringList names() const {
        // Hidden is needed because the temporary files' names start with a dot.
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    static mode_t modeOf(const QString& path) {
        // lstat does not follow a link, so a link would show its own mode. A failed call leaves
        // the zeroed struct and gives mode 0.
        struct stat info = {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        // Drops the file type bits and keeps the permissions.
        return info.st_mode & 07777;
    }
    static QString saveError(const QString& path, const QByteArray& bytes, FileSystem& fs) {
        try {
            AtomicFile::save(path, bytes, fs);
        } catch (const FileSaveError& e) {
            return e.message();
        }
        // Matches no expected message, so a save that wrongly succeeds fails the comparison.
        return QStringLiteral("<no FileSaveError>");
    }

    QTemporaryDir dir;
};

TEST_F(SaveUserFile, ANewFileGetsTheBytesAndTheUsualModeAndNothingElseIsLeft) {
    // The mask belongs to the whole process, so it is fixed for the save and then put back: 0666
    // without 022 is 0644.
    const mode_t mask = ::umask(022);
    AtomicFile::save(path("list.m3u8"), "#EXTM3U\n/a.mpg\n");
    ::umask(mask);
    EXPECT_EQ(readBytes(path("list.m3u8")), "#EXTM3U\n/a.mpg\n");
    EXPECT_EQ(modeOf(path("list.m3u8")), mode_t(0644));
    EXPECT_EQ(names(), QStringList{"list.m3u8"});
}

TEST_F(SaveUserFile, AReplacedFileKeepsItsModeAndALinkKeepsNamingIt) {
    writeBytes(path("real/list.m3u"), "old");
    ::chmod(QFile::encodeName(path("real/list.m3u")).constData(), 0640);
    ASSERT_TRUE(QFile::link(path("real/list.m3u"), path("link.m3u")));
    // Saving goes through the link to its target. A rename onto the link's own name would put a
    // plain file in its place and leave the target old.
    AtomicFile::save(path("link.m3u"), "new");
    EXPECT_TRUE(QFileInfo(path("link.m3u")).isSymLink());
    EXPECT_EQ(readBytes(path("real/list.m3u")), "new");
    EXPECT_EQ(modeOf(path("real/list.m3u")), mode_t(0640));
    // Looks in the target's folder for a leftover temporary file.
    EXPECT_EQ(QDir(path("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"list.m3u"});
}

TEST_F(SaveUserFile, ATemporaryNameAlreadyTakenIsLeftAlone) {
    // Occupies the temporary name numbered 0 for this process, so the save has to get by without
    // it.
    const QString taken = path(QStringLiteral(".list.m3u8.%1-0.tmp").arg(::getpid()));
    writeBytes(taken, "someone else's");
    AtomicFile::save(path("list.m3u8"), "mine");
    EXPECT_EQ(readBytes(path("list.m3u8")), "mine");
    EXPECT_EQ(readBytes(taken), "someone else's");
    // The saved file and the one that was already there.
    EXPECT_EQ(names().size(), 2);
}

TEST_F(SaveUserFile, AFailureLeavesTheOldFileAsItWasAndSaysSo) {
    // Large enough for a real partial write: the faulty file system lets half of the first call
    // through before it fails, so a save writing straight into the old file would be noticed.
    const QByteArray bigger(100000, 'z');
    for (const FileFault& c : kFileFaults) {
        SCOPED_TRACE(c.name);
        writeBytes(path("list.m3u8"), "old");
        FaultyFileSystem fs;
        fs.failing = c.step;
        fs.error = c.error;
        // The two-argument arg() fills both places in one pass, so a percent sign in the path is
        // not taken for a placeholder.
        EXPECT_EQ(saveError(path("list.m3u8"), bigger, fs),
                  QStringLiteral("Cannot save \"%1\": %2. The file there is as it was")
                      .arg(path("list.m3u8"), strerrorText(c.error)));
        EXPECT_EQ(readBytes(path("list.m3u8")), "old");
        EXPECT_EQ(names(), QStringList{"list.m3u8"});
    }
    // Where there was no file, there is none.
    FaultyFileSystem fs;
    fs.failing = FaultyFileSystem::Step::Write;
    fs.error = ENOSPC;
    // With no earlier file the message leaves out the sentence about the file there.
    EXPECT_EQ(saveError(path("new.m3u8"), bigger, fs),
              QStringLiteral("Cannot save \"%1\": %2").arg(path("new.m3u8"), strerrorText(ENOSPC)));
    EXPECT_EQ(names(), QStringList{"list.m3u8"});
    // A folder that is not there.
    FileSystem real;
    EXPECT_EQ(
        saveError(path("none/list.m3u8"), "x", real),
        QStringLiteral("Cannot save \"%1\": %2").arg(path("none/list.m3u8"), strerrorText(ENOENT)));
}

} // namespace
