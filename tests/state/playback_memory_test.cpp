// What the player remembers of the films played (the memory), the text of the playback state
// file, the file itself (its place, its atomic writes, a damaged one put aside) and the saver
// that keeps it close behind the memory.
#include "common/Exception.h"
#include "common/PlaybackMemory.h"
#include "state/PlaybackMemoryFile.h"
#include "state/PlaybackMemoryFormat.h"
#include "state/PlaybackMemorySaver.h"
#include "StateTestSupport.h"

#include <atomic>
#include <mutex>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>

namespace {

// Leaves both track choices unset, so the position alone decides whether there is anything to
// keep: at(0) makes keep() drop the path, while at(1) is enough to hold it.
FileMemory at(int ms) {
    return FileMemory{ms, std::nullopt, std::nullopt};
}

QStringList paths(const PlaybackMemory& memory) {
    QStringList out;
    for (const auto& [path, _] : memory.files())
        out << path;
    return out;
}

// Every kind of value, and paths no line-based format takes lightly.
PlaybackMemory awkwardMemory() {
    PlaybackMemory memory;
    memory.setVolume(0.35);
    memory.setMuted(true);
    memory.setPreference({QStringLiteral("rus"), QStringLiteral("eng"), false});
    // The tab, line feed, backslash and carriage return must each be escaped, or this path would
    // break the tab-separated line it is written on.
    memory.keep(QStringLiteral("/films/a\tb\nc\\d\r.mkv"),
                {71000, TrackChoice::track(2), TrackChoice::off()});
    // Position 0 alone would be dropped; the chosen subtitle file is what keeps this entry. Its
    // own path holds a tab, so the choice field needs escaping as well as the path field.
    memory.keep(QStringLiteral("/фильмы/Шинель (1926).avi"),
                {0, std::nullopt, TrackChoice::subtitleFile(QStringLiteral("/x/y\tz.srt"))});
    memory.keep(QStringLiteral("/f/file:-\x01\x7f.mpg"), {5, std::nullopt, TrackChoice::track(1)});
    // Kept last although its name sorts first, so a list ordered by name would fail the check on
    // order.
    memory.keep(QStringLiteral("/a.mpg"), at(1));
    return memory;
}

TEST(PlaybackMemory, KeepsFilesInTheOrderTheyChangedAndForgetsEmptyOnes) {
    PlaybackMemory memory;
    memory.keep("/a", at(10));
    memory.keep("/b", at(20));
    memory.keep("/a", at(30));
    EXPECT_EQ(paths(memory), QStringList({"/b", "/a"}));
    EXPECT_EQ(memory.file("/a")->positionMs, 30);
    // Nothing to keep: the file is forgotten, its choices too when it has none.
    memory.keep("/b", at(0));
    EXPECT_FALSE(memory.file("/b"));
    // Opened again: it becomes the newest without a change of what is kept.
    memory.keep("/c", at(1));
    memory.touch("/a");
    EXPECT_EQ(paths(memory), QStringList({"/c", "/a"}));
    memory.forget("/c");
    EXPECT_EQ(paths(memory), QStringList({"/a"}));
}

TEST(PlaybackMemory, ARevisionChangesWithEveryChangeAndOnlyThen) {
    PlaybackMemory memory;
    quint64 revision = memory.revision();
    // Compares with the revision seen by the last call and then takes the present one as the new
    // base, so each call answers for the statements since the call before it.
    const auto changed = [&] {
        const bool moved = memory.revision() != revision;
        revision = memory.revision();
        return moved;
    };
    memory.keep("/a", at(10));
    EXPECT_TRUE(changed());
    // Six calls that alter nothing: the same position again, a touch of the one file there is, a
    // path never kept, and the starting values of volume, mute and preference.
    memory.keep("/a", at(10));
    memory.touch("/a");
    memory.forget("/none");
    memory.setVolume(1.0);
    memory.setMuted(false);
    memory.setPreference({});
    EXPECT_FALSE(changed());
    memory.setVolume(0.5);
    EXPECT_TRUE(changed());
    memory.setVolume(7);
    EXPECT_EQ(memory.volume(), 1.0);
    EXPECT_TRUE(changed());
    memory.setMuted(true);
    EXPECT_TRUE(changed());
    memory.setPreference({"eng", {}, true});
    EXPECT_TRUE(changed());
}

TEST(PlaybackMemory, KeepsTheThousandFilesChangedLastAndForgetsTheOldestFirst) {
    PlaybackMemory memory;
    // The position starts at 1, as at(0) would leave the first file out and the memory one short
    // of its limit.
    for (int i = 0; i < PlaybackMemory::kMaxFiles; ++i)
        memory.keep(QStringLiteral("/f%1").arg(i), at(i + 1));
    // The first one is opened again: the second is the oldest now.
    memory.touch("/f0");
    // One file over the limit. After the touch the order is /f1, /f2 and so on to /f0, so /f1
    // goes.
    memory.keep("/new", at(5));
    EXPECT_EQ(memory.fileCount(), PlaybackMemory::kMaxFiles);
    EXPECT_TRUE(memory.file("/f0"));
    EXPECT_FALSE(memory.file("/f1"));
    EXPECT_TRUE(memory.file("/f2"));
    EXPECT_EQ(paths(memory).last(), "/new");
}

TEST(PlaybackMemoryFormat, WritesEveryValueAndReadsItBackTheSame) {
    const PlaybackMemory memory = awkwardMemory();
    // Six lines stand before the files: the heading, volume, muted and three for the preference.
    // With four files that makes ten line ends; a raw line feed in a path would add one.
    const QByteArray text = PlaybackMemoryFormat::write(memory);
    EXPECT_TRUE(text.startsWith("Tarnwick playback state 1\nvolume\t0.35\nmuted\tyes\n"))
        << text.constData();
    // One line per value: tabs and line ends inside paths are written out.
    EXPECT_EQ(text.count('\n'), 6 + memory.fileCount()) << text.constData();
    // The fields are the position, two choices and the path. The tab becomes \x09, the line feed
    // \x0A, the backslash is doubled and the carriage return becomes \x0D.
    EXPECT_TRUE(text.contains("file\t71000\t2\toff\t/films/a\\x09b\\x0Ac\\\\d\\x0D.mkv\n"))
        << text.constData();
    const PlaybackMemoryFormat::Parse parse = PlaybackMemoryFormat::read(text);
    ASSERT_TRUE(parse.recognized);
    EXPECT_EQ(parse.skippedLines, 0);
    EXPECT_TRUE(parse.memory == memory);
    EXPECT_EQ(paths(parse.memory), paths(memory));
    EXPECT_EQ(parse.memory.file(QStringLiteral("/фильмы/Шинель (1926).avi"))->subtitles,
              TrackChoice::subtitleFile(QStringLiteral("/x/y\tz.srt")));
}

TEST(PlaybackMemoryFormat, SkipsLinesItCannotReadAndKeepsTheRest) {
    // Each row is fed alone under a good heading. 2147483648 is one past the largest int, tracks
    // count from 1, and a file line has exactly four fields after its first word. A volume of 1.5
    // is skipped here, whereas setVolume() clamps.
    const struct {
        const char* line;
        bool read;
    } cases[] = {
        {"file\t1000\t-\t-\t/ok", true},
        {"file\t1000\t2\tfile:/s.srt\t/ok", true},
        {"file\t0\t-\toff\t/ok", true},
        // Nothing to keep.
        {"file\t0\t-\t-\t/nothing", false},
        {"file\t-5\t-\t-\t/negative", false},
        {"file\t2147483648\t-\t-\t/too-far", false},
        {"file\t1e3\t-\t-\t/not-a-number", false},
        {"file\t1000\t0\t-\t/track-zero", false},
        {"file\t1000\tfile:\t-\t/empty-subtitle-file", false},
        {"file\t1000\tsome\t-\t/unknown-choice", false},
        {"file\t1000\t-\t-\t", false},
        {"file\t1000\t-\t-\t/bad\\escape", false},
        {"file\t1000\t-\t-\t/short\\x4", false},
        {"file\t1000\t-\t/too-few", false},
        {"file\t1000\t-\t-\t/too\tmany", false},
        {"volume\t1.5", false},
        {"volume\tnan", false},
        {"volume\t-0.1", false},
        {"muted\tmaybe", false},
        {"subtitles\tsometimes", false},
        {"a-later-version's-value\t1", false},
        {"audio-language\teng\textra", false},
    };
    for (const auto& c : cases) {
        const QByteArray text = QByteArray("Tarnwick playback state 1\n") + c.line + "\n";
        const PlaybackMemoryFormat::Parse parse = PlaybackMemoryFormat::read(text);
        EXPECT_TRUE(parse.recognized) << c.line;
        // The rows that read are file lines, so a good row gives one file and no skipped line, and
        // a bad row the reverse.
        EXPECT_EQ(parse.skippedLines, c.read ? 0 : 1) << c.line;
        EXPECT_EQ(parse.memory.fileCount(), c.read ? 1 : 0) << c.line;
    }
}

TEST(PlaybackMemoryFormat, TakesALaterVersionCrLfAndTheLastLineOfAFileNamedTwice) {
    // Version 7 is accepted as well as the 1 that write() puts there. The carriage return goes
    // with the line end, or the paths would come out as "/a\r". /a stands before and after /b: its
    // second line replaces the first and makes it the newest.
    const PlaybackMemoryFormat::Parse parse = PlaybackMemoryFormat::read(
        "Tarnwick playback state 7\r\nvolume\t0.25\r\nsubtitles\toff\r\n"
        "file\t1000\t-\t-\t/a\r\nfile\t2000\t-\t-\t/b\r\nfile\t3000\t1\t-\t/a\r\n");
    ASSERT_TRUE(parse.recognized);
    EXPECT_EQ(parse.skippedLines, 0);
    EXPECT_EQ(parse.memory.volume(), 0.25);
    EXPECT_TRUE(parse.memory.preference().subtitlesOff);
    EXPECT_EQ(paths(parse.memory), QStringList({"/b", "/a"}));
    EXPECT_EQ(parse.memory.file("/a"), (FileMemory{3000, TrackChoice::track(1), std::nullopt}));
}

TEST(PlaybackMemoryFormat, OfMoreThanAThousandFilesKeepsTheNewest) {
    QByteArray text = "Tarnwick playback state 1\n";
    for (int i = 0; i < PlaybackMemory::kMaxFiles + 10; ++i)
        text += "file\t1000\t-\t-\t/f" + QByteArray::number(i) + "\n";
    const PlaybackMemoryFormat::Parse parse = PlaybackMemoryFormat::read(text);
    EXPECT_EQ(parse.memory.fileCount(), PlaybackMemory::kMaxFiles);
    EXPECT_FALSE(parse.memory.file("/f9"));
    EXPECT_TRUE(parse.memory.file("/f10"));
    EXPECT_EQ(paths(parse.memory).last(),
              QStringLiteral("/f%1").arg(PlaybackMemory::kMaxFiles + 9));
}

TEST(PlaybackMemoryFormat, ATextThatIsNotThisFileIsNotRecognized) {
    // The heading must match byte for byte, so a missing number, a small first letter or a
    // byte-order mark refuses the whole text. An empty text is refused too, although a file that
    // does not exist is no problem to load().
    for (const char* text :
         {"", "\n", "Windows Registry Editor Version 5.00\r\n\r\n",
          "Tarnwick playback state\nvolume\t1\n", "Tarnwick playback state x\n",
          "tarnwick playback state 1\n", "\xEF\xBB\xBFTarnwick playback state 1\n"}) {
        const PlaybackMemoryFormat::Parse parse = PlaybackMemoryFormat::read(QByteArray(text));
        EXPECT_FALSE(parse.recognized) << text;
        EXPECT_FALSE(parse.error.isEmpty()) << text;
    }
}

class PlaybackMemoryFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString folder() const { return dir_.path() + "/state/tarnwick"; }
    QString path() const { return folder() + "/playback.state"; }
    QStringList asides() const {
        return QDir(folder()).entryList({"playback.state.damaged-*"}, QDir::Files);
    }

    QTemporaryDir dir_;
};

TEST_F(PlaybackMemoryFileTest, ItsPlaceFollowsXdgStateHome) {
    // The variable belongs to the whole process, so it is put back at the end for the tests that
    // follow. The checks are EXPECTs, which go on after a failure, so the end is reached.
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(PlaybackMemoryFile::defaultPath(), "/somewhere/state/tarnwick/playback.state");
    // A relative one is ignored, as XDG says; so is an empty one.
    for (const char* ignored : {"relative/state", ""}) {
        qputenv("XDG_STATE_HOME", ignored);
        EXPECT_EQ(PlaybackMemoryFile::defaultPath(),
                  QDir::homePath() + "/.local/state/tarnwick/playback.state");
    }
    qputenv("XDG_STATE_HOME", saved);
}

TEST_F(PlaybackMemoryFileTest, NoFileRemembersNothingAndASaveMakesPrivateFolderAndFile) {
    const PlaybackMemoryFile file(path());
    const PlaybackMemoryFile::Loaded nothing = file.load();
    EXPECT_TRUE(nothing.problem.isEmpty());
    EXPECT_TRUE(nothing.memory == PlaybackMemory());

    file.save(awkwardMemory());
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
    // The mask leaves out the file type bits. 0700 here and 0600 for the file give the group and
    // others no access.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(dir_.path() + "/state").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(QFile::exists(path() + ".tmp"));
    const PlaybackMemoryFile::Loaded back = file.load();
    EXPECT_TRUE(back.problem.isEmpty());
    EXPECT_TRUE(back.memory == awkwardMemory());
}

TEST_F(PlaybackMemoryFileTest, ADamagedFileIsPutAsideWithAMessageAndNothingIsRemembered) {
    // The length is given because the first byte is a NUL, where a plain C string would end at
    // once.
    writeBytes(path(), QByteArray("\x00\x01garbage", 9));
    const PlaybackMemoryFile::Loaded loaded = PlaybackMemoryFile(path()).load();
    EXPECT_EQ(loaded.memory.fileCount(), 0);
    EXPECT_FALSE(QFile::exists(path()));
    ASSERT_EQ(asides().size(), 1);
    const QString aside = folder() + "/" + asides().first();
    EXPECT_EQ(readBytes(aside), QByteArray("\x00\x01garbage", 9));
    EXPECT_TRUE(loaded.problem.contains(path())) << loaded.problem.toStdString();
    EXPECT_TRUE(loaded.problem.contains(aside)) << loaded.problem.toStdString();
    EXPECT_TRUE(loaded.problem.contains("does not begin with")) << loaded.problem.toStdString();
    // A second damaged file goes beside the first, not over it.
    writeBytes(path(), "more garbage");
    PlaybackMemoryFile(path()).load();
    EXPECT_EQ(asides().size(), 2);
}

TEST_F(PlaybackMemoryFileTest, AFileThatCannotBeReadIsLeftWhereItIsWithTheReason) {
    // A folder where the file should be: it opens, but reading it fails.
    ASSERT_TRUE(QDir().mkpath(path()));
    // A failed read is told apart from bad contents: load() cannot know here what the file holds,
    // so it moves nothing aside.
    const PlaybackMemoryFile::Loaded loaded = PlaybackMemoryFile(path()).load();
    EXPECT_EQ(loaded.memory.fileCount(), 0);
    EXPECT_TRUE(loaded.problem.startsWith("Cannot read the playback state file \"" + path()))
        << loaded.problem.toStdString();
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_TRUE(asides().isEmpty());
}

class FailingWrites : public FileSystem {
public:
    // Keeps the convention of write(2): -1, with the reason in errno. The message expected from
    // save() has to contain the text for that errno.
    ssize_t writeFile(int, const void*, size_t) override {
        errno = ENOSPC;
        return -1;
    }
};

TEST_F(PlaybackMemoryFileTest, ASaveThatFailsLeavesTheOldFileAndSaysWhy) {
    PlaybackMemory old;
    old.keep("/old", at(1000));
    PlaybackMemoryFile(path()).save(old);
    const QByteArray before = readBytes(path());
    try {
        PlaybackMemoryFile(path(), std::make_shared<FailingWrites>()).save(awkwardMemory());
        FAIL() << "the save did not fail";
    } catch (const SettingsError& e) {
        EXPECT_TRUE(e.message().startsWith("Cannot save the playback state file \"" + path()))
            << e.what();
        EXPECT_TRUE(e.message().contains(qt_error_string(ENOSPC))) << e.what();
    }
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_FALSE(QFile::exists(path() + ".tmp"));
}

// The saver over a memory of the test's own, writing into a list instead of a file.
class Saver : public ::testing::Test {
protected:
    Saver() {
        saver.start();
        QObject::connect(&saver.writer(), &BackgroundWriter::written, [this] { ++done; });
    }
    // Runs the event loop while it waits, which the saver's timers need in order to fire. More
    // writes than count also satisfy it, so a test that allows no more has to check the size of
    // the list.
    bool waitForWrites(int count) {
        return QTest::qWaitFor([&] { return done >= count; }, 10000);
    }
    // Returns a copy made under the lock, as the list is filled by the write function, which may
    // run on another thread.
    QList<PlaybackMemory> writtenNow() {
        const std::lock_guard lock(mutex);
        return written;
    }

    // The order of the members matters: memory, mutex and written are used by the saver's
    // functions, so they must be made before it and destroyed after it.
    PlaybackMemory memory;
    std::mutex mutex;
    QList<PlaybackMemory> written;
    int done = 0;
    // The first function returns memory by value, so what is saved is a snapshot and later changes
    // to memory do not reach it.
    PlaybackMemorySaver saver{QString(), [this] { return memory; },
                              [this](const PlaybackMemory& m) {
                                  const std::lock_guard lock(mutex);
                                  written.append(m);
                              }};
};

TEST_F(Saver, WritesAtOnceWhenToldAndNothingForAnUnchangedMemory) {
    saver.saveNow();
    memory.keep("/a", at(1000));
    saver.saveNow();
    ASSERT_TRUE(waitForWrites(1));
    saver.saveNow();
    saver.finish();
    ASSERT_EQ(writtenNow().size(), 1);
    EXPECT_TRUE(writtenNow().first() == memory);
    // Finished: nothing more is written.
    memory.keep("/b", at(1000));
    saver.saveNow();
    saver.saveSoon();
    // Waits for anything still queued, so a write that should not be there would show in the
    // count.
    saver.writer().drain();
    EXPECT_EQ(writtenNow().size(), 1);
}

TEST_F(Saver, ABurstOfChangesSoonMakesOneWrite) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= 5; ++i) {
        memory.setVolume(i / 10.0);
        saver.saveSoon();
    }
    ASSERT_TRUE(waitForWrites(1));
    // The clock started before the first saveSoon(), so the whole delay lies within it. The 100 ms
    // allow for Qt's coarse timers, which may fire a little early.
    EXPECT_GE(clock.elapsed(), PlaybackMemorySaver::kSoonMs - 100);
    // finish() finds the last state written already and adds nothing. The one write holds 0.5, the
    // fifth of the values, not the one that started the delay.
    saver.finish();
    ASSERT_EQ(writtenNow().size(), 1);
    EXPECT_EQ(writtenNow().first().volume(), 0.5);
}

TEST_F(Saver, WhilePlayingWritesEveryIntervalWhatChanged) {
    EXPECT_EQ(saver.playingTimer().interval(), PlaybackMemorySaver::kPlayingIntervalMs);
    saver.setPlaying(true);
    EXPECT_TRUE(saver.playingTimer().isActive());
    // The interval made short, so the test need not wait ten seconds each time.
    saver.playingTimer().setInterval(30);
    saver.playingTimer().start();
    // Waiting inside the loop keeps the changes from merging: 1000 waits for write 1, 2000 for
    // write 2 and 3000 for write 3.
    for (int ms : {1000, 2000, 3000}) {
        memory.keep("/film", at(ms));
        ASSERT_TRUE(waitForWrites(ms / 1000));
    }
    saver.setPlaying(false);
    EXPECT_FALSE(saver.playingTimer().isActive());
    saver.finish();
    const QList<PlaybackMemory> w = writtenNow();
    ASSERT_EQ(w.size(), 3);
    EXPECT_EQ(w[2].file("/film")->positionMs, 3000);
}

TEST_F(Saver, AFailureIsShownOnceUntilAWriteSucceeds) {
    std::atomic<bool> fail = true;
    QStringList shown;
    // Declared after fail and shown, so it is destroyed before the two things its functions refer
    // to.
    PlaybackMemorySaver failing(
        QString(), [this] { return memory; },
        [&fail](const PlaybackMemory&) {
            if (fail)
                throw SettingsError("Cannot save the playback state file: full");
        });
    failing.onError = [&](const QString& m) { shown << m; };
    failing.start();
    for (int i = 1; i <= 3; ++i) {
        // Each pass gives the saver something new to save, and the drain makes three separate
        // writes fail; one report must come of them. No event loop runs here, so the report has to
        // be made by the time drain() returns.
        memory.setVolume(i / 10.0);
        failing.saveNow();
        failing.writer().drain();
    }
    EXPECT_EQ(shown, QStringList({"Cannot save the playback state file: full"}));
    fail = false;
    memory.setVolume(0.9);
    failing.saveNow();
    failing.writer().drain();
    fail = true;
    memory.setVolume(0.8);
    // finish() saves the change to 0.8 itself, fails, and reports it as the second message, since
    // a write has succeeded in between.
    failing.finish();
    EXPECT_EQ(shown.size(), 2);
}

} // namespace
