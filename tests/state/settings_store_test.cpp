/*
 * Runs SettingsStore against real files at the fixture's path() and judges it by the bytes on disk
 * as well as by what it reads back. The usual course is to queue writes and erases in a store,
 * commit them, and then look again through a new store, RegistryReader or the raw bytes, because
 * the store that made a change could answer from memory. Failure cases put a substitute FileSystem
 * under the store and switch it on at a chosen moment. Contention cases run savers in forked
 * children or in threads, whose results must merge. Several tests keep a second tree built with
 * RegistryKey and expect a commit to produce exactly that tree's text.
 */
#include "common/Exception.h"
#include "state/NumberedValues.h"
#include "state/RegistryReader.h"
#include "state/RegistryWriter.h"
#include "state/SettingsStore.h"
#include "StateTestSupport.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <QDateTime>
#include <QFileInfo>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The backslash is a key separator, so this names two levels below HKEY_CURRENT_USER: "." and then
// "Tarnwick.ini". Lookups in a parsed tree therefore pass them as two path elements.
const QString settingsKey = QStringLiteral(".\\Tarnwick.ini");
const QString form = QStringLiteral("TForm1");
// The dot is part of one key name, not a separator. This section is a sibling of TForm1, not a
// child of it, so erasing one must leave the other alone.
const QString list = QStringLiteral("TForm1.ListBox1_Items");
// Expected files are compared byte for byte with this in front, so line endings and the blank line
// count too. As a QByteArray it also lets the tests append plain literals with +.
const QByteArray exportHeader = "Windows Registry Editor Version 5.00\n\n";

// The message of the SettingsError call() throws, or a note that it threw none.
QString registryError(const std::function<void()>& call) {
    try {
        call();
    } catch (const SettingsError& error) {
        return error.message();
    }
    // A plain text instead of a failure lets a caller compare it like a message, and one test
    // expects exactly this text to show that a call went through. Exceptions of other types are
    // not caught here and fail the test.
    return QStringLiteral("<no ERegistryException>");
}

// The mask drops the file type and keeps the permission, set-id and sticky bits: 0100600 becomes
// 0600. A path that cannot be examined gives 0, which none of the expected modes equals.
mode_t modeOf(const QString& path) {
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Runs work() in a child process and returns its id; the child's exit status is what work()
// returns, 99 when it throws.
pid_t startChild(const std::function<int()>& work) {
    const pid_t pid = ::fork();
    // The child must end in _exit. Returning would run the rest of the test a second time, and a
    // normal exit would run handlers and flush stream buffers inherited from the parent.
    if (pid == 0) {
        // This stays 99 when work() throws, because the exception is swallowed so that it cannot
        // unwind into the child's copy of the test's frames.
        int status = 99;
        try {
            status = work();
        } catch (...) {
        }
        ::_exit(status);
    }
    return pid;
}

// Blocks until the child has ended, so checks placed after it see the finished file. A child
// killed by a signal gives -1, which no exit status from 0 to 255 can be mistaken for.
int exitStatusOf(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

using SettingsStoreTest = TempSettingsFile;

} // namespace

TEST_F(SettingsStoreTest, FirstOpenLeavesTheEmptySettingsKeyBehind) {
    SettingsStore store(path(), settingsKey);
    EXPECT_EQ(store.problem(), "");
    // A value that is not there reads as nullopt and is not an error.
    EXPECT_EQ(store.readString(form, "ShowCmd"), std::nullopt);
    // The key has neither values nor subkeys, yet it gets its own header line followed by a blank
    // line.
    EXPECT_EQ(readBytes(path()), exportHeader + "[HKEY_CURRENT_USER\\.\\Tarnwick.ini]\n\n");
}

TEST_F(SettingsStoreTest, MakesFolderAndFilesForTheUserAloneWhateverTheUmask) {
    // With a umask of 0 nothing is taken off the modes that are asked for, so the strict modes
    // below must come from the store itself. Under a umask of 077 even a request for 0666 would
    // end up as 0600 and the check would prove nothing.
    const mode_t saved = ::umask(0);
    {
        // The umask belongs to the whole process, so the store does its work inside this block and
        // the old value is put back right after it.
        SettingsStore store(path(), settingsKey);
        store.writeString(form, "ShowCmd", "1");
        store.commit();
    }
    ::umask(saved);
    EXPECT_EQ(modeOf(configFolder()), 0700u);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_EQ(modeOf(path() + ".lock"), 0600u);
}

TEST_F(SettingsStoreTest, SavesSectionsAsKeysOfAnExport) {
    SettingsStore store(path(), settingsKey);
    store.writeString(form, "ShowCmd", "1");
    store.writeString(form, "MPlayer_FileName", QStringLiteral("/home/u/Видео/a.avi"));
    // Erasing and then writing anew is how a list is replaced. On a file without the section the
    // erase must leave no trace in the output.
    store.eraseSection(list);
    store.writeString(list, "Count", "2");
    store.writeString(list, "Item0", "/v/\"q\".mpg");
    store.writeString(list, "Item1", "C:\\x");
    store.commit();
    EXPECT_FALSE(store.hasPendingChanges());
    // Keys and values appear in the order they were written. Tarnwick.ini has no line of its own
    // here because it holds no values and its subkeys imply it. Quotes and backslashes are
    // escaped, so C:\x is stored with two backslashes, while Cyrillic letters stay as plain UTF-8
    // bytes.
    EXPECT_EQ(readBytes(path()), exportHeader +
                                     "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\n"
                                     "\"ShowCmd\"=\"1\"\n"
                                     "\"MPlayer_FileName\"=\"/home/u/\xD0\x92\xD0\xB8\xD0\xB4"
                                     "\xD0\xB5\xD0\xBE/a.avi\"\n"
                                     "\n"
                                     "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items]\n"
                                     "\"Count\"=\"2\"\n"
                                     "\"Item0\"=\"/v/\\\"q\\\".mpg\"\n"
                                     "\"Item1\"=\"C:\\\\x\"\n"
                                     "\n");
}

TEST_F(SettingsStoreTest, EveryTextComesBackExactly) {
    QString breaks;
    // Builds 1000 lines of 99 letters and a line break, 100,000 characters in all. The letter
    // changes from line to line, so a lost or swapped piece shows up in the comparison.
    for (int i = 0; i < 1000; ++i)
        breaks += QString(99, QChar(u'a' + i % 26)) + u'\n';
    // Many of these texts imitate the export syntax itself: a backslash just before the closing
    // quote, a hex value, a comment, a key line. Others are hard to carry in a text file, such as
    // control characters, a leading byte-order mark, or a lone surrogate, which has no valid UTF-8
    // form.
    const QString texts[] = {
        "",
        "plain",
        "say \"hi\"",
        "C:\\Movies\\",
        "\\n is not a line break, nor is \\\"",
        QStringLiteral("Видео/日本語/\U0001F600"),
        "line\nbreak",
        "crlf\r\nend\r",
        "tab\there",
        QStringLiteral("\x01\x1f\x7f"),
        "  leading and trailing blanks  ",
        "\"=hex:01,\\",
        ";not a comment",
        "[HKEY_CURRENT_USER\\Injected]",
        QString(1, QChar(0xD800)) + "lone surrogate",
        QStringLiteral("\uFEFFstarts with a byte-order mark"),
        QString(4096, u'x'),
        QString(100000, u'y'),
        breaks,
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        {
            // This store is gone before the reading one is made, so the text has to come from the
            // file. The file is kept from one text to the next, so each write also replaces a
            // value of a quite different shape.
            SettingsStore store(path(), settingsKey);
            store.writeString(list, "Item0", text);
            store.commit();
        }
        const RegistryParse parse = RegistryReader::read(readBytes(path()));
        EXPECT_TRUE(parse.isExport());
        // No skipped line means that the reader understood the whole file. A text that broke out
        // of its value would leave stray lines behind even if Item0 still read well.
        EXPECT_EQ(parse.skippedLines, 0);
        SettingsStore store(path(), settingsKey);
        EXPECT_EQ(store.readString(list, "Item0"), text);
    }
}

TEST_F(SettingsStoreTest, NamesMatchWithoutAsciiCaseAndAWriteReplaces) {
    writeBytes(path(), exportHeader + "[HKEY_CURRENT_USER\\.\\TARNWICK.INI\\tform1]\n"
                                      "\"SHOWCMD\"=\"3\"\n");
    SettingsStore store(path(), settingsKey);
    EXPECT_EQ(store.readString("TFORM1", "showcmd"), "3");
    store.writeString(form, "ShowCmd", "1");
    EXPECT_EQ(store.readString(form, "SHOWCMD"), "1");
    store.commit();
    // The write found the existing key and value despite the different case and replaced the data
    // in place. The spelling already in the file is kept, so neither TForm1 nor ShowCmd turns up
    // as a second entry.
    EXPECT_EQ(readBytes(path()), exportHeader + "[HKEY_CURRENT_USER\\.\\TARNWICK.INI\\tform1]\n"
                                                "\"SHOWCMD\"=\"1\"\n\n");
}

TEST_F(SettingsStoreTest, ErasingASectionTakesEveryKeyBelowItAndNothingElse) {
    {
        SettingsStore store(path(), settingsKey);
        store.writeString(form, "ShowCmd", "1");
        store.writeString(list, "Item0", "a");
        store.writeString(list + "\\Nested", "x", "b");
        store.commit();
    }
    SettingsStore store(path(), settingsKey);
    // The name is given in another case on purpose, since erasing has to match names the way
    // reading does.
    store.eraseSection("TFORM1.LISTBOX1_ITEMS");
    // Erasing a section that does not exist is allowed and has no effect on the others.
    store.eraseSection("NeverThere");
    // The erase is not committed yet, but reads from this store must already reflect it.
    EXPECT_EQ(store.readString(list, "Item0"), std::nullopt);
    store.writeString(list, "Count", "1");
    // Count was written between two erases and must go, while Item1 comes after the last one and
    // must stay. This holds only if the changes are applied in the order they were made.
    store.eraseSection(list);
    store.writeString(list, "Item1", "c");
    store.commit();

    SettingsStore reread(path(), settingsKey);
    EXPECT_EQ(reread.readString(form, "ShowCmd"), "1");
    EXPECT_EQ(reread.readString(list, "Count"), std::nullopt);
    EXPECT_EQ(reread.readString(list, "Item0"), std::nullopt);
    // The key below the section went with it, although it was never named in an erase.
    EXPECT_EQ(reread.readString(list + "\\Nested", "x"), std::nullopt);
    EXPECT_EQ(reread.readString(list, "Item1"), "c");
}

TEST_F(SettingsStoreTest, ASaveKeepsWhatItDoesNotTouch) {
    // The file mixes foreign hives, a sibling form and value types that readString refuses. A save
    // has to carry them through even though the store offers no way to read some of them as text.
    const QByteArray before =
        exportHeader + "[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"x\"=\"1\"\n\n"
                       "[HKEY_CURRENT_USER\\Software\\Vendor]\n\"Bin\"=hex:00,ff\n\n"
                       "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\n"
                       "\"ShowCmd\"=\"3\"\n\"Extra\"=dword:00000001\n\"Env\"=hex(2):41,00,00,00\n"
                       "\"Multi\"=hex(7):61,00,00,00,00,00\n\n"
                       "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm2]\n\"y\"=\"2\"\n\n";
    writeBytes(path(), before);
    SettingsStore store(path(), settingsKey);
    store.writeString(form, "ShowCmd", "1");
    store.writeString(list, "Count", "0");
    store.commit();

    // The two versions are compared as parsed trees, so the layout of the text does not matter
    // here, only the keys and values.
    const RegistryParse was = RegistryReader::read(before);
    const RegistryParse now = RegistryReader::read(readBytes(path()));
    for (const QStringList& key :
         {QStringList{"HKEY_LOCAL_MACHINE"}, QStringList{"HKEY_CURRENT_USER", "Software"},
          QStringList{"HKEY_CURRENT_USER", ".", "Tarnwick.ini", "TForm2"}}) {
        SCOPED_TRACE(key.join('\\').toStdString());
        // An ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(now.root.find(key), nullptr);
        EXPECT_TRUE(*now.root.find(key) == *was.root.find(key));
    }
    // TForm1 cannot be compared as a whole because ShowCmd was changed on purpose, so its other
    // values are checked one by one.
    const RegistryKey* nowForm =
        now.root.find({"HKEY_CURRENT_USER", ".", "Tarnwick.ini", "TForm1"});
    const RegistryKey* wasForm =
        was.root.find({"HKEY_CURRENT_USER", ".", "Tarnwick.ini", "TForm1"});
    for (const char* name : {"Extra", "Env", "Multi"}) {
        ASSERT_NE(nowForm->value(QString(name)), nullptr) << name;
        EXPECT_EQ(*nowForm->value(QString(name)), *wasForm->value(QString(name))) << name;
    }
    EXPECT_EQ(nowForm->value(u"ShowCmd")->text(), "1");
}

TEST_F(SettingsStoreTest, ASaveOfTheStateKeepsEveryOtherKeyOfAnyExport) {
    const QByteArray v5 = "Windows Registry Editor Version 5.00\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The inputs differ in encoding, line endings, value types, deletions and odd names. The test
    // does not spell out what each one means: it takes the reader's view of the same bytes as the
    // starting point.
    const Case cases[] = {
        {"what a fuzz run found",
         QByteArray::fromBase64("UkVHRURJVDQNDQoNCltIS0VZX0xPQ0FMX01BQ0hJTkVcU29mdHdhcmVcWF0NCkA9Im"
                                "RlZmF1PWhleDowDQoibiI9aGV4KDApOlxcDQpbSEtFWV9DVVJSRU5UX1VTRVJcKUFc"
                                "Ql0KIngiPSIxIgoiV2luZG9vbXdzIFJlZ2l5Ij0tCjsgDABtbWVudApbLUhLRVlfQ1"
                                "VSUkVOVF+2DzYAYGAAAF0KW2hrNQBX")},
        {"the list section holding hex lines that swallow nothing",
         v5 + "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items]\r\n"
              "\"Item0\"=hex(1):61,00,65\\\r\n[HKEY_USERS\\Other]\r\n\"a\"=\"1\"\r\n"
              "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items\\Sub]\r\n"
              "\"b\"=hex:01,\\\r\r\n; comment\r\r\n\r\r\n  02\r\r\n"},
        {"REGEDIT4 in its 8-bit code page",
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Caf\xE9]\r\n\"\xE9\"=\"\xE9\"\r\n"
         "\"m\"=hex(7):61,00,62,00,00\r\n\"e\"=hex(2):25,54,4d,50,25,00\r\n"},
        {"UTF-16 as regedit writes it, other hives, deletions",
         utf16le("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n"
                 "\"x\"=dword:00000010\r\n[-HKEY_LOCAL_MACHINE\\A]\r\n[HKEY_USERS\\B]\r\n"
                 "@=\"default\"\r\n\"gone\"=\"1\"\r\n\"gone\"=-\r\n"
                 "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\r\n\"Extra\"=hex(b):01,00,00,"
                 "00,00,00,00,00\r\n")},
        {"binary in key and value names",
         v5 + "[HKEY_USERS\\\x01\x7f\xC3\xA9 ]\n\"\\n\\0\x02\"=\"v\"\n"
              "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1\\\x03]\n\"x\"=hex:\n"},
    };
    const QStringList key{"HKEY_CURRENT_USER", ".", "Tarnwick.ini"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(), c.bytes);
        // This tree is the model. It starts from the same bytes as the store, and the same changes
        // are made to it directly, so whatever else differs after the commit was caused by the
        // store.
        RegistryParse expected = RegistryReader::read(c.bytes);
        ASSERT_TRUE(expected.isExport());
        // Some inputs, such as the REGEDIT4 one, have no such key, so it is created rather than
        // looked up. The reference is used for the changes below, each of which touches only what
        // lies under this key.
        RegistryKey& tarnwick = expected.root.create(key);
        SettingsStore store(path(), settingsKey);
        store.writeString(form, "ShowCmd", "1");
        tarnwick.create({form}).setValue("ShowCmd", RegistryValue::fromText("1"));
        // Each store call is followed by its counterpart on the model, in the same order. Erasing
        // before the items are written makes the old contents of the list disappear in both.
        store.eraseSection(list);
        tarnwick.removeSubkey(list);
        for (const char* name : {"Count", "Item0"}) {
            store.writeString(list, name, "1");
            tarnwick.create({list}).setValue(name, RegistryValue::fromText("1"));
        }
        store.commit();
        const QByteArray written = readBytes(path());
        EXPECT_EQ(written, RegistryWriter::write(expected.root)) << written.toStdString();
        // Equal bytes alone would also hold if the writer dropped something from both sides.
        // Reading the result back shows that nothing in the tree was lost on the way to the file.
        EXPECT_TRUE(RegistryReader::read(written).root == expected.root);
    }
}

TEST_F(SettingsStoreTest, ReadingAnythingButAStringIsATypeError) {
    struct Case {
        const char* data;
        const char* text; // null: a type error
    };
    // The type decides, not the data. "hex:31,00,00,00" holds the very bytes of the text 1 in
    // UTF-16, but as binary it is refused. The expandable string 25,00,41,00,25,00 followed by a
    // zero pair comes back as %A%, with the variable left unexpanded.
    const Case cases[] = {
        {"\"1\"", "1"},
        {"hex(2):25,00,41,00,25,00,00,00", "%A%"},
        {"hex(1):61,00,00,00", "a"},
        {"dword:00000001", nullptr},
        {"hex:31,00,00,00", nullptr},
        {"hex(0):", nullptr},
        {"hex(7):61,00,00,00,00,00", nullptr},
        {"hex(b):01,00,00,00,00,00,00,00", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        writeBytes(path(), exportHeader +
                               "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\n"
                               "\"ShowCmd\"=" +
                               c.data + "\n");
        SettingsStore store(path(), settingsKey);
        if (c.text) {
            EXPECT_EQ(store.readString(form, "ShowCmd"), QString(c.text));
        } else {
            // The message repeats the name as the caller spelled it, here in lower case, and not
            // as it stands in the file.
            EXPECT_EQ(registryError([&] { store.readString(form, "showcmd"); }),
                      "Invalid data type for 'showcmd'");
        }
    }
}

TEST_F(SettingsStoreTest, RefusesNamesTheRegistryRefuses) {
    SettingsStore store(path(), settingsKey);
    // Both names are one character over the limit: 255 for a key and 16383 for a value are
    // accepted further down.
    const QString longKey(256, u'k');
    const QString longValue(16384, u'v');
    EXPECT_EQ(registryError([&] { store.writeString(longKey, "x", "1"); }),
              "Failed to create key " + longKey);
    // The literal stands for two backslashes in a row, which would mean a key with an empty name
    // between A and B.
    EXPECT_EQ(registryError([&] { store.writeString("A\\\\B", "x", "1"); }),
              "Failed to create key A\\\\B");
    EXPECT_EQ(registryError([&] { store.writeString("Line\nbreak", "x", "1"); }),
              "Failed to create key Line\nbreak");
    EXPECT_EQ(registryError([&] { store.writeString(form, longValue, "1"); }),
              "Failed to set data for '" + longValue + "'");
    // The refusals come from writeString itself, and a refused write is not queued, so it cannot
    // make a later commit fail.
    EXPECT_FALSE(store.hasPendingChanges());
    // The limits themselves are fine.
    store.writeString(QString(255, u'k') + "\\Sub", QString(16383, u'v'), "1");
    store.commit();
    // The length limit applies to each key name and not to the whole path: 255 letters plus \Sub
    // are accepted. Reading with the case changed shows that names at the limit still match
    // without regard to case.
    EXPECT_EQ(SettingsStore(path(), settingsKey)
                  .readString(QString(255, u'k') + "\\sub", QString(16383, u'V')),
              "1");
}

TEST_F(SettingsStoreTest, MovesAFileThatIsNoExportAsideAndStartsFromDefaults) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The binary case gives its length explicitly because the data starts with a zero byte, which
    // would otherwise end the string at once. The last case has a proper header, but its 0xFF byte
    // is not valid UTF-8, so a good first line is not enough to pass for an export.
    const Case cases[] = {
        {"another format", "[General]\nShowCmd=3\n"},
        {"binary", QByteArray("\0\x01\x02\xff\xfe\x00", 6).repeated(100)},
        {"undecodable", "Windows Registry Editor Version 5.00\n\n\"a\"=\"\xff\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the fresh file left by the previous case. The files moved aside are left
        // where they are and counted at the end.
        QFile::remove(path());
        writeBytes(path(), c.bytes);
        SettingsStore store(path(), settingsKey);
        store.load();
        const QString aside = store.movedAsideTo();
        EXPECT_TRUE(aside.startsWith(path() + ".damaged-")) << aside.toStdString();
        // Moving aside keeps the bytes as they were, so the user can still rescue something from
        // them.
        EXPECT_EQ(readBytes(aside), c.bytes);
        EXPECT_TRUE(store.problem().contains(path()));
        EXPECT_TRUE(store.problem().contains(aside));
        EXPECT_EQ(store.readString(form, "ShowCmd"), std::nullopt);
        // After the move a fresh, empty export stands at the original path, just as on a first
        // open.
        EXPECT_EQ(readBytes(path()), exportHeader + "[HKEY_CURRENT_USER\\.\\Tarnwick.ini]\n\n");
    }
    // Every damaged file is kept, even several within one second.
    EXPECT_EQ(QDir(folder()).entryList({"registry.reg.damaged-*"}).size(), 3);
}

TEST_F(SettingsStoreTest, CommitMovesAsideAFileDamagedSinceItWasRead) {
    SettingsStore store(path(), settingsKey);
    store.load();
    // The store has already read a good state, so it can learn of the damage only by looking at
    // the file again during the commit.
    writeBytes(path(), "not an export");
    store.writeString(form, "ShowCmd", "1");
    // Damage does not make the save fail: the bad file is set aside and the change lands in a new
    // one.
    store.commit();
    EXPECT_EQ(readBytes(store.movedAsideTo()), "not an export");
    EXPECT_EQ(SettingsStore(path(), settingsKey).readString(form, "ShowCmd"), "1");
}

TEST_F(SettingsStoreTest, NeverWritesOverAFileItCannotRead) {
    // A folder in the file's place makes reading fail with EISDIR. That differs from damaged
    // contents: nothing is known about what is there, so it must be neither moved aside nor
    // replaced.
    ASSERT_TRUE(QDir().mkpath(path()));
    SettingsStore store(path(), settingsKey);
    // Loading does not throw. The reason is kept in problem(), and only the save reports it as an
    // exception.
    store.load();
    const QString reason = strerrorText(EISDIR);
    EXPECT_TRUE(store.problem().contains(path())) << store.problem().toStdString();
    EXPECT_TRUE(store.problem().contains(reason)) << store.problem().toStdString();
    store.writeString(form, "ShowCmd", "1");
    const QString error = registryError([&] { store.commit(); });
    EXPECT_TRUE(error.contains(path()) && error.contains(reason)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(path()).isDir());
    // The change stays queued after the failure, so a later commit could still save it.
    EXPECT_TRUE(store.hasPendingChanges());
}

TEST_F(SettingsStoreTest, AFolderThatCannotBeMadeFailsTheSaveWithItsReason) {
    // A plain file stands in for each of the two folder levels in turn, so creating the folder
    // fails with ENOTDIR at either depth.
    for (const QString& blocker : {configFolder(), folder()}) {
        SCOPED_TRACE(blocker.toStdString());
        // The previous round may have left either a folder or a plain file at this place. One call
        // removes the folder with its contents, the other removes the file.
        QDir(configFolder()).removeRecursively();
        QFile::remove(configFolder());
        writeBytes(blocker, "a file, not a folder");
        SettingsStore store(path(), settingsKey);
        store.load();
        EXPECT_TRUE(store.problem().contains(strerrorText(ENOTDIR)))
            << store.problem().toStdString();
        // Without a usable file the store still answers, as if no setting had been saved.
        EXPECT_EQ(store.readString(form, "ShowCmd"), std::nullopt);
        store.writeString(form, "ShowCmd", "1");
        const QString error = registryError([&] { store.commit(); });
        // Which of the two paths the message names depends on the level that is blocked, so either
        // will do.
        EXPECT_TRUE(error.contains(folder()) || error.contains(configFolder()))
            << error.toStdString();
        EXPECT_TRUE(error.contains(strerrorText(ENOTDIR))) << error.toStdString();
        EXPECT_EQ(readBytes(blocker), "a file, not a folder");
    }
}

TEST_F(SettingsStoreTest, AFailedSaveLeavesTheOldFileWholeAndCanBeRetried) {
    for (const FileFault& c : kFileFaults) {
        SCOPED_TRACE(c.name);
        // Every fault starts from a newly made file that holds just the value Before.
        QFile::remove(path());
        {
            SettingsStore store(path(), settingsKey);
            store.writeString(form, "Before", "1");
            store.commit();
        }
        const QByteArray before = readBytes(path());
        // The test keeps its own reference to the file system that the store uses, so it can turn
        // the fault on and off while the store is alive.
        auto faulty = std::make_shared<FaultyFileSystem>();
        SettingsStore store(path(), settingsKey, faulty);
        // The long text is queued, then dropped by the erase, and After is written again as "2".
        // The changes to be saved are thus a mixture in which order matters.
        store.writeString(form, "After", QString(100000, u'z'));
        store.eraseSection(form);
        store.writeString(form, "After", "2");
        // The fault is switched on only now, so it can strike nothing but the commit.
        faulty->failing = c.step;
        faulty->error = c.error;
        const QString error = registryError([&] { store.commit(); });
        EXPECT_TRUE(error.contains(path())) << error.toStdString();
        EXPECT_TRUE(error.contains(strerrorText(c.error))) << error.toStdString();
        EXPECT_EQ(readBytes(path()), before);
        // A failed save must also clear up the temporary file beside the real one.
        EXPECT_FALSE(QFileInfo::exists(path() + ".tmp"));

        faulty->failing = FaultyFileSystem::Step::None;
        // No change is queued again, so this succeeds only if the failed commit kept them all.
        // Before must be gone and After must be "2", which shows that the erase was kept along
        // with the writes.
        store.commit();
        SettingsStore reread(path(), settingsKey);
        EXPECT_EQ(reread.readString(form, "Before"), std::nullopt);
        EXPECT_EQ(reread.readString(form, "After"), "2");
    }
}

namespace {

// Dies in the middle of writing the new file, as a crash or a power cut would.
class DyingFileSystem : public FileSystem {
public:
    // Half of the data really reaches the file through the base class. _exit then runs no
    // destructors, so no code in the process gets to tidy up. Status 7 tells this end from a
    // normal return with 0 and from an exception with 99.
    ssize_t writeFile(int fd, const void* data, size_t size) override {
        FileSystem::writeFile(fd, data, size / 2);
        ::_exit(7);
    }
};

} // namespace

TEST_F(SettingsStoreTest, ACrashWhileSavingLeavesTheOldFileWhole) {
    {
        SettingsStore store(path(), settingsKey);
        store.writeString(form, "ShowCmd", "1");
        store.commit();
    }
    const QByteArray before = readBytes(path());
    const pid_t child = startChild([&] {
        SettingsStore store(path(), settingsKey, std::make_shared<DyingFileSystem>());
        store.writeString(form, "ShowCmd", QString(100000, u'3'));
        store.commit();
        return 0;
    });
    // Any other status would mean that the child never got as far as writing, and the unchanged
    // file would then prove nothing.
    ASSERT_EQ(exitStatusOf(child), 7);
    EXPECT_EQ(readBytes(path()), before);
    // The lock died with the process and the half-written temporary file is harmless.
    SettingsStore store(path(), settingsKey);
    store.writeString(form, "ShowCmd", "3");
    store.commit();
    EXPECT_EQ(SettingsStore(path(), settingsKey).readString(form, "ShowCmd"), "3");
}

TEST_F(SettingsStoreTest, ACommitAppliesOntoTheFileAsItIsNow) {
    SettingsStore first(path(), settingsKey);
    // Both stores exist before either one saves, so the second cannot count on having seen the
    // first one's changes.
    SettingsStore second(path(), settingsKey);
    first.writeString(form, "ShowCmd", "1");
    first.writeString("S", "old", "9");
    first.commit();
    // The same changes, in the same order, as they would land on the new file one by one.
    second.writeString("S", "a", "1");
    // Drops the value written just above as well as "old", which is in the file only because the
    // first store saved it meanwhile.
    second.eraseSection("S");
    second.writeString("S", "b", "2");
    second.writeString("P\\Q", "x", "1");
    // Removes Q only. Its parent P came into being with the write and stays behind as an empty
    // key, as the expected text shows.
    second.eraseSection("P\\Q");
    second.writeString("U", "c", "1");
    second.writeString("U", "c", "2");
    second.commit();
    // TForm1 comes from the first store's save. S keeps just what was written after the erase, and
    // U has the later of its two values, so replaying the queue on the current file explains each
    // line.
    EXPECT_EQ(readBytes(path()), exportHeader + "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\n"
                                                "\"ShowCmd\"=\"1\"\n\n"
                                                "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\S]\n"
                                                "\"b\"=\"2\"\n\n"
                                                "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\P]\n\n"
                                                "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\U]\n"
                                                "\"c\"=\"2\"\n\n");
    // A commit also brings in what others saved.
    EXPECT_EQ(second.readString(form, "ShowCmd"), "1");
}

TEST_F(SettingsStoreTest, ReadsAfterWritesSeeTheFileWithTheChangesMadeSoFar) {
    {
        SettingsStore store(path(), settingsKey);
        store.writeString(form, "Flags", "0");
        store.writeString(form, "ShowCmd", "1");
        for (const char* name : {"Count", "Item0", "Item1", "Item2"})
            store.writeString(list, name, "old");
        store.commit();
    }
    // Nothing is read before these, so the file is read only by the first read below.
    SettingsStore store(path(), settingsKey);
    store.writeString(form, "ShowCmd", "3");
    store.eraseSection(list);
    store.writeString(list, "Count", "1");
    store.writeString(list, "Item0", "new");
    // Flags was not touched by this store, so it has to come from the file, while the next two
    // reads are answered by queued changes.
    EXPECT_EQ(store.readString(form, "Flags"), "0");
    EXPECT_EQ(store.readString(form, "ShowCmd"), "3");
    EXPECT_EQ(store.readString(list, "Item0"), "new");
    // The file still holds "old" for Item1, but the queued erase hides it.
    EXPECT_EQ(store.readString(list, "Item1"), std::nullopt);
    store.commit();
    SettingsStore reread(path(), settingsKey);
    NumberedValues taken(QStringLiteral("Item"));
    reread.load(list, taken);
    EXPECT_EQ(reread.readString(form, "Flags"), "0");
    EXPECT_EQ(reread.readString(form, "ShowCmd"), "3");
    // The two are Count and Item0. A total of 5 values (or 4 from the first save) would mean that
    // the erased items had come back.
    EXPECT_EQ(taken.valueCount(), 2);
    // Numbers without a value are filled with empty texts, so the result has the length that was
    // asked for.
    EXPECT_EQ(taken.takeNumbered(3), QStringList({"new", "", ""}));
}

TEST_F(SettingsStoreTest, ReadsNumberedValuesAsOneReadOfEachWould) {
    // A number counts only in its plain decimal form, so Item02 does not stand in for Item2, and
    // neither a plus sign nor a blank is accepted. The prefix itself matches in any case. The
    // hex(2) value spells "four" in UTF-16.
    writeBytes(path(), exportHeader + "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\L]\n"
                                      "\"Item0\"=\"zero\"\n"
                                      "\"iTEM1\"=\"one, any case\"\n"
                                      "\"Item02\"=\"not two: a leading zero\"\n"
                                      "\"Item+3\"=\"not three\"\n"
                                      "\"Item 3\"=\"not three either\"\n"
                                      "\"Item4\"=hex(2):66,00,6f,00,75,00,72,00,00,00\n"
                                      "\"Item\"=\"no number\"\n"
                                      "\"Item5\"=\"beyond the count\"\n"
                                      "\"Item99999999999999999999\"=\"too long a number\"\n"
                                      "\"Count\"=\"5\"\n\n"
                                      "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\F]\n"
                                      "\"Item0\"=\"another section\"\n\n");
    SettingsStore store(path(), settingsKey);
    NumberedValues taken(QStringLiteral("Item"));
    store.load("L", taken);
    // Looks up Item0 to Item4 by their exact names, which gives the result the bulk read has to
    // reproduce, gaps included.
    QStringList oneByOne;
    for (int i = 0; i < 5; ++i)
        oneByOne << taken.readString(QStringLiteral("Item%1").arg(i)).value_or("");
    EXPECT_EQ(taken.readString("Count"), "5");
    // The sink takes every value of the section, also those without a usable number: nine names
    // that begin with Item, and Count.
    EXPECT_EQ(taken.valueCount(), 10);
    const QStringList texts = taken.takeNumbered(5);
    EXPECT_EQ(texts, oneByOne);
    EXPECT_EQ(texts, QStringList({"zero", "one, any case", "", "", "four"}));
    // The values went to the sink, not into the store; other sections are read as always.
    EXPECT_EQ(store.readString("L", "Item0"), std::nullopt);
    EXPECT_EQ(store.readString("F", "Item0"), "another section");

    // A section that does not exist leaves the sink empty, but the requested number of empty texts
    // is still delivered.
    NumberedValues missing(QStringLiteral("Item"));
    SettingsStore(path(), settingsKey).load("Missing", missing);
    EXPECT_EQ(missing.takeNumbered(2), QStringList({"", ""}));
    EXPECT_EQ(missing.takeNumbered(0), QStringList());
    EXPECT_EQ(missing.valueCount(), 0);
}

TEST_F(SettingsStoreTest, AListOfManyTextsComesBackExactly) {
    // Enough text to fill several of the buffers a save keeps its values in.
    QStringList texts;
    // Each text contains its own index and varies in length from 0 to 96 extra letters, so two
    // swapped or shifted items cannot look alike. The Cyrillic part makes the number of bytes
    // differ from the number of characters.
    for (int i = 0; i < 20000; ++i)
        texts << QStringLiteral("/видео/%1/").arg(i) + QString(i % 97, QChar(u'a' + i % 26));
    {
        SettingsStore store(path(), settingsKey);
        store.eraseSection(list);
        for (qsizetype i = 0; i < texts.size(); ++i)
            store.writeString(list, QStringLiteral("Item%1").arg(i), texts[i]);
        store.commit();
    }
    SettingsStore store(path(), settingsKey);
    NumberedValues taken(QStringLiteral("Item"));
    store.load(list, taken);
    EXPECT_EQ(taken.valueCount(), texts.size());
    EXPECT_EQ(taken.takeNumbered(texts.size()), texts);
}

TEST_F(SettingsStoreTest, ReadingNumberedValuesNamesTheFirstOfAnotherType) {
    writeBytes(path(), exportHeader + "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\L]\n"
                                      "\"Item3\"=dword:00000003\n"
                                      "\"Item0\"=\"zero\"\n"
                                      "\"Item2\"=hex:02\n"
                                      "\"Item9\"=hex:09\n"
                                      "\"Count\"=dword:00000005\n\n");
    SettingsStore store(path(), settingsKey);
    NumberedValues taken(QStringLiteral("Item"));
    // Loading accepts values of other types without complaint. The error comes only when such a
    // value is asked for.
    store.load("L", taken);
    // Item3 stands first in the file, but the error goes by number: Item0 is fine, Item1 is
    // missing and becomes an empty text, and Item2 is the first of the wrong type.
    EXPECT_EQ(registryError([&] { taken.takeNumbered(5); }), "Invalid data type for 'Item2'");
    // One past the count is not read at all.
    EXPECT_EQ(registryError([&] { taken.takeNumbered(2); }), "<no ERegistryException>");
    EXPECT_EQ(registryError([&] { taken.readString("Count"); }), "Invalid data type for 'Count'");
}

TEST_F(SettingsStoreTest, AFailedSaveOverADamagedFileSaysWhereTheFileWent) {
    writeBytes(path(), "not an export");
    auto faulty = std::make_shared<FaultyFileSystem>();
    SettingsStore store(path(), settingsKey, faulty);
    store.writeString(form, "ShowCmd", "1");
    // The save gets as far as flushing the new file before it fails. By then the damaged file has
    // left its place, so the error has to say where it is now.
    faulty->failing = FaultyFileSystem::Step::Sync;
    faulty->error = EIO;
    const QString error = registryError([&] { store.commit(); });
    EXPECT_TRUE(error.contains(strerrorText(EIO))) << error.toStdString();
    const QStringList aside = QDir(folder()).entryList({"registry.reg.damaged-*"});
    // An ASSERT, since the lines below use the first entry.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(error.contains(aside[0])) << error.toStdString();
    EXPECT_EQ(readBytes(QDir(folder()).filePath(aside[0])), "not an export");
}

TEST_F(SettingsStoreTest, ACommitLandsAsTheChangesWouldOneByOne) {
    // Nested sections and names in other cases, so erases hit writes above, below and beside.
    const QStringList sections{"A", "a\\B", "A\\b\\C", "D", "d\\E", "F"};
    const QStringList names{"x", "X", "y", "Item0"};
    // A fixed seed makes a failing round come back on the next run of the same build.
    std::mt19937 random(20261215);
    // The remainder is taken directly because the standard fixes the numbers of mt19937 but not
    // those of its distributions.
    const auto pick = [&](const QStringList& from) {
        return from[qsizetype(random() % quint32(from.size()))];
    };
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(path());
        SettingsStore store(path(), settingsKey);
        // One round in three starts with a store that has already read the file and now holds an
        // outdated view of it. The others meet the file for the first time after the other store's
        // save.
        if (round % 3 == 0)
            store.load(); // read first, then changed by someone else before the commit
        {
            SettingsStore other(path(), settingsKey);
            // Between 0 and 7 writes, so now and then the other store has nothing of its own to
            // save.
            for (quint32 n = random() % 8; n > 0; --n)
                other.writeString(pick(sections), pick(names), QString::number(random() % 10));
            other.commit();
        }
        // The model starts from the file as the other store left it, because that is the state the
        // commit has to build on.
        RegistryParse expected = RegistryReader::read(readBytes(path()));
        RegistryKey& key = expected.root.create(
            {"HKEY_CURRENT_USER", QStringLiteral("."), QStringLiteral("Tarnwick.ini")});
        for (quint32 n = random() % 12 + 1; n > 0; --n) {
            const QString section = pick(sections);
            if (random() % 3 == 0) {
                store.eraseSection(section);
                // The path is split into parent and last name: A\b\C gives A, b and the name C.
                // The parent is looked up and not created, since erasing below a missing key must
                // not bring that key into being.
                QStringList parent = section.split(u'\\');
                const QString last = parent.takeLast();
                if (RegistryKey* found = key.find(parent))
                    found->removeSubkey(last);
            } else {
                const QString name = pick(names);
                const QString text = QString::number(random() % 100);
                store.writeString(section, name, text);
                key.create(section.split(u'\\')).setValue(name, RegistryValue::fromText(text));
            }
        }
        store.commit();
        const QByteArray written = readBytes(path());
        // Comparing the bytes covers more than the values: the order of the entries and the
        // spelling that each name keeps must match the model too.
        EXPECT_EQ(written, RegistryWriter::write(expected.root)) << "changes:\n"
                                                                 << written.toStdString();
    }
}

TEST_F(SettingsStoreTest, ACommitSeesAFileEditedInPlaceSinceItWasRead) {
    writeBytes(path(), exportHeader + "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\n"
                                      "\"ShowCmd\"=\"1\"\n");
    SettingsStore store(path(), settingsKey);
    EXPECT_EQ(store.readString(form, "ShowCmd"), "1");
    // Same size, same inode, same modification time: only the contents tell.
    const QDateTime modified = QFileInfo(path()).lastModified();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The file ends in the digit, a quote and a line break, so three bytes before the end is the 1
    // itself.
    ASSERT_TRUE(file.seek(file.size() - 3));
    file.write("3");
    // The byte has to reach the file before the time is set, as a later write would change the
    // time again.
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    // A different value is changed on purpose. If the commit reused the tree it read earlier, it
    // would write ShowCmd back as 1 and lose the edit.
    store.writeString(form, "Visible", "0");
    store.commit();
    EXPECT_EQ(SettingsStore(path(), settingsKey).readString(form, "ShowCmd"), "3");
}

namespace {

// Two savers taking turns on the file, each writing its own values and a shared section.
constexpr int kSaves = 40;

// Each turn makes a new store and commits once, so the two savers meet at the file as often as
// possible. The tag keeps their names apart, as in A0 and B0, within the one section they share.
void saveMany(const QString& file, const QString& tag) {
    for (int i = 0; i < kSaves; ++i) {
        SettingsStore store(file, settingsKey);
        store.writeString("Shared", tag + QString::number(i), QString(2000, u'x'));
        store.writeString(tag, "Last", QString::number(i));
        store.commit();
    }
}

// Last must hold 39, the final turn, and Shared must hold all 80 values. One save written over an
// outdated copy of the file would leave a gap among them.
void expectBothSaversKept(const QString& file) {
    SettingsStore store(file, settingsKey);
    for (const QString tag : {"A", "B"}) {
        EXPECT_EQ(store.readString(tag, "Last"), QString::number(kSaves - 1));
        for (int i = 0; i < kSaves; ++i)
            EXPECT_NE(store.readString("Shared", tag + QString::number(i)), std::nullopt)
                << tag.toStdString() << i;
    }
}

} // namespace

TEST_F(SettingsStoreTest, TwoProcessesSavingAtOnceLoseNothing) {
    // The inner function copies the tag because the reference it is made from ends when this
    // lambda returns, before startChild gets to call the result.
    const auto saver = [&](const QString& tag) {
        return [&, tag] {
            saveMany(path(), tag);
            return 0;
        };
    };
    const pid_t a = startChild(saver(QStringLiteral("A")));
    // Both children are started before either is waited for, as otherwise they would save one
    // after the other and never compete.
    const pid_t b = startChild(saver(QStringLiteral("B")));
    ASSERT_EQ(exitStatusOf(a), 0);
    ASSERT_EQ(exitStatusOf(b), 0);

    const RegistryParse parse = RegistryReader::read(readBytes(path()));
    ASSERT_TRUE(parse.isExport());
    EXPECT_EQ(parse.skippedLines, 0);
    expectBothSaversKept(path());
}

// This differs from the two-process case in what the lock must tell apart: a lock owned by the
// process as a whole would let both threads in.
TEST_F(SettingsStoreTest, TwoThreadsSavingAtOnceLoseNothing) {
    // As a worker thread saving checkpoints and the window's thread saving at close would.
    std::thread a(saveMany, path(), QStringLiteral("A"));
    std::thread b(saveMany, path(), QStringLiteral("B"));
    a.join();
    b.join();
    expectBothSaversKept(path());
}

namespace {

// Holds the first save that goes through it just before it flushes the new file, until released.
class PausingFileSystem : public FileSystem {
public:
    // Only the first caller stops here, since paused_ stays set and later callers go straight
    // through. Waiting gives up the mutex, which lets the test look at paused_ and call release().
    int syncFile(int fd) override {
        std::unique_lock lock(mutex_);
        if (!paused_) {
            paused_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_; });
        }
        // Unlocked before the real flush, so slow disk work does not hold up others who need the
        // mutex.
        lock.unlock();
        return FileSystem::syncFile(fd);
    }
    // Gives up after 60 seconds and returns false, so a save that never reaches the flush fails
    // the test here.
    bool waitUntilPaused() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return paused_; });
    }
    // The flag stays set and is checked by the waiting side, so a release that comes before the
    // wait is not lost.
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool paused_ = false;
    bool released_ = false;
};

} // namespace

TEST_F(SettingsStoreTest, ATransactionKeepsOutAnotherOfTheSameProcess) {
    auto pausing = std::make_shared<PausingFileSystem>();
    std::thread first([&] {
        SettingsStore store(path(), settingsKey, pausing);
        store.writeString(form, "First", "1");
        store.commit();
    });
    // From here on the first save is known to be in the middle of its transaction, with its new
    // file written but not flushed.
    ASSERT_TRUE(pausing->waitUntilPaused());
    // The lock belongs to the open file description: another one in this process is refused.
    const int fd = ::open(QFile::encodeName(path() + ".lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the call return at once instead of waiting, and EWOULDBLOCK says that the lock
    // is held elsewhere and not that something else went wrong.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    ::close(fd);
    // A second store's save waits for the first, then applies onto its result.
    std::thread second([&] {
        SettingsStore store(path(), settingsKey);
        store.writeString(form, "Second", "2");
        store.commit();
    });
    // Nothing makes sure that the second thread is already waiting at this point. Whichever comes
    // first, both values have to be in the file at the end.
    pausing->release();
    first.join();
    second.join();
    SettingsStore store(path(), settingsKey);
    EXPECT_EQ(store.readString(form, "First"), "1");
    EXPECT_EQ(store.readString(form, "Second"), "2");
}

TEST(SettingsStorePath, FollowsXdgConfigHome) {
    // A null result means that the variable is unset, which is not the same as empty. The end of
    // the test relies on this to restore the right one of the two.
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", "/home/someone");
    struct Case {
        const char* xdg; // null: unset
        const char* path;
    };
    // Only an absolute XDG_CONFIG_HOME is followed. Unset, empty and relative values all lead to
    // .config below HOME.
    const Case cases[] = {
        {"/srv/cfg", "/srv/cfg/tarnwick/registry.reg"},
        {nullptr, "/home/someone/.config/tarnwick/registry.reg"},
        {"", "/home/someone/.config/tarnwick/registry.reg"},
        {"relative/cfg", "/home/someone/.config/tarnwick/registry.reg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "unset");
        if (c.xdg)
            qputenv("XDG_CONFIG_HOME", c.xdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(SettingsStore::defaultPath(), c.path);
    }
    // The checks in the loop are EXPECTs, which do not leave the test when they fail, so the
    // environment is restored for the tests that follow in this process.
    qputenv("HOME", savedHome);
    if (savedXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedXdg);
}
