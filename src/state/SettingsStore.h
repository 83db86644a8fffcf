#pragma once

#include "state/FileSystem.h"
#include "state/RegistryFile.h"

#include <deque>
#include <memory>
#include <optional>
#include <QString>
#include <QStringList>

// One open settings key below HKEY_CURRENT_USER in the settings file, for one restore or save:
// reads see the file as it was when first read, with the changes made since; writes and erases
// collect until commit() saves them in one transaction. Dropping the object without commit()
// discards them. The file is read only when something is read: a save that reads nothing reads
// the file once, at commit.
//
// Ownership: the object owns its copy of the file's tree and its pending changes; nothing it
// returns refers into it. Texts go in and come out as QStrings, shared by reference count (safe
// across threads, as Qt's implicit sharing is). The FileSystem is shared with the caller; the
// default one holds no state, so any number of stores may share it.
//
// Threads: an object is used by one thread at a time (it may be made on one thread and used on
// another). Objects hold no state in common, so any number of them may be used at once on
// different threads, for the same file too: each commit (and each look at a damaged file) holds
// an exclusive flock on "<file>.lock" through an open file description of its own, which makes
// transactions take turns within a process as between processes. A commit blocks until it has
// the lock.
class SettingsStore {
public:
    // ${XDG_CONFIG_HOME:-$HOME/.config}/tarnwick/registry.reg
    static QString defaultPath();

    // Opens keyPath (such as ".\\Tarnwick.ini", each part between backslashes one key) below
    // HKEY_CURRENT_USER in the file; throws SettingsError "Failed to create key <keyPath>"
    // for a path the registry refuses. Touches no file.
    SettingsStore(const QString& filePath, const QString& keyPath,
                  std::shared_ptr<FileSystem> fileSystem = std::make_shared<FileSystem>());

    // Reads the file, unless done already; every read does it first. A missing key is created
    // and saved at once, unless changes are pending, which create it at commit. Trouble with the
    // file never throws here: the key then reads as empty (but for the changes made so far) and
    // problem() says what happened. A file that is not a registry export is moved aside
    // (movedAsideTo()).
    void load();
    // load(), handing the values of section to sink as they are read (see RegistryValueSink)
    // instead of keeping them: the section then holds no values here but those written
    // to it. For a store that reads a long list once; one that has read the file already hands
    // nothing over.
    void load(const QString& section, RegistryValueSink& sink);

    // The named value of a section (a subkey path below the key); nothing when the section or
    // value is missing. Throws SettingsError "Invalid data type for '<name>'" when the value
    // is neither REG_SZ nor REG_EXPAND_SZ.
    std::optional<QString> readString(const QString& section, const QString& name);
    // Sets a REG_SZ value, creating the section when missing. Throws SettingsError
    // "Failed to create key <section>" for a section name the registry refuses (an empty part,
    // a part over 255 characters, a control character) and "Failed to set data for '<name>'"
    // for a value name over 16383 characters.
    void writeString(const QString& section, const QString& name, const QString& text);
    void writeString(const QString& section, const QString& name, QStringView text) {
        writeString(section, name, text.toString());
    }
    // Deletes the section with every key below it; a missing section is ignored.
    void eraseSection(const QString& section);
    // Saves the writes and erases in one transaction: takes the file's lock, reads the file
    // afresh, makes the changes on it in their order (keys and values they do not touch stay as
    // they are), writes a temporary file, flushes it and renames it over the file; then reads on
    // from the result. Throws SettingsError naming the file and the system's reason when it
    // cannot; the file then stays as it was (though a file that is not a registry export may have
    // been moved aside, which the message then says too) and the changes stay pending.
    void commit();

    bool hasPendingChanges() const { return !changes_.empty(); }
    const QString& filePath() const { return file_.path(); }
    // Where a file that was not a registry export went, at load or at commit; else empty.
    const QString& movedAsideTo() const { return movedAsideTo_; }
    // A message for the user about trouble with the file: a damaged file moved aside (at load or
    // at commit), a file that cannot be read or a key that could not be created at load. Empty
    // when there was none.
    const QString& problem() const { return problem_; }

private:
    // A write (a value set in a section) or an erase (a section deleted), kept to be made again
    // at commit on the file as it is then.
    struct Change {
        QStringList section; // below the key
        QString name;
        QString text;
        bool erase = false;
    };

    void load(const RegistryTap& tap);
    void adopt(RegistryFileContents contents);
    const RegistryKey* sectionToRead(const QString& section);
    void record(Change change);
    using Changes = std::deque<Change>; // grows without moving what it holds
    // Makes the changes from first to last, in their order, below the key in root.
    void apply(RegistryKey& root, Changes::const_iterator first,
               Changes::const_iterator last) const;

    RegistryFile file_;
    QStringList keyPath_; // from the hive down
    RegistryKey root_;    // the file as read, with the changes made on it
    bool loaded_ = false;
    Changes changes_;
    // The last section written to and its path: a save writes thousands of values into one.
    QString lastSection_;
    QStringList lastSectionPath_;
    QString movedAsideTo_;
    QString problem_;
};
